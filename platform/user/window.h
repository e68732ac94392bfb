// The window model: the panel and its controls with their state, kept free
// of drawing so that it runs without a display. Only the UI thread touches
// windows.
#ifndef SOLVANE_PLATFORM_WINDOW_H
#define SOLVANE_PLATFORM_WINDOW_H

#include <memory>
#include <string>
#include <vector>

#include "win32/types.h"
#include "win32/user.h"

enum class WindowKind { Dialog, PushButton, CheckBox, Static, Edit, ScrollBar };

// What handles a window's messages, as a window class's procedure does.
typedef LRESULT (*WindowProc)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

struct HWND__ {
    WindowKind kind = WindowKind::Dialog;
    HWND__ *parent = nullptr;
    int id = 0;
    DWORD style = 0;
    std::string text; // in the ANSI code page
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    int scrollMin = 0, scrollMax = 0, scrollPos = 0; // a scroll bar control's range starts empty
    int caret = 0, anchor = 0; // an edit's caret and the other end of its selection, in characters
    RECT rect = {0, 0, 0, 0};                        // pixels, in the parent's client area

    WindowProc windowProc = nullptr; // controls here answer no messages

    // Dialogs only.
    std::vector<std::unique_ptr<HWND__>> children; // in template order
    DLGPROC proc = nullptr; // the dialog procedure its window procedure calls first
    HWND__ *focus = nullptr;
    bool active = false; // it holds the keyboard: the desktop gave the window the focus
    bool ended = false;
    INT_PTR result = 0;
    int baseX = 8, baseY = 16; // dialog base units in pixels

    // Per-window state of the view that draws it, if any.
    void *viewData = nullptr;

    bool IsControl() const { return kind != WindowKind::Dialog; }
    bool IsTabStop() const { return (style & WS_TABSTOP) != 0; }
    bool IsHorizontalScrollBar() const { return kind == WindowKind::ScrollBar && (style & SBS_VERT) == 0; }
};

// True while window is a window of the model (handles from other sources,
// destroyed windows and null are not).
bool IsLiveWindow(HWND window);
void AddLiveWindow(HWND window);
void RemoveLiveWindow(HWND window);

// The dialog a window belongs to: itself, or its parent.
HWND DialogOf(HWND window);

#endif
