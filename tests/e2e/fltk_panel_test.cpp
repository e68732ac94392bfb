// The panel drawn by the FLTK view on a real (virtual) X display, driven by
// synthetic X input: keyboard navigation, mnemonics, closing, and the scroll
// bars' messages. The graphs are doubles; the system's code is the program's.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fltk/fltk_view.h"
#include "panel/levels.h"
#include "panel/panel_dialog.h"
#include "panel/rate_spin.h"
#include "panel_fixture.h"
#include "res/resource.h"
#include "tracks/track_graphs.h"
#include "user/message_loop.h"

// Xlib's macros (None, Status, ...) would clash with the headers above.
#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Filled by RecordingPanelProc and cleared in each SetUp, so a test sees only the scroll messages
// its own input caused.
std::vector<std::pair<UINT, UINT>> scrolls; // (message, code) as they reached the panel

// Records the notification code from the low word of wParam for both scroll messages, then hands
// every message on unchanged to the program's panel procedure.
INT_PTR CALLBACK RecordingPanelProc(HWND panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HSCROLL || message == WM_VSCROLL)
        scrolls.emplace_back(message, LOWORD(wParam));
    return PanelDialogProc(panel, message, wParam, lParam);
}

// One FLTK view for the whole suite, made once; SetUp reinstalls it because a test may install
// another view.
FltkView *fltkView;

// Each test gets a freshly made panel that is shown, holds the X input focus and starts with an
// empty log; TearDown destroys it.
class FltkPanelTest : public testing::Test {
protected:
    // Fails the suite up front when no X display can be opened; the graph doubles are registered
    // once for all tests.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(FltkView::Open()) << "needs a display";
        fltkView = new FltkView(DialogInput());
        SetView(fltkView);
        RegisterGraphDouble();
    }

    void SetUp() override
    {
        SetView(fltkView);
        ResetGraphDoubles();
        scrolls.clear();
        // Paired with CoUninitialize in TearDown.
        CoInitialize(nullptr);
        // Made from the program's own SOLVANE template but with the recording procedure; the view
        // builds it without showing it, so Show follows.
        panel = CreateDialogFromTemplate(ProgramModule(), "SOLVANE", RecordingPanelProc, 0);
        ASSERT_NE(panel, nullptr);
        fltkView->Show(panel);
        // The tests treat the view's per-window state of the dialog as its Fl_Window.
        window = static_cast<Fl_Window *>(panel->viewData);
        // Waits at most about a second, 100 rounds of 10 ms, for FLTK to report the window
        // visible.
        for (int i = 0; i < 100 && !window->visible(); i++)
            Fl::wait(0.01);
        Pump();
        // Gives the panel the X input focus so the synthetic keys below go to it rather than to
        // whatever held the focus.
        XSetInputFocus(fl_display, fl_xid(window), RevertToParent, CurrentTime);
        Pump();
        // Drops the graph calls made while setting up, so each test's log starts empty.
        TakeLog();
    }

    void TearDown() override
    {
        DestroyDialog(panel);
        ReleaseGraphs();
        CoUninitialize();
        // Zeroed so its value does not carry into the next test.
        spinDirection = 0;
        // Lets FLTK and the queue handle what destroying the panel caused before the next test
        // begins.
        Pump();
    }

    // Lets the X server, FLTK and the message queue handle everything sent
    // so far, as the dialog's loop does.
    void Pump()
    {
        // Four rounds, because each stage can make work for another. XSync makes the server
        // process the fake input, DispatchPosted runs the messages posted so far ahead of that
        // input, and Fl::wait lets FLTK read and handle the events.
        for (int i = 0; i < 4; i++) {
            XSync(fl_display, False);
            DispatchPosted();
            Fl::wait(0.02);
        }
        // Catches messages posted while FLTK handled the last round's input.
        DispatchPosted();
    }

    void Key(KeySym key, std::initializer_list<KeySym> modifiers = {})
    {
        // Modifiers go down before the key and come up after it, so the key is seen with them
        // held.
        for (KeySym m : modifiers)
            XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, m), True, CurrentTime);
        XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, key), True, CurrentTime);
        XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, key), False, CurrentTime);
        for (KeySym m : modifiers)
            XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, m), False, CurrentTime);
        // Each key is fully handled before Key returns.
        Pump();
    }

    // A click at a point of the panel's client area.
    void Click(int x, int y)
    {
        // Screen -1 is the current screen; the client point is offset by the window's position on
        // it.
        XTestFakeMotionEvent(fl_display, -1, window->x() + x, window->y() + y, CurrentTime);
        XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
        Pump();
    }

    // 0 when no control of the panel holds the focus.
    int FocusId() const { return panel->focus != nullptr ? panel->focus->id : 0; }
    // Hands over the graph calls logged so far and leaves graphLog empty for the next check.
    std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(graphLog);
        return log;
    }

    HWND panel = nullptr;
    Fl_Window *window = nullptr;
};

