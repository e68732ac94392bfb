// The file dialog: the desktop's own, GTK's (which goes through the XDG
// desktop portal where the desktop asks for it), loaded when first needed;
// FLTK's chooser where GTK is not installed. Either runs on the UI thread
// while the model's loop keeps handling posted messages.
#ifndef SOLVANE_FLTK_FILE_DIALOG_H
#define SOLVANE_FLTK_FILE_DIALOG_H

#include <optional>

#include "user/view.h"

std::optional<ChosenFile> ChooseFileOnDesktop(const FileRequest &request, ViewInput &input);

#endif
