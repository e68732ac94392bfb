// What the kinds of ATK object share inside the accessibility layer: the
// object's record, the window it shows, the way what a screen reader does
// reaches the dialog manager, and the interfaces the kinds add.
#ifndef SOLVANE_ACCESS_ACCESSIBLE_PARTS_H
#define SOLVANE_ACCESS_ACCESSIBLE_PARTS_H

#include <atk/atk.h>

#include <functional>
#include <string>

#include "user/view.h"
#include "user/window.h"

// The object every kind shares: the window it shows (null for the program
// and a box's parts), its children, and for a window-less part, its name and
// states as set when it was made.
struct SolvaneAccessible {
    AtkObject parent;
    HWND window;
    GPtrArray *children;
    gboolean windowless;
    gboolean shown, active; // a dialog's or a box's
    gchar *name;            // the last name given out
};

struct SolvaneAccessibleClass {
    AtkObjectClass parent;
};

namespace accessible {

SolvaneAccessible *Self(gpointer object);
// The window while it lives: a closed one's object may still be held by a
// screen reader.
HWND Live(gpointer object);
// The view that draws the windows: where they are, and the message box.
View &DrawingView();
// Input arrives as the user's: what was posted before it goes first.
void AsInput(const std::function<void(ViewInput &)> &deliver);
// A click, a toggle or a step happens after the screen reader's call has
// been answered, as a click's would: it may open a box, whose loop must not
// hold the call.
void Later(AtkObject *object, void (*act)(AtkObject *object));

// A bar's value in the program's words; empty where it gave none.
std::string ValueWords(HWND bar);

// The interfaces, for the types that add them.
void InitComponent(AtkComponentIface *iface);
void InitButtonAction(AtkActionIface *iface);
void InitSpinAction(AtkActionIface *iface);
void InitValue(AtkValueIface *iface);
void InitText(AtkTextIface *iface);
void InitEditableText(AtkEditableTextIface *iface);

} // namespace accessible

#endif
