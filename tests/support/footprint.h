// What a process holds: threads, open files and resident memory, to compare
// before and after a long run.
#ifndef SOLVANE_TESTS_FOOTPRINT_H
#define SOLVANE_TESTS_FOOTPRINT_H

struct Footprint {
    long threads;
    long files;
    long residentKb;
    long heldKb; // allocated through malloc and not freed: what a leak grows, without the allocator's slack

    static Footprint Now();
    // Once threads that are ending have gone (idle pool threads linger for
    // about half a second before they end), and freed memory is given back.
    static Footprint Settled();
};

// Fails the test when the footprint grew beyond small bounds: threads, open
// files and memory held (not compared under AddressSanitizer, which holds
// freed memory back and finds leaks itself). Resident memory is not compared:
// it moves by more than a leak would with what the allocator keeps between
// freed blocks.
void ExpectNoGrowth(const Footprint &before, const Footprint &after, long threads, long files, long heldKb);

#endif
