/*
 * Implements the test view's recording and scripted answers. Changed appends to the list that
 * Count tallies, and Wait runs the queued inputs first in, first out. The dialog calls record each
 * request before the script picks the answer.
 */
#include "test_view.h"

#include <cstdio>
#include <cstdlib>

#include "user/window.h"
#include "win32/user.h"

void TestView::Changed(HWND window, Change change)
{
    changes.emplace_back(window, change);
}

RECT TestView::ScreenRect(HWND window)
{
    return window->rect;
}

void TestView::Wait()
{
    if (inputs.empty()) {
        std::fprintf(stderr, "a message loop waited for input that the test never gives\n");
        std::abort();
    }
    // The input is taken off the queue before it runs, so an input that queues more or waits again
    // sees the queue already advanced.
    std::function<void()> input = std::move(inputs.front());
    inputs.pop_front();
    input();
}

int TestView::MessageBox(const std::string &text, const std::string &caption)
{
    boxes.push_back({text, caption});
    if (whileBoxOpen)
        whileBoxOpen();
    // Every box is answered as OK once whileBoxOpen has run.
    return IDOK;
}

std::optional<ChosenFile> TestView::ChooseFile(HWND owner, const FileRequest &request)
{
    fileRequests.push_back(request);
    return chooseFile ? chooseFile(owner) : std::nullopt;
}

int TestView::Count(HWND window, Change change) const
{
    int count = 0;
    for (const auto &[w, c] : changes)
        count += w == window && c == change;
    return count;
}
