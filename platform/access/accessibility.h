// The program's windows shown to screen readers, when the desktop asks.
#ifndef SOLVANE_ACCESS_ACCESSIBILITY_H
#define SOLVANE_ACCESS_ACCESSIBILITY_H

#include <atk/atk.h>

#include <functional>

// Puts the program, root, on the accessibility bus through ATK's bridge
// when the desktop asks programs to speak to screen readers (the session
// bus's accessibility service says it is on, as a screen reader sets it):
// as soon as the service has answered, or later, when it is switched on.
// False, at once and silently, where there is no session bus: nothing was
// started. Otherwise the question, the bridge and the wait for the switch run
// on GLib's default main context, which the caller runs on the UI thread.
// heard runs each time a screen reader begins to hear the program's events:
// the program may have taken the keyboard before, with no one to tell.
bool ServeScreenReaders(AtkObject *root, std::function<void()> heard);

#endif
