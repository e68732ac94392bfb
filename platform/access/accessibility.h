// The program's windows shown to screen readers, when the desktop asks.
#ifndef SOLVANE_ACCESS_ACCESSIBILITY_H
#define SOLVANE_ACCESS_ACCESSIBILITY_H

#include <atk/atk.h>

// Whether the desktop asks programs to speak to screen readers: a session
// bus whose accessibility service says it is on (as a screen reader sets it).
// Quick and silent where there is no session bus or no such service.
bool AccessibilityWanted();

// Puts the program, root, on the accessibility bus through ATK's bridge. The
// bridge answers on GLib's default main context, which the caller runs on the
// UI thread.
bool StartAccessibility(AtkObject *root);

#endif