// Checks the panel's place on the root window, its size, and its title as the _NET_WM_NAME
// property holds it.
TEST_F(FltkPanelTest, PanelIsAtItsPlaceWithItsTitle)
{
    int x, y;
    Window child;
    XTranslateCoordinates(fl_display, fl_xid(window), DefaultRootWindow(fl_display), 0, 0, &x, &y, &child);
    XWindowAttributes attributes;
    XGetWindowAttributes(fl_display, fl_xid(window), &attributes);
    EXPECT_EQ(x, 42);
    EXPECT_EQ(y, 32);
    EXPECT_EQ(attributes.width, 482);
    EXPECT_EQ(attributes.height, 82);

    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *name = nullptr;
    // At most 64 long words of the property are read; XFree releases what Xlib allocated for it.
    XGetWindowProperty(fl_display, fl_xid(window), XInternAtom(fl_display, "_NET_WM_NAME", False), 0, 64, False,
                       AnyPropertyType, &type, &format, &count, &after, &name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ((char *)name, "SOLVANE");
    XFree(name);
}

TEST_F(FltkPanelTest, TabVisitsTheTabStopsInOrder)
{
    // The first tab stop holds the focus when the panel opens.
    EXPECT_EQ(FocusId(), IDC_FILE1);
    // Starts at Play, the last tab stop while Stop is disabled, so the first Tab wraps to Loop.
    SetFocus(GetDlgItem(panel, IDC_PLAY));
    Pump();
    const int order[] = {IDC_LOOP, IDC_FILE1, IDC_BROWSE1, IDC_FILE2, IDC_BROWSE2, IDC_FILE3, IDC_BROWSE3,
                         IDC_DELAY2, IDC_DELAY3, IDC_VOLUME1, IDC_VOLUME2, IDC_VOLUME3, IDC_BALANCE1,
                         IDC_BALANCE2, IDC_BALANCE3, IDC_RATE1, IDC_RATE2, IDC_RATE3, IDC_PLAY};
    for (int id : order) {
        Key(XK_Tab);
        ASSERT_EQ(FocusId(), id) << "Stop is disabled; the spinners are no tab stops";
        // The model's focus and FLTK's focused widget must agree after every Tab.
        EXPECT_EQ(Fl::focus(), static_cast<Fl_Widget *>(GetDlgItem(panel, id)->viewData));
    }
    // Shift+Tab from Play goes back one stop.
    Key(XK_Tab, {XK_Shift_L});
    EXPECT_EQ(FocusId(), IDC_RATE3);
    // Enabling Stop adds it as the stop after Play.
    EnableWindow(GetDlgItem(panel, IDC_STOP), TRUE);
    SetFocus(GetDlgItem(panel, IDC_PLAY));
    Key(XK_Tab);
    EXPECT_EQ(FocusId(), IDC_STOP) << "twenty tab stops while Stop is enabled";
}

TEST_F(FltkPanelTest, AltMnemonics)
{
    const std::pair<KeySym, int> labels[] = {{XK_1, IDC_FILE1},  {XK_2, IDC_FILE2},   {XK_3, IDC_FILE3},
                                             {XK_d, IDC_DELAY2}, {XK_v, IDC_VOLUME1}, {XK_b, IDC_BALANCE1},
                                             {XK_r, IDC_RATE1}};
    for (const auto &[key, id] : labels) {
        // Each Alt mnemonic listed moves the focus to the paired control.
        Key(key, {XK_Alt_L});
        EXPECT_EQ(FocusId(), id) << XKeysymToString(key);
    }
    // Alt+S names the disabled Stop button and must log no graph call.
    Key(XK_s, {XK_Alt_L});
    EXPECT_TRUE(TakeLog().empty()) << "Stop is disabled";
    // Alt+L presses the Loop check box, which turns it from unchecked to checked.
    Key(XK_l, {XK_Alt_L});
    EXPECT_EQ(IsDlgButtonChecked(panel, IDC_LOOP), (UINT)BST_CHECKED);
    // The focus is in an edit field here, which could take the letter itself; with Alt, the letter
    // is the button's mnemonic.
    Key(XK_p, {XK_Alt_L});
    std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "g0.put_Volume(0)") << "Alt+P pressed Play once, from an edit field";
    // Counted as well as placed first, so a doubled press would show.
    EXPECT_EQ(std::count(log.begin(), log.end(), "g0.put_Volume(0)"), 1);
}

