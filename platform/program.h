// Runs the program on a view: what Windows' start-up code does before it
// calls WinMain.
#ifndef SOLVANE_PLATFORM_PROGRAM_H
#define SOLVANE_PLATFORM_PROGRAM_H

#include "user/view.h"

// Sets the view, registers the filter graph class, makes the program's
// module from the resources the build embedded and returns what WinMain
// returns.
int RunProgram(View &view);

#endif
