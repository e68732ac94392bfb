// The window model and the dialog manager without a display: the panel's
// template with a procedure that records what reaches it.
#include <gtest/gtest.h>

#include <thread>

#include "panel_fixture.h"
#include "res/resource.h"
#include "user/message_loop.h"

namespace {

// One message as it reached RecordingProc, kept in arrival order in received.
struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Global because a dialog procedure is a plain function with no context of its own.
std::vector<Received> received;
// What RecordingProc returns for WM_INITDIALOG. TRUE asks the dialog manager to focus the first
// tab stop.
INT_PTR initResult = FALSE;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    received.push_back({message, wParam, lParam});
    if (message == WM_INITDIALOG) {
        // Stop starts disabled, which the tab order and mnemonic tests depend on.
        EnableWindow(GetDlgItem(dialog, IDC_STOP), FALSE);
        return initResult;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        // EndDialog gets the whole wParam, so a dialog box's result carries IDCANCEL in its low
        // word.
        EndDialog(dialog, wParam);
        return TRUE;
    }
    return FALSE;
}

class WindowModelTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetView(&view);
        received.clear();
        initResult = TRUE;
        dialog = CreateDialogFromTemplate(ProgramModule(), "SOLVANE", RecordingProc, 0);
        ASSERT_NE(dialog, nullptr);
        // The second clear drops what creation sent, such as WM_INITDIALOG, so each test sees only
        // its own messages.
        received.clear();
    }
    void TearDown() override
    {
        DestroyDialog(dialog);
        // Drains what is still posted, so nothing queued here reaches the next test.
        DispatchPosted();
    }
    int FocusId() const { return dialog->focus != nullptr ? dialog->focus->id : 0; }
    // The control ids of the WM_COMMAND messages received, in order; other messages are skipped.
    std::vector<WORD> Commands() const
    {
        std::vector<WORD> ids;
        for (const Received &r : received) {
            if (r.message == WM_COMMAND)
                ids.push_back(LOWORD(r.wParam));
        }
        return ids;
    }

    TestView view;
    HWND dialog = nullptr;
};

TEST_F(WindowModelTest, ControlsHaveTheirTemplatePixels)
{
    // Dialog units of 8 x 16 pixel base units: x * 2, y * 2.
    EXPECT_EQ(dialog->rect.left, 42);
    EXPECT_EQ(dialog->rect.top, 32);
    EXPECT_EQ(dialog->rect.right - dialog->rect.left, 482);
    EXPECT_EQ(dialog->rect.bottom - dialog->rect.top, 82);
    HWND spinner = GetDlgItem(dialog, IDC_RATESPIN3);
    EXPECT_EQ(spinner->rect.left, 462);
    EXPECT_EQ(spinner->rect.top, 62);
    // The spinner's right edge, 482, and bottom edge, 82, equal the dialog's width and height.
    EXPECT_EQ(spinner->rect.right, 482);
    EXPECT_EQ(spinner->rect.bottom, 82);
    EXPECT_EQ(dialog->text, "SOLVANE");
    EXPECT_EQ(GetWindowLongA(spinner, GWL_ID), IDC_RATESPIN3);
}

TEST_F(WindowModelTest, TabVisitsTheTabStopsInOrderAndWraps)
{
    EXPECT_EQ(FocusId(), IDC_PLAY) << "WM_INITDIALOG returned TRUE: the first tab stop";
    // The list ends on IDC_PLAY again: after IDC_RATE3, the last tab stop, Tab wraps to the first.
    const int order[] = {IDC_LOOP, IDC_FILE1, IDC_BROWSE1, IDC_FILE2, IDC_BROWSE2, IDC_FILE3, IDC_BROWSE3,
                         IDC_DELAY2, IDC_DELAY3, IDC_VOLUME1, IDC_VOLUME2, IDC_VOLUME3, IDC_BALANCE1,
                         IDC_BALANCE2, IDC_BALANCE3, IDC_RATE1, IDC_RATE2, IDC_RATE3, IDC_PLAY};
    for (int id : order) {
        // The two flags are Shift and Alt, and the last argument is the character for
        // DialogKey::Character.
        HandleDialogKey(dialog, DialogKey::Tab, false, false, 0);
        EXPECT_EQ(FocusId(), id) << "Stop is disabled and the spinners are no tab stops";
    }
    HandleDialogKey(dialog, DialogKey::Tab, true, false, 0);
    EXPECT_EQ(FocusId(), IDC_RATE3) << "Shift+Tab wraps back";

    EnableWindow(GetDlgItem(dialog, IDC_STOP), TRUE);
    SetFocus(GetDlgItem(dialog, IDC_PLAY));
    HandleDialogKey(dialog, DialogKey::Tab, false, false, 0);
    EXPECT_EQ(FocusId(), IDC_STOP) << "an enabled Stop is a tab stop";
}