TEST_F(FltkPanelTest, TypingFillsTheFocusedFieldAndEnterKeepsThePanelOpen)
{
    // Typed into IDC_FILE1, which holds the focus after SetUp; Enter must not end the panel.
    Key(XK_a);
    Key(XK_b);
    Key(XK_Return);
    char text[MAX_PATH];
    GetWindowTextA(GetDlgItem(panel, IDC_FILE1), text, MAX_PATH);
    EXPECT_STREQ(text, "ab");
    EXPECT_FALSE(panel->ended);
    // Alt+R moves into the first rate field; the single digit typed next replaces its whole text.
    Key(XK_r, {XK_Alt_L});
    Key(XK_5);
    GetWindowTextA(GetDlgItem(panel, IDC_RATE1), text, MAX_PATH);
    EXPECT_STREQ(text, "5") << "moving in by keyboard selected the whole text";
}

TEST_F(FltkPanelTest, NavigationKeysKeepWhatWasTypedInEveryField)
{
    const int fields[] = {IDC_FILE1, IDC_FILE2, IDC_FILE3, IDC_DELAY2, IDC_DELAY3, IDC_RATE1, IDC_RATE2, IDC_RATE3};
    for (int id : fields) {
        const RECT &r = GetDlgItem(panel, id)->rect;
        for (KeySym key : {XK_Left, XK_Right, XK_Home, XK_End}) {
            // Reset before each key so every round starts from the same text.
            SetDlgItemTextA(panel, id, "100");
            // Clicking the middle of the field focuses it by mouse; End then puts the caret after
            // the text before z is typed.
            Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            Key(XK_End);
            Key(XK_z);
            // The navigation key under test must neither change the text nor move the focus out of
            // the field.
            Key(key);
            char text[MAX_PATH];
            GetWindowTextA(GetDlgItem(panel, id), text, MAX_PATH);
            EXPECT_STREQ(text, "100z") << "field " << id << ", " << XKeysymToString(key);
            EXPECT_EQ(FocusId(), id) << "field " << id << ", " << XKeysymToString(key);
        }
    }
}

// A drag-and-drop source on an X connection of its own, as a file manager
// is: it offers one text/uri-list and drops it at a point of a window.
class UriDrag {
public:
    // Opens its own X connection and a 1×1 source window that becomes the owner of XdndSelection,
    // from which the target fetches the data.
    explicit UriDrag(std::string uriList) : data_(std::move(uriList)), display_(XOpenDisplay(nullptr))
    {
        source_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display_, Atom("XdndSelection"), source_, CurrentTime);
    }
    ~UriDrag() { XCloseDisplay(display_); }

    // Drops on the window at (x, y) of its client area, pumping the panel's
    // side meanwhile; whether the window took the drop and finished it.
    bool DropOn(Window target, int x, int y, const std::function<void()> &pump)
    {
        int rootX, rootY;
        Window child;
        XTranslateCoordinates(display_, target, DefaultRootWindow(display_), x, y, &rootX, &rootY, &child);
        // XdndEnter carries protocol version 4 in the top byte of its second word and the one
        // offered type in the third.
        Send(target, "XdndEnter", {(long)source_, 4L << 24, (long)Atom("text/uri-list"), 0, 0});
        // The pointer's root coordinates are packed with x in the high 16 bits and y in the low
        // 16, and the copy action is proposed.
        Send(target, "XdndPosition", {(long)source_, 0, (long)rootX << 16 | rootY, CurrentTime,
                                      (long)Atom("XdndActionCopy")});
        // Up to 200 rounds, each pumping the panel before reading this connection's events, so
        // both sides make progress on one thread.
        for (int round = 0; round < 200; round++) {
            pump();
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                // The target asks for the data by converting XdndSelection; Answer hands it the
                // whole list.
                if (event.type == SelectionRequest)
                    Answer(event.xselectionrequest);
                else if (event.type == ClientMessage && event.xclient.message_type == Atom("XdndStatus")) {
                    // Bit 0 of the status's second word is the accept flag. A refusal ends the
                    // drop as failed, and an acceptance sends XdndDrop.
                    if (!(event.xclient.data.l[1] & 1))
                        return false;
                    Send(target, "XdndDrop", {(long)source_, 0, CurrentTime, 0, 0});
                } else if (event.type == ClientMessage && event.xclient.message_type == Atom("XdndFinished")) {
                    return true;
                }
            }
        }
        // No XdndFinished within the rounds counts as a failed drop.
        return false;
    }

