// A set: the graphs the panel runs one after another while one of them still
// runs, with a Sleep before each later one (its delay). The set keeps its
// timeline on the clock rather than on the panel's thread: a graph run after
// the set's Sleeps is due that long after the set's first, however long its
// render took, and each of those Sleeps ends that much early (the longest
// render lately, and a little more), the graph holding its first frame until
// it is due.
//
// Times are the monotonic clock's, in nanoseconds: GStreamer's system clock.
#ifndef SOLVANE_BASE_SET_TIMELINE_H
#define SOLVANE_BASE_SET_TIMELINE_H

#include <cstdint>

// A graph starts playing: the time its first frame is due, now or later. The
// first graph run while none plays opens a set.
uint64_t RunInSet();
// A graph that ran has stopped or gone.
void LeaveSet();
// The panel's Sleep.
void SleepInSet(uint32_t milliseconds);

#endif
