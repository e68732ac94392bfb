/*
 * Queues a graph's events under one lock for Take to pop oldest first; Queue copies the notify
 * window's settings under that lock and posts the message after releasing it.
 */
#include "media/event_queue.h"

#include <chrono>

#include "win32/user.h"

void EventQueue::Queue(LONG code, LONG_PTR param1)
{
    HWND window;
    LONG message;
    LONG_PTR data;
    {
        std::lock_guard<std::mutex> hold(lock_);
        events_.push_back({code, param1, 0});
        window = window_;
        message = message_;
        data = instanceData_;
    }
    // Each woken Take rechecks under the lock, so only one gets a single event.
    queued_.notify_all();
    if (window != nullptr)
        PostMessageA(window, (UINT)message, 0, data);
}

bool EventQueue::Take(GraphEvent &event, LONG timeoutMs)
{
    std::unique_lock<std::mutex> hold(lock_);
    auto any = [this] { return !events_.empty(); };
    if (timeoutMs < 0)
        queued_.wait(hold, any);
    else if (!queued_.wait_for(hold, std::chrono::milliseconds(timeoutMs), any))
        return false;
    event = events_.front();
    events_.pop_front();
    return true;
}

void EventQueue::SetNotifyWindow(HWND window, LONG message, LONG_PTR instanceData)
{
    std::lock_guard<std::mutex> hold(lock_);
    window_ = window;
    message_ = message;
    instanceData_ = instanceData;
}