TEST_F(WindowModelTest, EnteringAnEditByKeyboardSelectsItsText)
{
    SetFocus(GetDlgItem(dialog, IDC_LOOP));
    // Cleared after the direct SetFocus, so only what the Tab did is counted.
    view.changes.clear();
    HandleDialogKey(dialog, DialogKey::Tab, false, false, 0);
    EXPECT_EQ(view.Count(GetDlgItem(dialog, IDC_FILE1), Change::SelectAll), 1);
}

TEST_F(WindowModelTest, LabelMnemonicsMoveTheFocusToTheNextTabStop)
{
    const std::pair<char, int> rows[] = {{'1', IDC_FILE1},   {'2', IDC_FILE2},   {'3', IDC_FILE3},
                                         {'d', IDC_DELAY2},  {'V', IDC_VOLUME1}, {'b', IDC_BALANCE1},
                                         {'R', IDC_RATE1}};
    for (const auto &[key, id] : rows) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(HandleDialogKey(dialog, DialogKey::Character, false, true, key));
        EXPECT_EQ(FocusId(), id);
    }
    // Label mnemonics move the focus without sending any WM_COMMAND.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(WindowModelTest, ButtonMnemonicsPressTheirButtonWhileItIsEnabled)
{
    SetFocus(GetDlgItem(dialog, IDC_FILE1));
    HandleDialogKey(dialog, DialogKey::Character, false, true, 'p');
    HandleDialogKey(dialog, DialogKey::Character, false, true, 's');
    EXPECT_EQ(Commands(), std::vector<WORD>{IDC_PLAY}) << "Stop is disabled";
    EXPECT_EQ(FocusId(), IDC_PLAY) << "the mnemonic clicks the button as the mouse does, focus first";

    // 'L' and 'l' both click the check box, toggling it each time, so case makes no difference
    // here.
    HandleDialogKey(dialog, DialogKey::Character, false, true, 'L');
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOOP), (UINT)BST_CHECKED);
    HandleDialogKey(dialog, DialogKey::Character, false, true, 'l');
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LOOP), 0u);

    received.clear();
    SetFocus(GetDlgItem(dialog, IDC_FILE1));
    // Without Alt, a letter on a focused edit is left to the edit and HandleDialogKey returns
    // FALSE. On a scroll bar the bare letter still acts as a mnemonic.
    EXPECT_FALSE(HandleDialogKey(dialog, DialogKey::Character, false, false, 'p')) << "an edit takes the letter";
    SetFocus(GetDlgItem(dialog, IDC_VOLUME1));
    EXPECT_TRUE(HandleDialogKey(dialog, DialogKey::Character, false, false, 'p')) << "a bar does not";
    EXPECT_EQ(Commands(), std::vector<WORD>{IDC_PLAY});
}

