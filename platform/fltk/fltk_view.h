// The FLTK view of the window model: the panel window and its controls, the
// message box and the file dialog. Runs on the UI thread; Wake is the one
// call other threads make.
#ifndef SOLVANE_FLTK_VIEW_H
#define SOLVANE_FLTK_VIEW_H

#include "user/view.h"

class FltkView : public View {
public:
    // The view reports the user's input to input, and draws at the
    // desktop's scale as it is when the view is made. Open first.
    explicit FltkView(ViewInput &input);

    // Opens the display; false when there is none.
    static bool Open();

    void Build(HWND dialog) override;
    void Show(HWND dialog) override;
    void Hide(HWND dialog) override;
    void Destroy(HWND dialog) override;
    void Changed(HWND window, Change change) override;
    RECT ScreenRect(HWND window) override;
    void Wait() override;
    void Wake() override;
    int MessageBox(const std::string &text, const std::string &caption) override;
    void CloseMessageBox() override;
    std::optional<ChosenFile> ChooseFile(HWND owner, const FileRequest &request) override;
};

#endif