private:
    ::Atom Atom(const char *name) { return XInternAtom(display_, name, False); }

    void Send(Window target, const char *type, std::initializer_list<long> data)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = Atom(type);
        event.xclient.format = 32;
        std::copy(data.begin(), data.end(), event.xclient.data.l);
        XSendEvent(display_, target, False, NoEventMask, &event);
        XFlush(display_);
    }

    // Writes the list as 8-bit data into the property and type the requestor named, then tells it
    // through SelectionNotify that the conversion is done.
    void Answer(const XSelectionRequestEvent &request)
    {
        XChangeProperty(display_, request.requestor, request.property, request.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(data_.data()), (int)data_.size());
        XEvent reply = {};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.property = request.property;
        reply.xselection.time = request.time;
        XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
        XFlush(display_);
    }

    std::string data_;
    Display *display_;
    Window source_;
};

TEST_F(FltkPanelTest, AFileDroppedOnAFieldBecomesItsText)
{
    for (int id : {IDC_FILE1, IDC_FILE2, IDC_FILE3}) {
        SCOPED_TRACE(id);
        // The drop point is the middle of the control's model rect, in client pixels.
        const RECT &r = GetDlgItem(panel, id)->rect;
        auto drop = [&](const char *uriList) {
            UriDrag drag(uriList);
            return drag.DropOn(fl_xid(window), (r.left + r.right) / 2, (r.top + r.bottom) / 2, [this] { Pump(); });
        };
        char text[MAX_PATH];
        SetDlgItemTextA(panel, id, "old");
        // With two files in one list, only the first becomes the text, in both the model and the
        // FLTK input.
        ASSERT_TRUE(drop("file:///tmp/Bj%C3%B6rk%20caf%C3%A9.wav\r\nfile:///tmp/second.wav\r\n"));
        GetWindowTextA(GetDlgItem(panel, id), text, MAX_PATH);
        EXPECT_STREQ(text, "/tmp/Björk café.wav") << "the first file, decoded";
        EXPECT_STREQ(static_cast<Fl_Input *>(GetDlgItem(panel, id)->viewData)->value(), "/tmp/Björk café.wav");
        EXPECT_TRUE(TakeLog().empty()) << "nothing starts playing";

        // A remote URI and plain text are still accepted and finished, as DropOn's true shows, but
        // they leave the field's text as it was.
        EXPECT_TRUE(drop("https://example.org/a.wav\r\n"));
        EXPECT_TRUE(drop("some text"));
        GetWindowTextA(GetDlgItem(panel, id), text, MAX_PATH);
        EXPECT_STREQ(text, "/tmp/Björk café.wav") << "a drop of no local file changes nothing";
    }
}

// The window manager's side of the ping protocol, on a connection of its own.
class WindowManager {
public:
    WindowManager() : display_(XOpenDisplay(nullptr))
    {
        // Listening for substructure events on the root lets this connection receive the ping
        // replies the panel sends to the root window.
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    }
    ~WindowManager() { XCloseDisplay(display_); }

    // Sends a WM_PROTOCOLS _NET_WM_PING with the serial in the second word and the target in the
    // third, synced so the server has it before Ping returns.
    void Ping(Window target, long serial)
    {
        XEvent ping = {};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = target;
        ping.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = (long)XInternAtom(display_, "_NET_WM_PING", False);
        ping.xclient.data.l[1] = serial;
        ping.xclient.data.l[2] = (long)target;
        XSendEvent(display_, target, False, NoEventMask, &ping);
        XSync(display_, False);
    }
    // Whether the answer to ping serial has come back to the root window.
    bool Answered(long serial)
    {
        XSync(display_, False);
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            // A reply is a client message on the root window carrying the same serial; answered_
            // remembers it across calls.
            if (event.type == ClientMessage && event.xclient.window == DefaultRootWindow(display_) &&
                event.xclient.data.l[1] == serial)
                answered_ = serial;
        }
        return answered_ == serial;
    }