TEST_F(WindowModelTest, EscEnterAndAltF4)
{
    SetFocus(GetDlgItem(dialog, IDC_FILE2));
    // Enter on an edit sends IDOK.
    HandleDialogKey(dialog, DialogKey::Enter, false, false, 0);
    EXPECT_EQ(Commands(), std::vector<WORD>{IDOK});
    received.clear();
    SetFocus(GetDlgItem(dialog, IDC_BROWSE2));
    HandleDialogKey(dialog, DialogKey::Enter, false, false, 0);
    EXPECT_EQ(Commands(), std::vector<WORD>{IDC_BROWSE2}) << "Enter presses a focused push button";

    received.clear();
    // Alt+F4 only sends WM_CLOSE. RecordingProc returns FALSE for it, and the IDCANCEL that
    // follows arrives only once posted messages are dispatched, after which the dialog is marked
    // ended.
    HandleDialogKey(dialog, DialogKey::F4, false, true, 0);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, (UINT)WM_CLOSE);
    DispatchPosted();
    EXPECT_EQ(Commands(), std::vector<WORD>{IDCANCEL}) << "WM_CLOSE left to the default handling";
    EXPECT_TRUE(dialog->ended);
}

TEST_F(WindowModelTest, DisabledControlsTakeNoInput)
{
    HWND stop = GetDlgItem(dialog, IDC_STOP);
    // A click on a disabled control sends nothing, and SetFocus on it is refused with null.
    ClickControl(stop);
    EXPECT_EQ(SetFocus(stop), nullptr);
    EXPECT_NE(FocusId(), IDC_STOP);
    EXPECT_TRUE(Commands().empty());

    HWND play = GetDlgItem(dialog, IDC_PLAY);
    SetFocus(play);
    // EnableWindow returns the prior disabled state: FALSE when the window had been enabled,
    // nonzero when it was already disabled.
    EXPECT_EQ(EnableWindow(play, FALSE), FALSE) << "it was enabled";
    // Disabling the focused Play moves the focus on to the next tab stop, IDC_LOOP.
    EXPECT_EQ(FocusId(), IDC_LOOP) << "the focus moves on from a control that is disabled";
    EXPECT_NE(EnableWindow(play, FALSE), FALSE) << "it was disabled";

    // With the dialog itself disabled, clicks, scrolls and keys for any of its controls are all
    // dropped.
    EnableWindow(dialog, FALSE);
    ClickControl(GetDlgItem(dialog, IDC_LOOP));
    ScrollRequest(GetDlgItem(dialog, IDC_VOLUME1), SB_LINELEFT, 0);
    EXPECT_FALSE(HandleDialogKey(dialog, DialogKey::Escape, false, false, 0));
    EXPECT_TRUE(received.empty()) << "a disabled dialog takes no input";
}

TEST_F(WindowModelTest, ScrollRequestsCarryCodePositionAndBar)
{
    HWND volume = GetDlgItem(dialog, IDC_VOLUME2);
    HWND spinner = GetDlgItem(dialog, IDC_RATESPIN1);
    // The position -8 travels as 16 bits in wParam's high word, 0xFFF8, and lParam carries the
    // bar's handle. The volume bar gives WM_HSCROLL, the spinner WM_VSCROLL.
    ScrollRequest(volume, SB_THUMBTRACK, -8);
    ScrollRequest(spinner, SB_LINEUP, 0);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].message, (UINT)WM_HSCROLL);
    EXPECT_EQ(received[0].wParam, MAKEWPARAM(SB_THUMBTRACK, 0xFFF8));
    EXPECT_EQ(received[0].lParam, (LPARAM)volume);
    EXPECT_EQ(received[1].message, (UINT)WM_VSCROLL);
    EXPECT_EQ(received[1].lParam, (LPARAM)spinner);
}

TEST_F(WindowModelTest, ScrollRangeAndPositionStayInside)
{
    HWND bar = GetDlgItem(dialog, IDC_BALANCE1);
    EXPECT_EQ(bar->scrollMin, 0);
    EXPECT_EQ(bar->scrollMax, 0) << "a scroll bar control's range starts empty";
    SetScrollRange(bar, SB_CTL, -10, 10, FALSE);
    // SetScrollPos returns the previous position and clamps into the range, so 99 becomes 10.
    // Narrowing the range to -8..0 then pulls 10 down to 0.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 7, TRUE), 0);
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 99, TRUE), 7);
    EXPECT_EQ(bar->scrollPos, 10);
    SetScrollRange(bar, SB_CTL, -8, 0, FALSE);
    EXPECT_EQ(bar->scrollPos, 0);
    // An edit has no SB_CTL range, so the call fails.
    EXPECT_FALSE(SetScrollRange(GetDlgItem(dialog, IDC_FILE1), SB_CTL, 0, 5, FALSE));
}

