// What a screen reader calls a dialog's controls, from the dialog's own
// texts: a control's text, or for one with none, the labels of its column
// and its row.
#ifndef SOLVANE_ACCESS_CONTROL_NAMES_H
#define SOLVANE_ACCESS_CONTROL_NAMES_H

#include <string>
#include <vector>

#include "user/window.h"

// A text as shown, without its '&' marks ("&&" shows one '&').
std::string WithoutMarks(const std::string &text);

// The labels that name a control: for one without a text of its own, the
// column's labels above it, top first, then its row's label (a label names
// the control after it, as its mnemonic does; when that control is in the
// label's row the label names the row, otherwise the column below it). A
// control whose text another control shares is named by its row's label too.
std::vector<HWND> NamingLabels(HWND control);

// The control's name: its text (an edit's is what it holds, not its name),
// or its labels' texts, joined by spaces
// ("Volume 2", "Delay (sec) 2", "参照 1").
std::string ControlName(HWND control);

#endif