private:
    Display *display_;
    long answered_ = 0;
};

TEST_F(FltkPanelTest, PingsAreAnsweredFromTheMessageLoopOnly)
{
    WindowManager manager;
    manager.Ping(fl_xid(window), 1);
    // Pumps at most 50 times for the idle panel to answer.
    for (int i = 0; i < 50 && !manager.Answered(1); i++)
        Pump();
    EXPECT_TRUE(manager.Answered(1)) << "an idle panel answers";

    // The delay set here is what the Play command below sleeps through.
    SetDlgItemTextA(panel, IDC_DELAY2, "0.3");
    manager.Ping(fl_xid(window), 2);
    DeliverMessage(panel, WM_COMMAND, IDC_PLAY, 0); // sleeps through the delay
    // DeliverMessage calls the procedure directly, and no Pump has run since the ping, so FLTK has
    // read no X events and cannot have answered.
    EXPECT_FALSE(manager.Answered(2)) << "nothing answers while the panel's thread sleeps";
    for (int i = 0; i < 50 && !manager.Answered(2); i++)
        Pump();
    EXPECT_TRUE(manager.Answered(2)) << "the loop answers once it runs again";
}

TEST_F(FltkPanelTest, TheViewDrawsAtTheDesktopsScale)
{
    // The scale is set only around this view's construction, so the suite's view is unaffected.
    setenv("SOLVANE_SCALE", "2", 1);
    FltkView scaled(DialogInput());
    unsetenv("SOLVANE_SCALE");
    // The scaled view must be current when the dialog is made, because making it has the current
    // view build it.
    SetView(&scaled);
    HWND big = CreateDialogFromTemplate(ProgramModule(), "SOLVANE", RecordingPanelProc, 0);
    auto *bigWindow = static_cast<Fl_Window *>(big->viewData);
    // Twice the 482 × 82 the unscaled panel has in PanelIsAtItsPlaceWithItsTitle.
    EXPECT_EQ(bigWindow->w(), 964);
    EXPECT_EQ(bigWindow->h(), 164);
    auto *play = static_cast<Fl_Widget *>(GetDlgItem(big, IDC_PLAY)->viewData);
    EXPECT_EQ(play->w(), 160);
    EXPECT_EQ(play->labelsize(), 24) << "text drawn at the scaled size";
    EXPECT_EQ(static_cast<Fl_Input *>(GetDlgItem(big, IDC_FILE1)->viewData)->textsize(), 24);
    EXPECT_EQ(GetDlgItem(big, IDC_PLAY)->rect.right, 80) << "the model keeps its pixels";
    // Destroyed here, since TearDown only destroys panel.
    DestroyDialog(big);
    FltkView unscaled(DialogInput()); // the suite's view draws at 1 again
    SetView(fltkView);
}

TEST_F(FltkPanelTest, EscCloses)
{
    // Esc ends the panel through the dialog manager, with the cancel id in the result's low word.
    Key(XK_Escape);
    EXPECT_TRUE(panel->ended);
    EXPECT_EQ(LOWORD(panel->result), IDCANCEL);
}

TEST_F(FltkPanelTest, TheWindowManagersCloseCloses)
{
    // What a window manager sends for its close: WM_PROTOCOLS with WM_DELETE_WINDOW in the first
    // word.
    XEvent close = {};
    close.xclient.type = ClientMessage;
    close.xclient.window = fl_xid(window);
    close.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = (long)XInternAtom(fl_display, "WM_DELETE_WINDOW", False);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &close);
    Pump();
    EXPECT_TRUE(panel->ended);
}

// Presses the key in the message box (the one window that is not the
// panel's) as soon as it can take the focus; FLTK runs this check whenever
// its loop is about to wait.
void PressInBoxOnceShown(void *key)
{
    // Walks FLTK's windows for the first one with no user data that X reports as viewable.
    for (Fl_Window *w = Fl::first_window(); w != nullptr; w = Fl::next_window(w)) {
        XWindowAttributes attributes;
        // A window FLTK has shown may not be mapped yet, and setting the input focus on an
        // unviewable window fails, so map_state must be IsViewable.
        if (w->user_data() != nullptr || !w->shown() || !XGetWindowAttributes(fl_display, fl_xid(w), &attributes) ||
            attributes.map_state != IsViewable)
            continue;
        // Removed before sending, so the key goes to the box only once.
        Fl::remove_check(PressInBoxOnceShown, key);
        KeySym keySym = *static_cast<KeySym *>(key);
        XSetInputFocus(fl_display, fl_xid(w), RevertToParent, CurrentTime);
        XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, keySym), True, CurrentTime);
        XTestFakeKeyEvent(fl_display, XKeysymToKeycode(fl_display, keySym), False, CurrentTime);
        XFlush(fl_display);
        return;
    }
}