TEST_F(WindowModelTest, WindowTextFollowsTheBufferCount)
{
    HWND field = GetDlgItem(dialog, IDC_FILE1);
    SetWindowTextA(field, "abcdef");
    char text[8];
    for (int count : {0, 1, 4, 7, 8}) {
        SCOPED_TRACE(count);
        std::memset(text, '#', sizeof text);
        int copied = GetWindowTextA(field, text, count);
        // For a count of n bytes, at most n - 1 characters are copied and a NUL added; a count of
        // 0 copies nothing. A count of 4 gives "abc" and returns 3, and 8 gives all 6.
        int expected = count == 0 ? 0 : std::min(6, count - 1);
        EXPECT_EQ(copied, expected);
        if (count > 0) {
            EXPECT_EQ(std::string(text, expected + 1), std::string("abcdef", expected) + '\0');
        }
        // The fill is checked from index max(count, expected + 1) on. A count of 4 checks indexes
        // 4 to 7.
        for (int i = std::max(count, expected + 1); i < (int)sizeof text; i++)
            EXPECT_EQ(text[i], '#') << "nothing written past the count";
    }
    EXPECT_TRUE(SetDlgItemTextA(dialog, IDC_RATE2, "42"));
    EXPECT_EQ(GetDlgItem(dialog, IDC_RATE2)->text, "42");
    // An unknown id gives null, and a null window reads as empty text.
    EXPECT_EQ(GetDlgItem(dialog, 999), nullptr);
    EXPECT_EQ(GetWindowTextA(nullptr, text, sizeof text), 0);
}

TEST_F(WindowModelTest, PostedMessagesArriveInOrderFromAnyThread)
{
    // The other thread's 100 posts are all made and joined before the test thread posts its own,
    // so the queue must keep posting order across threads.
    std::thread poster([this] {
        for (int i = 0; i < 100; i++)
            PostMessageA(dialog, WM_APP + 1, i, 0);
    });
    poster.join();
    PostMessageA(dialog, WM_APP + 2, 0, 0);
    DispatchPosted();
    ASSERT_EQ(received.size(), 101u);
    for (int i = 0; i < 100; i++)
        EXPECT_EQ(received[i].wParam, (WPARAM)i);
    EXPECT_EQ(received[100].message, (UINT)WM_APP + 2);
}

TEST_F(WindowModelTest, MessagesForAGoneWindowAreDropped)
{
    HWND gone = dialog;
    PostMessageA(gone, WM_APP + 1, 0, 0);
    DestroyDialog(gone);
    // Set to null so that TearDown does not destroy the dialog a second time.
    dialog = nullptr;
    DispatchPosted();
    EXPECT_TRUE(received.empty());
}

TEST(DialogBox, MissingTemplateGivesMinusOne)
{
    TestView view;
    SetView(&view);
    EXPECT_EQ(DialogBoxParamA(ProgramModule(), "NOSUCH", nullptr, RecordingProc, 0), -1);
    EXPECT_EQ(DialogBoxParamA(nullptr, "SOLVANE", nullptr, RecordingProc, 0), -1);
}

TEST(DialogBox, RunsItsLoopUntilEndDialog)
{
    TestView view;
    SetView(&view);
    // The queued input runs while the dialog is shown and sends Escape to it, which ends the loop.
    view.inputs.push_back([&view] { HandleDialogKey(view.lastShown, DialogKey::Escape, false, false, 0); });
    // The lowercase name still finds the template, so template names match without regard to case.
    INT_PTR result = DialogBoxParamA(ProgramModule(), "solvane", nullptr, RecordingProc, 0);
    EXPECT_EQ(LOWORD(result), IDCANCEL);
    EXPECT_EQ(view.shown, 1);
}

} // namespace
