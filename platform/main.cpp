// The process entry on Linux: opens the display and runs the program on the
// FLTK view.
#include <cstdio>

#include "fltk/fltk_view.h"
#include "program.h"
#include "user/dialog_manager.h"

int main()
{
    if (!FltkView::Open()) {
        std::fprintf(stderr, "solvane: cannot open the display (is DISPLAY set?)\n");
        return 1;
    }
    FltkView view(DialogInput());
    return RunProgram(view);
}
