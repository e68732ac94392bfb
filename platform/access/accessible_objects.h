// The window model as ATK objects: one for the program, one for each dialog
// and control, and for a message box its parts. They read the model when a
// screen reader asks, and hand what it does to the dialog manager as the
// user's input. UI thread only.
#ifndef SOLVANE_ACCESS_ACCESSIBLE_OBJECTS_H
#define SOLVANE_ACCESS_ACCESSIBLE_OBJECTS_H

#include <atk/atk.h>

#include <initializer_list>

#include "user/view.h"
#include "user/window.h"

// Where the objects send what a screen reader does: input as the user's,
// and a message box's button to the view. Set once, before any object.
void SetAccessTargets(ViewInput *input, View *view);

// The program: the root a screen reader finds on the bus.
AtkObject *NewApplicationAccessible(const char *name);
// A dialog or a control, its role and interfaces from its kind.
AtkObject *NewWindowAccessible(HWND window);
// A message box: an alert with its message and its button.
AtkObject *NewMessageBoxAccessible(const char *text, const char *caption);

HWND WindowOfAccessible(AtkObject *object);
int ChildCount(AtkObject *object);
AtkObject *ChildAt(AtkObject *object, int index);
// Takes a reference to child and reports it added (or removed, releasing it).
void AddChild(AtkObject *parent, AtkObject *child);
void RemoveChild(AtkObject *parent, AtkObject *child);

// A dialog or a box shown, and holding the keyboard.
void SetShown(AtkObject *window, bool shown);
void SetActive(AtkObject *window, bool active);
// The window is gone: the object answers as defunct from now on.
void Forget(AtkObject *object);

#endif
