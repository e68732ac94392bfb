// What a screen reader does to a window beyond reading it: where it is drawn
// and the focus put on it, a button's click, a spinner's steps, a bar's value.
#include "access/accessible_parts.h"
#include "access/bar_words.h"

#include <cctype>
#include <cmath>
#include <string>

#include "user/dialog_manager.h"
#include "win32/user.h"

namespace accessible {

namespace {

// --- where each window is drawn, and the focus put on it -------------------

void Extents(AtkComponent *component, gint *x, gint *y, gint *width, gint *height, AtkCoordType coordinates)
{
    // Live gives null once the window is gone, so a dead object reports an empty rectangle at 0,0
    // rather than touching the window.
    HWND window = Live(component);
    RECT r = window != nullptr ? DrawingView().ScreenRect(window) : RECT{0, 0, 0, 0};
    *x = r.left;
    *y = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    // Only controls are shifted for window-relative coordinates; a dialog keeps its screen
    // position. For example, a control at screen (300, 220) in a dialog at (250, 200) reports (50,
    // 20).
    if (coordinates != ATK_XY_SCREEN && window != nullptr && window->IsControl()) {
        // Within the dialog's window (its parent here too).
        RECT dialog = DrawingView().ScreenRect(DialogOf(window));
        *x -= dialog.left;
        *y -= dialog.top;
    }
}

// Dead windows, dialogs and controls that IsFocusable rejects return FALSE. Otherwise the focus
// goes through AsInput, just as if the user had moved it.
gboolean GrabFocus(AtkComponent *component)
{
    HWND window = Live(component);
    if (window == nullptr || !window->IsControl() || !IsFocusable(window))
        return FALSE;
    AsInput([window](ViewInput &in) { in.Focused(window); });
    return TRUE;
}

// Only a live dialog is a window layer. Controls, dead windows and windowless objects all report
// the widget layer.
AtkLayer Layer(AtkComponent *component)
{
    HWND window = Live(component);
    return window != nullptr && !window->IsControl() ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

// --- actions --------------------------------------------------------------

void Click(AtkObject *object)
{
    // The only windowless object with the button action is the OK of a message box, so clicking it
    // closes the box that the drawing view shows.
    if (Self(object)->windowless)
        DrawingView().CloseMessageBox();
    else if (HWND window = Live(object))
        AsInput([window](ViewInput &in) { in.Clicked(window); });
}

gboolean ButtonDoAction(AtkAction *action, gint index)
{
    if (index != 0)
        return FALSE;
    // The click runs later, from an idle source on the main context, after do_action has already
    // returned TRUE to the screen reader. Later keeps the object referenced until then.
    Later(ATK_OBJECT(action), Click);
    return TRUE;
}

gint OneAction(AtkAction *)
{
    return 1;
}

const gchar *ButtonActionName(AtkAction *action, gint index)
{
    HWND window = Live(action);
    if (index != 0)
        return nullptr;
    // Check boxes are named "toggle". Every other button, and a dead window, is named "click".
    return window != nullptr && window->kind == WindowKind::CheckBox ? "toggle" : "click";
}

// The Alt key that clicks it, as "<Alt>p".
const gchar *ButtonKeyBinding(AtkAction *action, gint index)
{
    // The binding is kept in a static string, so the returned pointer stays valid only until the
    // next call.
    static std::string binding;
    HWND window = Live(action);
    // No key is given for a dead window, for an index other than 0, or when MnemonicOf returns 0.
    // In each of these cases the result is null.
    int key = window != nullptr && index == 0 ? MnemonicOf(window->text) : 0;
    if (key == 0)
        return nullptr;
    // A mnemonic 'P' becomes "<Alt>p".
    binding = std::string("<Alt>") + (char)std::tolower(key);
    return binding.c_str();
}

// A spinner steps the rate when its arrow is released, as a click does.
void Step(AtkObject *object, UINT arrow)
{
    if (HWND bar = Live(object)) {
        // The arrow is followed by SB_ENDSCROLL because the rate changes only on release.
        AsInput([bar, arrow](ViewInput &in) {
            in.ScrollRequested(bar, arrow, 0);
            in.ScrollRequested(bar, SB_ENDSCROLL, 0);
        });
    }
}

gboolean SpinDoAction(AtkAction *action, gint index)
{
    // Index 0 steps up and index 1 steps down. Any other index schedules nothing and returns
    // FALSE.
    if (index == 0)
        Later(ATK_OBJECT(action), [](AtkObject *object) { Step(object, SB_LINEUP); });
    else if (index == 1)
        Later(ATK_OBJECT(action), [](AtkObject *object) { Step(object, SB_LINEDOWN); });
    return index == 0 || index == 1;
}

gint TwoActions(AtkAction *)
{
    return 2;
}

const gchar *SpinActionName(AtkAction *, gint index)
{
    return index == 0 ? "increment" : index == 1 ? "decrement" : nullptr;
}

// --- a bar's value: its position, moved as the keys move it -----------------

BarWords barWords;

void ValueAndText(AtkValue *value, gdouble *current, gchar **text)
{
    // A dead bar reports 0 and no text. The text pointer may be null when the caller wants only
    // the number.
    HWND bar = Live(value);
    *current = bar != nullptr ? bar->scrollPos : 0;
    if (text != nullptr) {
        // When there are no words, the text is null, and the screen reader falls back on the
        // number.
        std::string words = ValueWords(bar);
        *text = words.empty() ? nullptr : g_strdup(words.c_str());
    }
}

AtkRange *Range(AtkValue *value)
{
    HWND bar = Live(value);
    // The range is the bar's own scroll range, which is read live each time.
    return bar != nullptr ? atk_range_new(bar->scrollMin, bar->scrollMax, nullptr) : nullptr;
}

gdouble Increment(AtkValue *)
{
    return 1;
}

void SetValue(AtkValue *value, gdouble wanted)
{
    HWND bar = Live(value);
    if (bar == nullptr)
        return;
    // The wanted value is clamped, then rounded. In a range of 0..10, 12.3 becomes 10, and 4.5
    // becomes 5, because lround rounds halves away from zero.
    int position = (int)std::lround(CLAMP(wanted, (gdouble)bar->scrollMin, (gdouble)bar->scrollMax));
    // The bar gets the thumb position and then the end of the scroll, as when a drag is released.
    AsInput([bar, position](ViewInput &in) {
        in.ScrollRequested(bar, SB_THUMBPOSITION, position);
        in.ScrollRequested(bar, SB_ENDSCROLL, 0);
    });
}

} // namespace

std::string ValueWords(HWND bar)
{
    // This is empty for a null bar and until SpeakBarsAs has given a function.
    return bar != nullptr && barWords != nullptr ? barWords(bar->id, bar->scrollPos) : "";
}

// Every object gets these three, through the base type.
void InitComponent(AtkComponentIface *iface)
{
    iface->get_extents = Extents;
    iface->grab_focus = GrabFocus;
    iface->get_layer = Layer;
}

void InitButtonAction(AtkActionIface *iface)
{
    iface->do_action = ButtonDoAction;
    iface->get_n_actions = OneAction;
    iface->get_name = ButtonActionName;
    iface->get_keybinding = ButtonKeyBinding;
}

// The spinner's two actions have names but no key bindings.
void InitSpinAction(AtkActionIface *iface)
{
    iface->do_action = SpinDoAction;
    iface->get_n_actions = TwoActions;
    iface->get_name = SpinActionName;
}

// Only slider bars get this interface. Spinners get the spin action instead.
void InitValue(AtkValueIface *iface)
{
    iface->get_value_and_text = ValueAndText;
    iface->get_range = Range;
    iface->get_increment = Increment;
    iface->set_value = SetValue;
}

} // namespace accessible

// The function applies to every bar from then on, because the value and the "valuetext" attribute
// both read it on each call.
void SpeakBarsAs(BarWords words)
{
    accessible::barWords = words;
}
