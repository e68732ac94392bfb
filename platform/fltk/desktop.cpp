/*
 * Connects the FLTK view to the X desktop through fl_display, which must be open. DesktopScale
 * reads the scale from the environment or from Xft.dpi. AnswerPing and GiveKeyboardOnceMapped are
 * installed as FLTK system handlers, so they see raw X events before FLTK does.
 * AnnounceDialogWindow sets window manager properties and needs a window that already has its X
 * window. KeyboardLent moves the input focus to a new window at once, or through awaitingKeyboard
 * once its MapNotify arrives, and on destruction gives the focus back to the program's window that
 * had it.
 */
#include "fltk/desktop.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

Atom Intern(const char *name)
{
    return XInternAtom(fl_display, name, False);
}

// A positive number from text, or 0.
double Positive(const char *text)
{
    double value = text != nullptr ? std::atof(text) : 0.0;
    // atof gives 0 for text that is not a number, so a bad or negative value falls through to the
    // next source.
    return value > 0 ? value : 0.0;
}

int AnswerPing(void *event, void *)
{
    auto *e = static_cast<XEvent *>(event);
    if (e->type != ClientMessage || e->xclient.message_type != Intern("WM_PROTOCOLS") ||
        (Atom)e->xclient.data.l[0] != Intern("_NET_WM_PING"))
        return 0;
    // The reply is the same message sent to the root window; returning 1 keeps FLTK from handling
    // the ping as well.
    XEvent pong = *e;
    pong.xclient.window = DefaultRootWindow(fl_display);
    XSendEvent(fl_display, pong.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &pong);
    XFlush(fl_display);
    return 1;
}

} // namespace

double DesktopScale()
{
    double scale = Positive(std::getenv("SOLVANE_SCALE"));
    if (scale == 0)
        scale = Positive(std::getenv("GDK_SCALE"));
    if (scale == 0)
        scale = Positive(XGetDefault(fl_display, "Xft", "dpi")) / 96;
    return scale == 0 ? 1.0 : std::clamp(scale, 0.5, 4.0);
}

void AnswerPings()
{
    Fl::add_system_handler(AnswerPing, nullptr);
}

void AnnounceDialogWindow(Fl_Window *window)
{
    Window xid = fl_xid(window);
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints = {3, 0x04 | 0x20, 0x02 | 0x08 | 0x10, 0, 0}; // move, close; border, title, menu
    Atom motif = Intern("_MOTIF_WM_HINTS");
    XChangeProperty(fl_display, xid, motif, motif, 32, PropModeReplace, (unsigned char *)&hints, 5);

    Atom protocols[] = {Intern("WM_DELETE_WINDOW"), Intern("_NET_WM_PING")};
    XSetWMProtocols(fl_display, xid, protocols, 2);
    long pid = getpid();
    // Xlib passes format-32 property data as arrays of long, whatever the size of long.
    XChangeProperty(fl_display, xid, Intern("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace, (unsigned char *)&pid, 1);
    // A process id means something only with the machine it runs on.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    char *hostList[] = {host};
    XTextProperty machine;
    if (XStringListToTextProperty(hostList, 1, &machine)) {
        XSetWMClientMachine(fl_display, xid, &machine);
        XFree(machine.value);
    }
}

namespace {

// The program's own window, shown, that an X window is; or null.
Fl_Window *ShownWindowOf(Window xid)
{
    // Only a window of this program that is still shown and visible gets the keyboard back. A
    // lender that belongs to another client, or that has closed, gets nothing.
    Fl_Window *window = xid != None ? fl_find(xid) : nullptr;
    return window != nullptr && window->shown() && window->visible() ? window : nullptr;
}

// The window to be given the keyboard once X has mapped it (X refuses the
// focus to a window not yet viewable), if any.
Fl_Window *awaitingKeyboard;

void GiveKeyboard(Fl_Window *window)
{
    XSetInputFocus(fl_display, fl_xid(window), RevertToParent, CurrentTime);
    XFlush(fl_display);
}

int GiveKeyboardOnceMapped(void *event, void *)
{
    auto *e = static_cast<XEvent *>(event);
    if (e->type == MapNotify && awaitingKeyboard != nullptr && awaitingKeyboard->shown() &&
        e->xmap.window == fl_xid(awaitingKeyboard)) {
        GiveKeyboard(awaitingKeyboard);
        awaitingKeyboard = nullptr;
    }
    return 0; // FLTK handles the event too
}

} // namespace

KeyboardLent::KeyboardLent(Fl_Window &window) : outer(awaitingKeyboard)
{
    // The MapNotify watcher is installed once, by the first KeyboardLent.
    static const bool watching = (Fl::add_system_handler(GiveKeyboardOnceMapped, nullptr), true);
    (void)watching;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    lender = focus;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) && attributes.map_state == IsViewable)
        GiveKeyboard(&window);
    else
        awaitingKeyboard = &window;
}

KeyboardLent::~KeyboardLent()
{
    // Boxes nest: an earlier box that is still waiting for its map becomes the awaited window
    // again.
    awaitingKeyboard = outer;
    if (Fl_Window *window = ShownWindowOf(lender))
        GiveKeyboard(window);
}
