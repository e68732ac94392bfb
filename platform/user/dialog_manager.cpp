/*
 * Builds dialogs from resource templates into window objects the view draws, and turns the view's
 * input into the Win32 messages a dialog procedure expects. Creation reads the template, converts
 * dialog units to pixels, registers the dialog and each control as live, sends WM_INITDIALOG and
 * only then hands the dialog to the view; DestroyDialog undoes these steps. Input arrives through
 * the ViewInput singleton, whose handlers first check that the window is still live, then update
 * its state, tell the view what changed and deliver WM_COMMAND, WM_CLOSE or scroll messages.
 */
#include "user/dialog_manager.h"

#include <algorithm>
#include <cctype>

#include "base/codepage.h"
#include "user/current_view.h"
#include "user/dialog_template.h"
#include "user/key_state.h"
#include "user/message_loop.h"
#include "user/resources.h"
#include "user/window.h"

namespace {

// The most recently created dialog, until that dialog is destroyed.
HWND activeDialog;

// Rounds half away from zero in a 64-bit product: 7*3/2 = 10.5 gives 11, and -7*3/2 gives -11.
int MulDivRound(int value, int numerator, int denominator)
{
    long long product = (long long)value * numerator;
    return (int)((product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator);
}

// A horizontal dialog unit is a quarter of baseX and a vertical one an eighth of baseY: with baseX
// 8, x 10 gives 20 pixels. Right and bottom are left or top plus the rounded size.
RECT DialogUnitsToPixels(const HWND__ &dialog, short x, short y, short cx, short cy)
{
    int left = MulDivRound(x, dialog.baseX, 4), top = MulDivRound(y, dialog.baseY, 8);
    return {left, top, left + MulDivRound(cx, dialog.baseX, 4), top + MulDivRound(cy, dialog.baseY, 8)};
}

// Only the two check box styles make a check box; every other button style is drawn as a push
// button.
WindowKind KindOf(const ItemTemplate &item)
{
    switch (item.windowClass) {
    case ControlClass::Button: {
        DWORD type = item.style & BS_TYPEMASK;
        return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ? WindowKind::CheckBox : WindowKind::PushButton;
    }
    case ControlClass::Edit:
        return WindowKind::Edit;
    case ControlClass::ScrollBar:
        return WindowKind::ScrollBar;
    case ControlClass::Static:
        break;
    }
    return WindowKind::Static;
}

// Text with no conversion to the ANSI code page becomes empty.
std::string ToAnsi(const std::u16string &text)
{
    return Utf16ToAnsi(text).value_or(std::string());
}

// Sent to the parent with the control's id and the code in wParam and the control in lParam, as
// Win32 sends WM_COMMAND.
void SendCommand(HWND control, WORD notification)
{
    HWND dialog = control->parent;
    DeliverMessage(dialog, WM_COMMAND, MAKEWPARAM(control->id, notification), (LPARAM)control);
}

// Moves the focus as keyboard navigation does: an edit field entered this
// way has its whole text selected.
void FocusByKeyboard(HWND control)
{
    SetFocus(control);
    // The edit's text is selected only if SetFocus really moved the focus there.
    if (control->kind == WindowKind::Edit && control->parent->focus == control)
        CurrentView().Changed(control, Change::SelectAll);
}

// What the dialog does with a message its procedure returned FALSE for.
void DialogDefault(HWND dialog, UINT message)
{
    // The close box, the system menu's Close and Alt+F4 become Cancel.
    if (message == WM_CLOSE)
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

// A dialog's window procedure: its dialog procedure first, then the default
// handling.
LRESULT DialogWindowProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Default handling runs only when the procedure returned zero and did not destroy the dialog.
    INT_PTR handled = dialog->proc(dialog, message, wParam, lParam);
    if (!handled && IsLiveWindow(dialog))
        DialogDefault(dialog, message);
    return handled;
}

} // namespace

// Visits each child once, starting after from (before it when backwards) and wrapping, from itself
// last. A null or unknown from starts at the first child, or the last backwards: with 3 children,
// start 2 forward gives index 0. Null when nothing is focusable.
HWND NextTabStop(HWND dialog, HWND from, bool backwards)
{
    auto &children = dialog->children;
    int count = (int)children.size();
    int start = -1;
    for (int i = 0; i < count; i++) {
        if (children[i].get() == from)
            start = i;
    }
    if (start < 0)
        start = backwards ? 0 : count - 1;
    for (int step = 1; step <= count; step++) {
        // The double modulo keeps the index non-negative, since % of a negative number is negative
        // in C++.
        int i = ((start + (backwards ? -step : step)) % count + count) % count;
        if (IsFocusable(children[i].get()))
            return children[i].get();
    }
    return nullptr;
}

namespace {

// Matches only ASCII characters, upper-cased like MnemonicOf's result. The first visible matching
// child ends the search, and true is returned even when nothing acted, as for a disabled button or
// a label with no tab stop after it.
bool HandleMnemonic(HWND dialog, char32_t character)
{
    if (character > 0x7F)
        return false;
    int key = std::toupper((int)character);
    auto &children = dialog->children;
    for (size_t i = 0; i < children.size(); i++) {
        HWND control = children[i].get();
        if (!control->visible || MnemonicOf(control->text) != key)
            continue;
        if (control->kind == WindowKind::Static) {
            // A label hands its mnemonic to the first tab stop after it.
            for (size_t j = i + 1; j < children.size(); j++) {
                if (IsFocusable(children[j].get())) {
                    FocusByKeyboard(children[j].get());
                    break;
                }
            }
            return true;
        }
        // A button's mnemonic clicks it as the mouse does: the focus goes to
        // it first.
        if (control->enabled && (control->kind == WindowKind::PushButton || control->kind == WindowKind::CheckBox)) {
            SetFocus(control);
            ClickControl(control);
        }
        return true;
    }
    return false;
}

} // namespace

// "&&" is a literal ampersand and is skipped; a trailing or missing '&' gives 0. "Save && &Quit"
// gives 'Q'.
int MnemonicOf(const std::string &text)
{
    for (size_t i = 0; i + 1 < text.size(); i++) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&') {
            i++;
            continue;
        }
        return std::toupper((unsigned char)text[i + 1]);
    }
    return 0;
}

