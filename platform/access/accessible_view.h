// A view that shows the window model to screen readers while another view
// draws it: every call goes on to the drawing view, and what changed is
// reported on the accessibility bus as ATK events.
#ifndef SOLVANE_ACCESS_ACCESSIBLE_VIEW_H
#define SOLVANE_ACCESS_ACCESSIBLE_VIEW_H

#include <atk/atk.h>

#include <map>
#include <string>
#include <vector>

#include "user/view.h"

class AccessibleView : public View {
public:
    // input takes what a screen reader does, as the user's input.
    AccessibleView(View &drawing, ViewInput &input);
    ~AccessibleView() override;

    // The program's object: the root of what a screen reader finds.
    AtkObject *Root() const { return root_; }
    // Tells a screen reader that began to listen after a window took the
    // keyboard which window holds it and where its focus is.
    void Announce();

    void Build(HWND dialog) override;
    void Show(HWND dialog) override;
    void Hide(HWND dialog) override;
    void Destroy(HWND dialog) override;
    void Changed(HWND window, Change change) override;
    RECT ScreenRect(HWND window) override { return drawing_.ScreenRect(window); }
    void Wait() override { drawing_.Wait(); }
    void Wake() override { drawing_.Wake(); }
    int MessageBox(const std::string &text, const std::string &caption) override;
    void CloseMessageBox() override { drawing_.CloseMessageBox(); }
    std::optional<ChosenFile> ChooseFile(HWND owner, const FileRequest &request) override;

private:
    struct Shown {
        AtkObject *object; // a dialog's is held here, a control's by its dialog's
        std::string text; // an edit's text as last reported
        int caret = 0, anchor = 0;
        bool showing = false; // a dialog's
    };

    AtkObject *ObjectOf(HWND window) const;
    void TextChanged(HWND window, Shown &shown);
    void CaretMoved(HWND window, Shown &shown);
    void FocusMoved(AtkObject *to);
    // Reports which window holds the keyboard now, and the focus in it when
    // that changed: the last box open, else a shown dialog the desktop gave
    // the focus to while no file dialog is open.
    void UpdateHolder();

    View &drawing_;
    AtkObject *root_;
    std::map<HWND, Shown> shown_;
    std::vector<AtkObject *> boxes_; // the message boxes open, the last on top
    int choosing_ = 0;               // file dialogs open
    AtkObject *holder_ = nullptr;    // the window that holds the keyboard
    AtkObject *focused_ = nullptr;
};

#endif
