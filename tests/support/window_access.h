// What tests read and set on the window model directly, where the program's
// own code needs no Win32 call for it.
#ifndef SOLVANE_TESTS_WINDOW_ACCESS_H
#define SOLVANE_TESTS_WINDOW_ACCESS_H

#include "user/current_view.h"
#include "user/window.h"
#include "win32/user.h"

inline bool IsEnabled(HWND window)
{
    return IsLiveWindow(window) && window->enabled;
}

// Ticks or clears a check box as the program would see it after a click,
// without the click's command.
inline void SetChecked(HWND dialog, int id, bool checked)
{
    HWND box = GetDlgItem(dialog, id);
    box->checked = checked;
    CurrentView().Changed(box, Change::Checked);
}

#endif