// Keyboard focus goes only to a visible, enabled control with the tab-stop style.
bool IsFocusable(HWND control)
{
    return control->IsControl() && control->IsTabStop() && control->enabled && control->visible;
}

// Null when the template is missing or unreadable, when no procedure is given, or when the
// procedure destroyed the dialog during WM_INITDIALOG.
HWND CreateDialogFromTemplate(HINSTANCE instance, const char *name, DLGPROC proc, LPARAM initParam)
{
    std::optional<DialogTemplate> form = ReadDialogTemplate(FindResourceData(instance, RT_DIALOG_TYPE, name));
    if (!form || proc == nullptr)
        return nullptr;

    // The dialog is held by this raw pointer until DestroyDialog deletes it; its controls are
    // owned by its children vector.
    HWND dialog = new HWND__;
    dialog->style = form->style;
    dialog->text = ToAnsi(form->caption);
    dialog->proc = proc;
    dialog->windowProc = DialogWindowProc;
    dialog->rect = DialogUnitsToPixels(*dialog, form->x, form->y, form->cx, form->cy);
    // The dialog is live before its controls and before WM_INITDIALOG, so the procedure's calls
    // during initialization find it.
    AddLiveWindow(dialog);
    for (const ItemTemplate &item : form->items) {
        auto control = std::make_unique<HWND__>();
        control->kind = KindOf(item);
        control->parent = dialog;
        control->id = item.id;
        control->style = item.style;
        control->text = ToAnsi(item.text);
        control->enabled = !(item.style & WS_DISABLED);
        control->visible = (item.style & WS_VISIBLE) != 0;
        control->rect = DialogUnitsToPixels(*dialog, item.x, item.y, item.cx, item.cy);
        AddLiveWindow(control.get());
        dialog->children.push_back(std::move(control));
    }

    // A nonzero answer lets the first tab stop take the focus; zero keeps whatever focus the
    // procedure set.
    if (DeliverMessage(dialog, WM_INITDIALOG, 0, initParam) && IsLiveWindow(dialog)) {
        if (HWND first = NextTabStop(dialog, nullptr, false))
            FocusByKeyboard(first);
    }
    // A dialog destroyed by its procedure is already freed here and must not be touched.
    if (!IsLiveWindow(dialog))
        return nullptr;
    // The view builds the dialog after initialization, so it sees the texts, checks and focus the
    // procedure set.
    CurrentView().Build(dialog);
    activeDialog = dialog;
    return dialog;
}

HWND ActiveDialog()
{
    return activeDialog;
}

// The view lets go first while the window is intact; removing liveness then drops later input for
// these handles, and deleting the dialog frees its controls.
void DestroyDialog(HWND dialog)
{
    if (!IsLiveWindow(dialog))
        return;
    CurrentView().Destroy(dialog);
    if (activeDialog == dialog)
        activeDialog = nullptr;
    for (auto &control : dialog->children)
        RemoveLiveWindow(control.get());
    RemoveLiveWindow(dialog);
    delete dialog;
}

