// GLib's default main context, run inside FLTK's loop.
#ifndef SOLVANE_FLTK_MAIN_CONTEXT_H
#define SOLVANE_FLTK_MAIN_CONTEXT_H

// From now on FLTK watches the context's file descriptors and keeps its next
// timeout, and the context's sources are dispatched on the UI thread as they
// become ready: what attaches to it (the accessibility bridge) is served
// without a timer that wakes the process all the time.
void RunMainContextInFltk();

#endif
