#include "base/set_timeline.h"

#include <errno.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace {

const uint64_t MS = 1000000;
// A render, from the end of a Sleep to the graph's Run, until renders are
// measured, and what is kept above the longest measured: enough that the
// graph's output can start on silence and learn from the sound server where
// its first frame goes before it is due.
const uint64_t FIRST_RENDER = 20 * MS, RENDER_MARGIN = 100 * MS;

std::mutex lock;
int running = 0;          // graphs run and not stopped
uint64_t setStart = 0;    // when the set's first graph ran
uint64_t slept = 0;       // the set's Sleeps since
uint64_t wokeAt = 0;      // the end of a Sleep no graph has run after
std::array<uint64_t, 8> renders{FIRST_RENDER}; // the last ones, in turn
size_t measured = 0;

uint64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000 * MS + (uint64_t)now.tv_nsec;
}

void SleepUntil(uint64_t time)
{
    timespec until{(time_t)(time / (1000 * MS)), (long)(time % (1000 * MS))};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace

uint64_t RunInSet()
{
    std::lock_guard<std::mutex> hold(lock);
    uint64_t now = Now();
    if (running++ == 0) {
        setStart = now;
        slept = wokeAt = 0;
        return now;
    }
    if (wokeAt != 0)
        renders[measured++ % renders.size()] = now - wokeAt;
    wokeAt = 0;
    return std::max(now, setStart + slept);
}

void LeaveSet()
{
    std::lock_guard<std::mutex> hold(lock);
    running = std::max(0, running - 1);
}

void SleepInSet(uint32_t milliseconds)
{
    uint64_t wake;
    {
        std::lock_guard<std::mutex> hold(lock);
        uint64_t now = Now();
        if (running == 0) {
            wake = now + milliseconds * MS;
        } else {
            slept += milliseconds * MS;
            uint64_t early = *std::max_element(renders.begin(), renders.end()) + RENDER_MARGIN;
            uint64_t due = setStart + slept;
            wake = due > early ? due - early : 0;
        }
    }
    SleepUntil(wake);
    std::lock_guard<std::mutex> hold(lock);
    if (running > 0)
        wokeAt = Now();
}