// Returns whether the key was used: false for a dead or disabled dialog, Alt+Tab, F4 without Alt,
// or a plain character in an edit field.
bool HandleDialogKey(HWND dialog, DialogKey key, bool shift, bool alt, char32_t character)
{
    if (!IsLiveWindow(dialog) || !dialog->enabled)
        return false;
    HWND focus = dialog->focus;
    switch (key) {
    case DialogKey::Tab:
        if (alt)
            return false;
        if (HWND next = NextTabStop(dialog, focus, shift))
            FocusByKeyboard(next);
        return true;
    case DialogKey::Escape:
        DeliverMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return true;
    case DialogKey::Enter:
        // Enter clicks a focused push button; otherwise, a focused check box included, it sends
        // IDOK.
        if (focus != nullptr && focus->kind == WindowKind::PushButton)
            ClickControl(focus);
        else
            DeliverMessage(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
    case DialogKey::F4:
        if (!alt)
            return false;
        DeliverMessage(dialog, WM_CLOSE, 0, 0);
        return true;
    case DialogKey::Character:
        // Without Alt a letter is a mnemonic only where the focused control
        // takes no characters.
        if (!alt && focus != nullptr && focus->kind == WindowKind::Edit)
            return false;
        return HandleMnemonic(dialog, character);
    }
    return false;
}

// An auto check box toggles and tells the view before its parent gets BN_CLICKED, so the procedure
// reads the new state.
void ClickControl(HWND control)
{
    if (!IsLiveWindow(control) || !control->enabled || !control->parent->enabled)
        return;
    if (control->kind == WindowKind::CheckBox && (control->style & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
        control->checked = !control->checked;
        CurrentView().Changed(control, Change::Checked);
    }
    SendCommand(control, BN_CLICKED);
}

// The text is stored before EN_CHANGE so the procedure can read it back.
void EditChanged(HWND edit, const char *ansi)
{
    if (!IsLiveWindow(edit))
        return;
    edit->text = ansi;
    CurrentView().Changed(edit, Change::Text);
    SendCommand(edit, EN_CHANGE);
}

// Records a focus the view already moved; a repeated report for the same control does nothing.
void ControlFocused(HWND control)
{
    if (!IsLiveWindow(control) || control->parent->focus == control)
        return;
    control->parent->focus = control;
    CurrentView().Changed(control, Change::Focus);
}

// A report that changes neither caret nor anchor reaches no one.
void EditCaretMoved(HWND edit, int caret, int anchor)
{
    if (!IsLiveWindow(edit) || (edit->caret == caret && edit->anchor == anchor))
        return;
    edit->caret = caret;
    edit->anchor = anchor;
    CurrentView().Changed(edit, Change::Caret);
}

void ScrollRequest(HWND bar, UINT code, int position)
{
    if (!IsLiveWindow(bar) || !bar->enabled || !bar->parent->enabled)
        return;
    UINT message = bar->IsHorizontalScrollBar() ? WM_HSCROLL : WM_VSCROLL;
    // The position is cut to 16 bits to fit wParam's high word.
    DeliverMessage(bar->parent, message, MAKEWPARAM(code, (WORD)position), (LPARAM)bar);
}

void CloseRequest(HWND dialog)
{
    // A disabled dialog ignores close requests.
    if (IsLiveWindow(dialog) && dialog->enabled)
        DeliverMessage(dialog, WM_CLOSE, 0, 0);
}

void DialogActivated(HWND dialog, bool active)
{
    // Only a real change of activation reaches the view.
    if (!IsLiveWindow(dialog) || dialog->active == active)
        return;
    dialog->active = active;
    CurrentView().Changed(dialog, Change::Active);
}

namespace {

// Forwards each call of the view's input interface unchanged to the functions above.
class DialogManagerInput final : public ViewInput {
public:
    // Posted messages run before new input, so a posted Cancel from WM_CLOSE is handled first.
    void InputArriving() override { DispatchPosted(); }
    bool KeyPressed(HWND dialog, DialogKey key, bool shift, bool alt, char32_t character) override
    {
        return HandleDialogKey(dialog, key, shift, alt, character);
    }
    void KeyStateChanged(int virtualKey, bool down) override { SetKeyDown(virtualKey, down); }
    void Clicked(HWND control) override { ClickControl(control); }
    void TextEdited(HWND edit, const char *ansi) override { EditChanged(edit, ansi); }
    void Focused(HWND control) override { ControlFocused(control); }
    void CaretMoved(HWND edit, int caret, int anchor) override { EditCaretMoved(edit, caret, anchor); }
    void ScrollRequested(HWND bar, UINT code, int position) override { ScrollRequest(bar, code, position); }
    void CloseRequested(HWND dialog) override { CloseRequest(dialog); }
    void Activated(HWND dialog, bool active) override { DialogActivated(dialog, active); }
    void RunModalLoop(const std::function<bool()> &done) override { RunMessageLoop(done); }
};

} // namespace

// A single stateless instance, made on first use.
ViewInput &DialogInput()
{
    static DialogManagerInput input;
    return input;
}
