// What the view takes from the desktop and tells it: the scale it draws at,
// and the window manager's hints, properties and ping protocol. The display
// must be open.
#ifndef SOLVANE_FLTK_DESKTOP_H
#define SOLVANE_FLTK_DESKTOP_H

#include <FL/Fl_Window.H>

// The desktop's scale: SOLVANE_SCALE, else GDK_SCALE, else the X resource
// Xft.dpi over 96; 1 when none is set. Kept between 0.5 and 4.
double DesktopScale();

// Answers the window manager's pings (_NET_WM_PING) from the message loop
// from now on: while the UI thread is busy, a desktop can tell that the
// window does not respond and offer to close it.
void AnswerPings();

// Tells the window manager about a dialog window once it is shown: a close
// box and a move handle only, the ping protocol, and the process behind it.
void AnnounceDialogWindow(Fl_Window *window);

// Gives the keyboard to a window just shown (a message box), as Windows
// gives it to a box that opens, with or without a window manager; once the
// window has closed, gives it back to the program's window that had it.
class KeyboardLent {
public:
    explicit KeyboardLent(Fl_Window &window);
    ~KeyboardLent();
    KeyboardLent(const KeyboardLent &) = delete;
    KeyboardLent &operator=(const KeyboardLent &) = delete;

private:
    Fl_Window *outer;     // a window opened before, still waiting for the keyboard
    unsigned long lender; // the X window that had the keyboard
};

#endif
