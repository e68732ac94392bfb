// The view that draws the window model.
#ifndef SOLVANE_PLATFORM_CURRENT_VIEW_H
#define SOLVANE_PLATFORM_CURRENT_VIEW_H

#include "user/view.h"

View &CurrentView();
// The program sets its view once, before any window exists; tests set theirs.
void SetView(View *view);

#endif
