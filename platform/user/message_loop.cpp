/*
 * Keeps a mutex-guarded queue of posted messages in arrival order. PostToQueue appends from any
 * thread and wakes the view. DispatchOne, called only by DispatchPosted and RunMessageLoop, pops
 * the oldest message under the lock and delivers it. RunMessageLoop waits in the view whenever the
 * queue is empty.
 */
#include "user/message_loop.h"

#include <deque>
#include <mutex>

#include "user/current_view.h"
#include "user/window.h"

namespace {

std::mutex queueLock;
std::deque<QueuedMessage> queue;

// The one place the queue is drained: takes the oldest message and handles it.
bool DispatchOne()
{
    QueuedMessage m;
    {
        std::lock_guard<std::mutex> hold(queueLock);
        if (queue.empty())
            return false;
        m = queue.front();
        queue.pop_front();
    }
    // Delivered after the lock is released, so a procedure can post again without blocking on
    // queueLock; DispatchPosted then picks that message up too.
    DeliverMessage(m.window, m.message, m.wParam, m.lParam);
    return true;
}

} // namespace

void PostToQueue(const QueuedMessage &message)
{
    {
        std::lock_guard<std::mutex> hold(queueLock);
        queue.push_back(message);
    }
    CurrentView().Wake();
}

bool DispatchPosted()
{
    bool any = false;
    while (DispatchOne())
        any = true;
    return any;
}

void RunMessageLoop(const std::function<bool()> &done)
{
    while (!done()) {
        if (!DispatchOne())
            CurrentView().Wait();
    }
}

LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsLiveWindow(window) || window->windowProc == nullptr)
        return 0;
    return window->windowProc(window, message, wParam, lParam);
}
