// The UI thread's message queue and loop. Messages may be posted from any
// thread; they are handled on the UI thread, before input, in order.
#ifndef SOLVANE_PLATFORM_MESSAGE_LOOP_H
#define SOLVANE_PLATFORM_MESSAGE_LOOP_H

#include <functional>

#include "win32/types.h"

struct QueuedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Any thread.
void PostToQueue(const QueuedMessage &message);

// Handles every message posted so far, and those they post in turn; returns
// whether there was any.
bool DispatchPosted();

// Handles posted messages and input until done() holds, checking it before
// each message.
void RunMessageLoop(const std::function<bool()> &done);

// Hands the message to the window's procedure now; 0 for a window that has
// none or no longer exists.
LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#endif
