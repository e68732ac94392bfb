// The process entry on Linux: opens the display and runs the program on the
// FLTK view, shown to screen readers where the desktop can ask for it.
#include <cstdio>

#include "access/accessibility.h"
#include "access/accessible_view.h"
#include "access/bar_words.h"
#include "fltk/fltk_view.h"
#include "fltk/main_context.h"
#include "panel/level_words.h"
#include "program.h"
#include "user/dialog_manager.h"

int main()
{
    if (!FltkView::Open()) {
        std::fprintf(stderr, "solvane: cannot open the display (is DISPLAY set?)\n");
        return 1;
    }
    FltkView view(DialogInput());
    AccessibleView accessible(view, DialogInput());
    SpeakBarsAs(LevelWords);
    if (!ServeScreenReaders(accessible.Root(), [&accessible] { accessible.Announce(); }))
        return RunProgram(view);
    RunMainContextInFltk();
    return RunProgram(accessible);
}