TEST_F(FltkPanelTest, AMessageBoxKeepsThePanelGoingAndClosesOnEnterOrEsc)
{
    for (KeySym key : {XK_Return, XK_Escape}) {
        // Posted before the box opens; the box's modal loop must handle it while the box is up.
        PostMessageA(panel, WM_APP + 1, 0, 0);
        // key stays alive through MessageBoxA, which returns only after the check has pressed it.
        Fl::add_check(PressInBoxOnceShown, &key);
        EXPECT_EQ(MessageBoxA(nullptr, "失敗。", "open", MB_OK), IDOK);
        EXPECT_EQ(TakeLog(), std::vector<std::string>{"g0.GetEvent(0)"}) << "the panel's message was handled inside";
        EXPECT_TRUE(IsEnabled(panel)) << "a box with no owner leaves the panel enabled";
    }
}

// The middle of a control's part, in client pixels: dialog units times two.
int Px(int dialogUnits) { return dialogUnits * 2; }

TEST_F(FltkPanelTest, AnArrowClickIsOneLineAndOneEnd)
{
    // One click on the left arrow gives a line left and an end of scroll, moving the volume from 0
    // to -1.
    Click(Px(151) + 4, Px(11) + 10); // the left arrow of track 1's volume bar
    EXPECT_EQ(scrolls, (std::vector<std::pair<UINT, UINT>>{{WM_HSCROLL, SB_LINELEFT}, {WM_HSCROLL, SB_ENDSCROLL}}));
    EXPECT_EQ(volumePos[0], -1);

    scrolls.clear();
    // The spinner is a vertical bar: its upper arrow sends one line up, which changes the rate
    // field's text.
    Click(Px(231) + 10, Px(21) + 4); // the upper arrow of track 2's spinner
    EXPECT_EQ(scrolls, (std::vector<std::pair<UINT, UINT>>{{WM_VSCROLL, SB_LINEUP}, {WM_VSCROLL, SB_ENDSCROLL}}));
    char text[MAX_PATH];
    GetWindowTextA(GetDlgItem(panel, IDC_RATE2), text, MAX_PATH);
    EXPECT_STREQ(text, "105.9463094359295354");

    scrolls.clear();
    // A trough click beside the thumb is a page; here it moves track 3's balance to 3.
    Click(Px(181) + 41, Px(31) + 10); // the trough of track 3's balance bar, right of the thumb
    EXPECT_EQ(scrolls, (std::vector<std::pair<UINT, UINT>>{{WM_HSCROLL, SB_PAGERIGHT}, {WM_HSCROLL, SB_ENDSCROLL}}));
    EXPECT_EQ(balancePos[2], 3);
}

TEST_F(FltkPanelTest, DraggingAThumbTracksThenSetsItsPosition)
{
    // Track 1's volume thumb stands at the right end: position 0.
    int y = Px(11) + 10;
    // Pressed on the thumb at the right end, then moved 20 pixels left before release.
    XTestFakeMotionEvent(fl_display, -1, window->x() + Px(151) + 36, window->y() + y, CurrentTime);
    XTestFakeButtonEvent(fl_display, 1, True, CurrentTime);
    Pump();
    XTestFakeMotionEvent(fl_display, -1, window->x() + Px(151) + 16, window->y() + y, CurrentTime);
    Pump();
    XTestFakeButtonEvent(fl_display, 1, False, CurrentTime);
    Pump();
    // Expects at least one track message while moving, then the position and the end of scroll on
    // release.
    ASSERT_GE(scrolls.size(), 3u);
    EXPECT_EQ(scrolls.front().second, (UINT)SB_THUMBTRACK);
    EXPECT_EQ(scrolls[scrolls.size() - 2].second, (UINT)SB_THUMBPOSITION);
    EXPECT_EQ(scrolls.back().second, (UINT)SB_ENDSCROLL);
    EXPECT_EQ(volumePos[0], -8) << "dragged to the left end";
}

} // namespace
