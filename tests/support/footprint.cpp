#include "footprint.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace {

long Entries(const char *folder)
{
    long n = 0;
    if (DIR *dir = opendir(folder)) {
        while (readdir(dir) != nullptr)
            n++;
        closedir(dir);
    }
    return n;
}

} // namespace

Footprint Footprint::Now()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    struct mallinfo2 heap = mallinfo2();
    return {Entries("/proc/self/task"), Entries("/proc/self/fd"), resident * (sysconf(_SC_PAGESIZE) / 1024),
            (long)((heap.uordblks + heap.hblkhd) / 1024)};
}

Footprint Footprint::Settled()
{
    using namespace std::chrono;
    long threads = Now().threads;
    auto steadySince = steady_clock::now(), deadline = steadySince + seconds(3);
    while (steady_clock::now() - steadySince < milliseconds(700) && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(50));
        long now = Now().threads;
        if (now != threads)
            steadySince = steady_clock::now();
        threads = now;
    }
    // Memory freed but kept in the allocator's arenas (each streaming thread
    // may use one of its own, and gives it back as it ends) is returned
    // first: only what is held counts.
    malloc_trim(0);
    return Now();
}

void ExpectNoGrowth(const Footprint &before, const Footprint &after, long threads, long files, long heldKb)
{
    EXPECT_LE(after.threads, before.threads + threads) << "threads";
    EXPECT_LE(after.files, before.files + files) << "open files";
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LE(after.heldKb, before.heldKb + heldKb) << "kB held";
#else
    (void)heldKb;
#endif
}
