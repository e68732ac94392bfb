// A graph's events: queued by any thread, taken by GetEvent, and each one
// announced to the notify window by a posted message.
#ifndef SOLVANE_MEDIA_EVENT_QUEUE_H
#define SOLVANE_MEDIA_EVENT_QUEUE_H

#include <condition_variable>
#include <deque>
#include <mutex>

#include "win32/types.h"

struct GraphEvent {
    LONG code;
    LONG_PTR param1, param2;
};

class EventQueue {
public:
    // Any thread.
    void Queue(LONG code, LONG_PTR param1);
    // The oldest event, waiting up to timeoutMs for one (for ever when
    // negative); false when none came.
    bool Take(GraphEvent &event, LONG timeoutMs);
    // Where each event is announced from now on; a null window, nowhere.
    void SetNotifyWindow(HWND window, LONG message, LONG_PTR instanceData);

private:
    std::mutex lock_;
    std::condition_variable queued_;
    std::deque<GraphEvent> events_;
    HWND window_ = nullptr;
    LONG message_ = 0;
    LONG_PTR instanceData_ = 0;
};

#endif
