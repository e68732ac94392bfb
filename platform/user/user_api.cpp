// The Win32 user interface functions, on the window model.
#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "user/current_view.h"
#include "user/dialog_manager.h"
#include "user/message_loop.h"
#include "user/window.h"
#include "win32/user.h"

namespace {

// Model changes made in this file reach the view through this one call.
void Notify(HWND window, Change change)
{
    CurrentView().Changed(window, change);
}

} // namespace

// Returns -1 when the template can't be made. Otherwise it shows the dialog unless its procedure
// already ended it during WM_INITDIALOG, runs the loop until EndDialog sets ended, and reads the
// result before destroying the dialog. The owner is ignored.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM initParam)
{
    (void)owner;
    HWND dialog = CreateDialogFromTemplate(instance, templateName, proc, initParam);
    if (dialog == nullptr)
        return -1;
    if (!dialog->ended)
        CurrentView().Show(dialog);
    RunMessageLoop([dialog] { return dialog->ended; });
    INT_PTR result = dialog->result;
    DestroyDialog(dialog);
    return result;
}

// Only marks the dialog ended and hides it; the loop in DialogBoxParamA sees ended and destroys
// it. Returns FALSE for a control or a dead handle.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result)
{
    if (!IsLiveWindow(dialog) || dialog->kind != WindowKind::Dialog)
        return FALSE;
    dialog->ended = true;
    dialog->result = result;
    CurrentView().Hide(dialog);
    return TRUE;
}

HWND WINAPI GetDlgItem(HWND dialog, int id)
{
    if (!IsLiveWindow(dialog))
        return nullptr;
    for (auto &control : dialog->children) {
        // Only the low 16 bits of id are compared, so 0x10005 finds control 5.
        if (control->id == (id & 0xFFFF))
            return control.get();
    }
    return nullptr;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable)
{
    if (!IsLiveWindow(window))
        return FALSE;
    // Returns whether the window was disabled before the call; a call that changes nothing
    // notifies nobody.
    BOOL wasDisabled = !window->enabled;
    if (window->enabled == (enable != FALSE))
        return wasDisabled;
    window->enabled = enable != FALSE;
    Notify(window, Change::Enabled);
    // A control that loses its input hands the focus to the next tab stop.
    HWND dialog = DialogOf(window);
    // The focus is cleared first, so SetFocus reports no previous focus. The disabled control
    // itself is no longer focusable, so NextTabStop can't return it; when no stop is left, the
    // dialog keeps no focus.
    if (!enable && dialog->focus == window) {
        dialog->focus = nullptr;
        if (HWND next = NextTabStop(dialog, window, false))
            SetFocus(next);
    }
    return wasDisabled;
}

HWND WINAPI GetFocus(void)
{
    HWND dialog = ActiveDialog();
    return dialog != nullptr ? dialog->focus : nullptr;
}

HWND WINAPI SetFocus(HWND window)
{
    // Only controls take the focus, and the dialog's current focus is returned as the previous
    // one. A disabled or hidden control is refused with null and leaves the focus as it was.
    if (!IsLiveWindow(window) || !window->IsControl())
        return nullptr;
    HWND dialog = window->parent;
    HWND previous = dialog->focus;
    if (!window->enabled || !window->visible)
        return nullptr;
    dialog->focus = window;
    Notify(window, Change::Focus);
    return previous;
}

int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount)
{
    if (text == nullptr || maxCount <= 0)
        return 0;
    if (!IsLiveWindow(window)) {
        text[0] = '\0';
        return 0;
    }
    // Copies at most maxCount-1 bytes and always terminates; for example, "Play" with maxCount 3
    // gives "Pl" and returns 2.
    size_t count = std::min(window->text.size(), (size_t)maxCount - 1);
    std::memcpy(text, window->text.data(), count);
    text[count] = '\0';
    return (int)count;
}

BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text)
{
    if (!IsLiveWindow(window))
        return FALSE;
    // Null is stored as the empty string.
    window->text = text != nullptr ? text : "";
    Notify(window, Change::Text);
    return TRUE;
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // An unknown id reads as unchecked.
    return button != nullptr && button->checked ? BST_CHECKED : 0;
}

LONG WINAPI GetWindowLongA(HWND window, int index)
{
    // Only GWL_ID is answered; every other index reads 0.
    if (!IsLiveWindow(window) || index != GWL_ID)
        return 0;
    return window->id;
}

BOOL WINAPI SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw)
{
    (void)redraw;
    // Only SB_CTL on a scroll bar control is accepted, and an inverted range is refused. The
    // position is clamped into the new range, so range 0..8 with position 10 leaves 8.
    if (!IsLiveWindow(window) || window->kind != WindowKind::ScrollBar || bar != SB_CTL || minPos > maxPos)
        return FALSE;
    window->scrollMin = minPos;
    window->scrollMax = maxPos;
    window->scrollPos = std::clamp(window->scrollPos, minPos, maxPos);
    Notify(window, Change::Scroll);
    return TRUE;
}

int WINAPI SetScrollPos(HWND window, int bar, int pos, BOOL redraw)
{
    (void)redraw;
    if (!IsLiveWindow(window) || window->kind != WindowKind::ScrollBar || bar != SB_CTL)
        return 0;
    int previous = window->scrollPos;
    // Returns the position before this call; the new one is clamped, so with range -8..0 a request
    // for 5 stores 0.
    window->scrollPos = std::clamp(pos, window->scrollMin, window->scrollMax);
    Notify(window, Change::Scroll);
    return previous;
}

BOOL WINAPI RedrawWindow(HWND window, const RECT *update, HRGN region, UINT flags)
{
    (void)update;
    (void)region;
    (void)flags;
    if (!IsLiveWindow(window))
        return FALSE;
    // The update rectangle, region and flags are ignored; the whole window is reported for
    // redrawing.
    Notify(window, Change::Redraw);
    return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    (void)owner;
    (void)type;
    // Owner and type are ignored. Text and caption are converted from the ANSI code page for
    // display, and "Error" is the caption when none is given.
    return CurrentView().MessageBox(AnsiToDisplay(text != nullptr ? text : ""),
                                    AnsiToDisplay(caption != nullptr ? caption : "Error"));
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Always succeeds; the handle is checked only on delivery, where a message for a dead window
    // is dropped.
    PostToQueue({window, message, wParam, lParam});
    return TRUE;
}
