// What draws the window model and takes the user's input (the FLTK view in
// the program, scripted views in tests), and the one way input comes back
// from it. Every call comes from the UI thread except Wake.
#ifndef SOLVANE_PLATFORM_VIEW_H
#define SOLVANE_PLATFORM_VIEW_H

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "win32/types.h"

enum class Change { Text, Enabled, Checked, Scroll, Focus, SelectAll, Caret, Active, Redraw };

struct FileFilter {
    std::string display;               // UTF-8
    std::vector<std::string> patterns; // "*.WAV", "*.*"; matched without regard to case
};

struct FileRequest {
    std::string title; // UTF-8
    std::vector<FileFilter> filters;
    int filter = 0; // index of the selected pair
};

struct ChosenFile {
    std::string path; // the file system's bytes (UTF-8, unless an old name is not)
    int filter = 0;
};

enum class DialogKey { Tab, Escape, Enter, F4, Character };

// What a view reports to the window model: the user's input on a dialog and
// its controls. The dialog manager answers it.
class ViewInput {
public:
    virtual ~ViewInput() = default;

    // Input is about to be handled: whatever was posted before it goes first,
    // as in Windows' queue.
    virtual void InputArriving() = 0;
    // A key pressed in a dialog, before its focused control sees it; whether
    // the dialog used it.
    virtual bool KeyPressed(HWND dialog, DialogKey key, bool shift, bool alt, char32_t character) = 0;
    virtual void KeyStateChanged(int virtualKey, bool down) = 0;
    virtual void Clicked(HWND control) = 0;                // a push button or check box was pressed
    virtual void TextEdited(HWND edit, const char *ansi) = 0; // the user changed an edit's text
    virtual void Focused(HWND control) = 0;                // the user put the focus on a control
    virtual void CaretMoved(HWND edit, int caret, int anchor) = 0; // in characters
    virtual void ScrollRequested(HWND bar, UINT code, int position) = 0;
    virtual void CloseRequested(HWND dialog) = 0; // the close box or the window manager's close
    virtual void Activated(HWND dialog, bool active) = 0; // the desktop gave the window the keyboard, or took it
    // While a window of the view's own is open (a message box, the file
    // dialog): handles the model's messages and input until done holds.
    virtual void RunModalLoop(const std::function<bool()> &done) = 0;
};

class View {
public:
    virtual ~View() = default;

    // The dialog has been made and initialised: build what shows it.
    virtual void Build(HWND dialog) = 0;
    virtual void Show(HWND dialog) = 0;
    virtual void Hide(HWND dialog) = 0;
    virtual void Destroy(HWND dialog) = 0;
    // A window's state changed through the model (not through the view).
    virtual void Changed(HWND window, Change change) = 0;
    // Where a dialog or control is drawn, in the screen's pixels; empty when
    // it is not drawn.
    virtual RECT ScreenRect(HWND window) = 0;

    // Handles the input that has arrived, waiting for some if there is none,
    // and returns; returns early on Wake.
    virtual void Wait() = 0;
    // Any thread: a message was posted.
    virtual void Wake() = 0;

    // A box with one OK button and no owner; returns when the user has closed
    // it, running the modal loop meanwhile.
    virtual int MessageBox(const std::string &text, const std::string &caption) = 0;
    // Closes the open message box as its button does (a screen reader
    // pressed it); nothing when none is open.
    virtual void CloseMessageBox() = 0;
    // Lets the user choose a file; nothing on cancel. Runs the modal loop
    // meanwhile.
    virtual std::optional<ChosenFile> ChooseFile(HWND owner, const FileRequest &request) = 0;
};

#endif
