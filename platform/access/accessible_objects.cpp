#include "access/accessible_objects.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "access/control_names.h"
#include "user/dialog_manager.h"
#include "win32/user.h"

namespace {

ViewInput *input;
View *view;

} // namespace

void SetAccessTargets(ViewInput *viewInput, View *owner)
{
    input = viewInput;
    view = owner;
}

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

G_BEGIN_DECLS
GType solvane_accessible_get_type();
GType solvane_window_accessible_get_type();
GType solvane_button_accessible_get_type();
GType solvane_edit_accessible_get_type();
GType solvane_bar_accessible_get_type();
GType solvane_spin_accessible_get_type();
G_END_DECLS

namespace {

SolvaneAccessible *Self(gpointer object)
{
    return reinterpret_cast<SolvaneAccessible *>(object);
}

// The window while it lives: a closed one's object may still be held by a
// screen reader.
HWND Live(gpointer object)
{
    HWND window = Self(object)->window;
    return window != nullptr && IsLiveWindow(window) ? window : nullptr;
}

SolvaneAccessible *DialogObject(gpointer object)
{
    AtkObject *parent = ATK_OBJECT(object)->accessible_parent;
    return Live(object) != nullptr && Live(object)->IsControl() && parent != nullptr ? Self(parent) : Self(object);
}

// Input arrives as the user's: what was posted before it goes first.
template <class Deliver>
void AsInput(Deliver deliver)
{
    input->InputArriving();
    deliver(*input);
}

// A click, a toggle or a step happens after the screen reader's call has
// been answered, as a click's would: it may open a box, whose loop must not
// hold the call.
void Later(AtkObject *object, void (*act)(AtkObject *object))
{
    struct Pending {
        AtkObject *object;
        void (*act)(AtkObject *);
    };
    auto *pending = new Pending{ATK_OBJECT(g_object_ref(object)), act};
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto *p = static_cast<Pending *>(data);
            p->act(p->object);
            return G_SOURCE_REMOVE;
        },
        pending,
        [](gpointer data) {
            auto *p = static_cast<Pending *>(data);
            g_object_unref(p->object);
            delete p;
        });
}

// --- every object ---------------------------------------------------------

const gchar *GetName(AtkObject *object)
{
    SolvaneAccessible *self = Self(object);
    if (self->windowless)
        return object->name;
    HWND window = Live(object);
    g_free(self->name);
    self->name = g_strdup(window == nullptr ? "" : window->IsControl() ? ControlName(window).c_str()
                                                                        : WithoutMarks(window->text).c_str());
    return self->name;
}

gint GetChildCount(AtkObject *object)
{
    return (gint)Self(object)->children->len;
}

AtkObject *RefChild(AtkObject *object, gint index)
{
    GPtrArray *children = Self(object)->children;
    if (index < 0 || (guint)index >= children->len)
        return nullptr;
    return ATK_OBJECT(g_object_ref(g_ptr_array_index(children, index)));
}

gint IndexInParent(AtkObject *object)
{
    AtkObject *parent = object->accessible_parent;
    guint index;
    if (parent != nullptr && g_ptr_array_find(Self(parent)->children, object, &index))
        return (gint)index;
    return -1;
}

void AddStates(AtkStateSet *set, std::initializer_list<AtkStateType> states)
{
    for (AtkStateType state : states)
        atk_state_set_add_state(set, state);
}

AtkStateSet *RefStateSet(AtkObject *object)
{
    AtkStateSet *set = atk_state_set_new();
    SolvaneAccessible *self = Self(object);
    HWND window = Live(object);
    if (self->windowless) {
        // The program, or a part of an open box: its button has the focus.
        AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_VISIBLE, ATK_STATE_SHOWING});
        if (self->active)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        AtkObject *parent = object->accessible_parent;
        if (object->role == ATK_ROLE_PUSH_BUTTON) {
            atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
            if (parent != nullptr && Self(parent)->active)
                atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        }
        return set;
    }
    if (window == nullptr) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    SolvaneAccessible *dialog = DialogObject(object);
    HWND dialogWindow = DialogOf(window);
    if (window->enabled && dialogWindow->enabled)
        AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
    if (window->visible)
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    if (window->visible && dialog->shown)
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    if (!window->IsControl()) {
        if (dialog->active)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        return set;
    }
    if (IsFocusable(window))
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    if (dialogWindow->focus == window && dialog->active)
        atk_state_set_add_state(set, ATK_STATE_FOCUSED);
    switch (window->kind) {
    case WindowKind::CheckBox:
        atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
        if (window->checked)
            atk_state_set_add_state(set, ATK_STATE_CHECKED);
        break;
    case WindowKind::Edit:
        AddStates(set, {ATK_STATE_EDITABLE, ATK_STATE_SINGLE_LINE, ATK_STATE_SELECTABLE_TEXT});
        break;
    case WindowKind::ScrollBar:
        atk_state_set_add_state(set, window->IsHorizontalScrollBar() ? ATK_STATE_HORIZONTAL : ATK_STATE_VERTICAL);
        break;
    case WindowKind::PushButton:
    case WindowKind::Static:
    case WindowKind::Dialog:
        break;
    }
    return set;
}

// --- where each window is drawn, and the focus put on it -------------------

void Extents(AtkComponent *component, gint *x, gint *y, gint *width, gint *height, AtkCoordType coordinates)
{
    HWND window = Live(component);
    RECT r = window != nullptr ? view->ScreenRect(window) : RECT{0, 0, 0, 0};
    *x = r.left;
    *y = r.top;
    *width = r.right - r.left;
    *height = r.bottom - r.top;
    if (coordinates != ATK_XY_SCREEN && window != nullptr && window->IsControl()) {
        // Within the dialog's window (its parent here too).
        RECT dialog = view->ScreenRect(DialogOf(window));
        *x -= dialog.left;
        *y -= dialog.top;
    }
}

gboolean GrabFocus(AtkComponent *component)
{
    HWND window = Live(component);
    if (window == nullptr || !window->IsControl() || !IsFocusable(window))
        return FALSE;
    AsInput([window](ViewInput &in) { in.Focused(window); });
    return TRUE;
}

AtkLayer Layer(AtkComponent *component)
{
    HWND window = Live(component);
    return window != nullptr && !window->IsControl() ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void InitComponent(AtkComponentIface *iface)
{
    iface->get_extents = Extents;
    iface->grab_focus = GrabFocus;
    iface->get_layer = Layer;
}

// --- the window interface: dialogs and boxes, whose activation is reported

void InitWindow(AtkWindowIface *)
{
}

// --- actions --------------------------------------------------------------

void Click(AtkObject *object)
{
    if (Self(object)->windowless)
        view->CloseMessageBox();
    else if (HWND window = Live(object))
        AsInput([window](ViewInput &in) { in.Clicked(window); });
}

gboolean ButtonDoAction(AtkAction *action, gint index)
{
    if (index != 0)
        return FALSE;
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
    return window != nullptr && window->kind == WindowKind::CheckBox ? "toggle" : "click";
}

// The Alt key that clicks it, as "<Alt>p".
const gchar *ButtonKeyBinding(AtkAction *action, gint index)
{
    static std::string binding;
    HWND window = Live(action);
    int key = window != nullptr && index == 0 ? MnemonicOf(window->text) : 0;
    if (key == 0)
        return nullptr;
    binding = std::string("<Alt>") + (char)std::tolower(key);
    return binding.c_str();
}

void InitButtonAction(AtkActionIface *iface)
{
    iface->do_action = ButtonDoAction;
    iface->get_n_actions = OneAction;
    iface->get_name = ButtonActionName;
    iface->get_keybinding = ButtonKeyBinding;
}

// A spinner steps the rate when its arrow is released, as a click does.
void Step(AtkObject *object, UINT arrow)
{
    if (HWND bar = Live(object)) {
        AsInput([bar, arrow](ViewInput &in) {
            in.ScrollRequested(bar, arrow, 0);
            in.ScrollRequested(bar, SB_ENDSCROLL, 0);
        });
    }
}

gboolean SpinDoAction(AtkAction *action, gint index)
{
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

void InitSpinAction(AtkActionIface *iface)
{
    iface->do_action = SpinDoAction;
    iface->get_n_actions = TwoActions;
    iface->get_name = SpinActionName;
}

// --- an edit's text, in characters ------------------------------------------

const std::string &TextOf(gpointer object)
{
    static const std::string none;
    HWND window = Live(object);
    return window != nullptr ? window->text : none;
}

gint CharacterCount(AtkText *text)
{
    return (gint)g_utf8_strlen(TextOf(text).c_str(), -1);
}

gchar *GetText(AtkText *text, gint start, gint end)
{
    gint count = CharacterCount(text);
    if (end < 0 || end > count)
        end = count;
    start = CLAMP(start, 0, end);
    return g_utf8_substring(TextOf(text).c_str(), start, end);
}

gunichar CharacterAt(AtkText *text, gint offset)
{
    if (offset < 0 || offset >= CharacterCount(text))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(TextOf(text).c_str(), offset));
}

// A field holds one line: a word is a run of characters between spaces.
gchar *StringAt(AtkText *text, gint offset, AtkTextGranularity granularity, gint *start, gint *end)
{
    gint count = CharacterCount(text);
    offset = CLAMP(offset, 0, count);
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR:
        *start = offset;
        *end = offset < count ? offset + 1 : count;
        break;
    case ATK_TEXT_GRANULARITY_WORD: {
        auto space = [text](gint at) { return g_unichar_isspace(CharacterAt(text, at)); };
        *start = offset;
        while (*start > 0 && !space(*start - 1))
            (*start)--;
        *end = offset;
        while (*end < count && !space(*end))
            (*end)++;
        while (*end < count && space(*end))
            (*end)++;
        break;
    }
    default:
        *start = 0;
        *end = count;
        break;
    }
    return GetText(text, *start, *end);
}

gchar *TextAtOffset(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end)
{
    AtkTextGranularity granularity = boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                                     : boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END
                                         ? ATK_TEXT_GRANULARITY_WORD
                                         : ATK_TEXT_GRANULARITY_LINE;
    return StringAt(text, offset, granularity, start, end);
}

gint CaretOffset(AtkText *text)
{
    HWND window = Live(text);
    return window != nullptr ? window->caret : 0;
}

gint SelectionCount(AtkText *text)
{
    HWND window = Live(text);
    return window != nullptr && window->caret != window->anchor ? 1 : 0;
}

gchar *GetSelection(AtkText *text, gint index, gint *start, gint *end)
{
    HWND window = Live(text);
    if (window == nullptr || index != 0 || window->caret == window->anchor) {
        *start = *end = 0;
        return nullptr;
    }
    *start = std::min(window->caret, window->anchor);
    *end = std::max(window->caret, window->anchor);
    return GetText(text, *start, *end);
}

gboolean Select(AtkText *text, gint caret, gint anchor)
{
    HWND window = Live(text);
    if (window == nullptr)
        return FALSE;
    gint count = CharacterCount(text);
    caret = CLAMP(caret, 0, count);
    anchor = CLAMP(anchor, 0, count);
    AsInput([window, caret, anchor](ViewInput &in) { in.CaretMoved(window, caret, anchor); });
    return TRUE;
}

gboolean SetCaret(AtkText *text, gint offset)
{
    return Select(text, offset, offset);
}

gboolean SetSelection(AtkText *text, gint index, gint start, gint end)
{
    return index == 0 && Select(text, end, start);
}

gboolean AddSelection(AtkText *text, gint start, gint end)
{
    return SelectionCount(text) == 0 && Select(text, end, start);
}

gboolean RemoveSelection(AtkText *text, gint index)
{
    return index == 0 && SelectionCount(text) == 1 && Select(text, CaretOffset(text), CaretOffset(text));
}

void InitText(AtkTextIface *iface)
{
    iface->get_text = GetText;
    iface->get_character_count = CharacterCount;
    iface->get_character_at_offset = CharacterAt;
    iface->get_string_at_offset = StringAt;
    iface->get_text_at_offset = TextAtOffset;
    iface->get_caret_offset = CaretOffset;
    iface->set_caret_offset = SetCaret;
    iface->get_n_selections = SelectionCount;
    iface->get_selection = GetSelection;
    iface->set_selection = SetSelection;
    iface->add_selection = AddSelection;
    iface->remove_selection = RemoveSelection;
}

// Text set by a screen reader arrives as typed, the caret after it.
void Edit(gpointer object, const std::string &text, gint caret)
{
    HWND window = Live(object);
    if (window == nullptr || !window->enabled)
        return;
    AsInput([window, &text, caret](ViewInput &in) {
        in.TextEdited(window, text.c_str());
        in.CaretMoved(window, caret, caret);
    });
}

void SetTextContents(AtkEditableText *text, const gchar *contents)
{
    Edit(text, contents, (gint)g_utf8_strlen(contents, -1));
}

void InsertText(AtkEditableText *text, const gchar *string, gint length, gint *position)
{
    gint count = CharacterCount(ATK_TEXT(text));
    gint at = CLAMP(*position, 0, count);
    std::string before = TextOf(text);
    size_t byte = g_utf8_offset_to_pointer(before.c_str(), at) - before.c_str();
    std::string added = length < 0 ? std::string(string) : std::string(string, (size_t)length);
    if (!g_utf8_validate(added.c_str(), -1, nullptr))
        return;
    *position = at + (gint)g_utf8_strlen(added.c_str(), -1);
    Edit(text, before.substr(0, byte) + added + before.substr(byte), *position);
}

void DeleteText(AtkEditableText *text, gint start, gint end)
{
    gint count = CharacterCount(ATK_TEXT(text));
    if (end < 0 || end > count)
        end = count;
    start = CLAMP(start, 0, end);
    const char *all = TextOf(text).c_str();
    size_t from = g_utf8_offset_to_pointer(all, start) - all, to = g_utf8_offset_to_pointer(all, end) - all;
    std::string after = TextOf(text);
    Edit(text, after.erase(from, to - from), start);
}

void InitEditableText(AtkEditableTextIface *iface)
{
    iface->set_text_contents = SetTextContents;
    iface->insert_text = InsertText;
    iface->delete_text = DeleteText;
}

// --- a bar's value: its position, moved as the keys move it -----------------

void ValueAndText(AtkValue *value, gdouble *current, gchar **text)
{
    HWND bar = Live(value);
    *current = bar != nullptr ? bar->scrollPos : 0;
    if (text != nullptr)
        *text = nullptr;
}

AtkRange *Range(AtkValue *value)
{
    HWND bar = Live(value);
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
    int position = (int)std::lround(CLAMP(wanted, (gdouble)bar->scrollMin, (gdouble)bar->scrollMax));
    AsInput([bar, position](ViewInput &in) {
        in.ScrollRequested(bar, SB_THUMBPOSITION, position);
        in.ScrollRequested(bar, SB_ENDSCROLL, 0);
    });
}

void InitValue(AtkValueIface *iface)
{
    iface->get_value_and_text = ValueAndText;
    iface->get_range = Range;
    iface->get_increment = Increment;
    iface->set_value = SetValue;
}

} // namespace

// --- the types --------------------------------------------------------------

// Every object has a place on the screen (nothing for the program and a
// box's parts, which the drawing view does not place in the model).
G_DEFINE_TYPE_WITH_CODE(SolvaneAccessible, solvane_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent))

static void solvane_accessible_init(SolvaneAccessible *self)
{
    self->children = g_ptr_array_new_with_free_func(g_object_unref);
}

static void solvane_accessible_finalize(GObject *object)
{
    SolvaneAccessible *self = Self(object);
    g_ptr_array_unref(self->children);
    g_free(self->name);
    G_OBJECT_CLASS(solvane_accessible_parent_class)->finalize(object);
}

static void solvane_accessible_class_init(SolvaneAccessibleClass *klass)
{
    AtkObjectClass *object = ATK_OBJECT_CLASS(klass);
    object->get_name = GetName;
    object->get_n_children = GetChildCount;
    object->ref_child = RefChild;
    object->get_index_in_parent = IndexInParent;
    object->ref_state_set = RefStateSet;
    G_OBJECT_CLASS(klass)->finalize = solvane_accessible_finalize;
}

// The kinds that add an interface to what every object does.
#define SUBTYPE(Name, name, INTERFACE, init)                                                                 \
    typedef SolvaneAccessible Name;                                                                          \
    typedef SolvaneAccessibleClass Name##Class;                                                              \
    G_DEFINE_TYPE_WITH_CODE(Name, name, solvane_accessible_get_type(), G_IMPLEMENT_INTERFACE(INTERFACE, init)) \
    static void name##_init(Name *) {}                                                                       \
    static void name##_class_init(Name##Class *) {}

SUBTYPE(SolvaneWindowAccessible, solvane_window_accessible, ATK_TYPE_WINDOW, InitWindow)
SUBTYPE(SolvaneButtonAccessible, solvane_button_accessible, ATK_TYPE_ACTION, InitButtonAction)
SUBTYPE(SolvaneBarAccessible, solvane_bar_accessible, ATK_TYPE_VALUE, InitValue)
SUBTYPE(SolvaneSpinAccessible, solvane_spin_accessible, ATK_TYPE_ACTION, InitSpinAction)

// An edit's text is read and written.
typedef SolvaneAccessible SolvaneEditAccessible;
typedef SolvaneAccessibleClass SolvaneEditAccessibleClass;
G_DEFINE_TYPE_WITH_CODE(SolvaneEditAccessible, solvane_edit_accessible, solvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, InitText)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, InitEditableText))
static void solvane_edit_accessible_init(SolvaneEditAccessible *) {}
static void solvane_edit_accessible_class_init(SolvaneEditAccessibleClass *) {}

// --- making them ------------------------------------------------------------

namespace {

AtkObject *Made(GType type, AtkRole role)
{
    auto *object = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(object, nullptr);
    atk_object_set_role(object, role);
    return object;
}

AtkObject *MadeWindowless(GType type, AtkRole role, const char *name)
{
    AtkObject *object = Made(type, role);
    Self(object)->windowless = TRUE;
    atk_object_set_name(object, name);
    return object;
}

// A vertical bar with no range is a pair of arrows: a spinner.
bool IsSpinner(HWND bar)
{
    return !bar->IsHorizontalScrollBar() && bar->scrollMin == bar->scrollMax;
}

} // namespace

AtkObject *NewApplicationAccessible(const char *name)
{
    return MadeWindowless(solvane_accessible_get_type(), ATK_ROLE_APPLICATION, name);
}

AtkObject *NewWindowAccessible(HWND window)
{
    AtkObject *object = nullptr;
    switch (window->kind) {
    case WindowKind::Dialog:
        object = Made(solvane_window_accessible_get_type(), ATK_ROLE_DIALOG);
        break;
    case WindowKind::PushButton:
        object = Made(solvane_button_accessible_get_type(), ATK_ROLE_PUSH_BUTTON);
        break;
    case WindowKind::CheckBox:
        object = Made(solvane_button_accessible_get_type(), ATK_ROLE_CHECK_BOX);
        break;
    case WindowKind::Static:
        object = Made(solvane_accessible_get_type(), ATK_ROLE_LABEL);
        break;
    case WindowKind::Edit:
        object = Made(solvane_edit_accessible_get_type(), ATK_ROLE_ENTRY);
        break;
    case WindowKind::ScrollBar:
        object = IsSpinner(window) ? Made(solvane_spin_accessible_get_type(), ATK_ROLE_SPIN_BUTTON)
                                   : Made(solvane_bar_accessible_get_type(), ATK_ROLE_SLIDER);
        break;
    }
    Self(object)->window = window;
    return object;
}

AtkObject *NewMessageBoxAccessible(const char *text, const char *caption)
{
    AtkObject *box = MadeWindowless(solvane_window_accessible_get_type(), ATK_ROLE_ALERT, caption);
    AtkObject *message = MadeWindowless(solvane_accessible_get_type(), ATK_ROLE_LABEL, text);
    AtkObject *button = MadeWindowless(solvane_button_accessible_get_type(), ATK_ROLE_PUSH_BUTTON, "OK");
    AddChild(box, message);
    AddChild(box, button);
    g_object_unref(message);
    g_object_unref(button);
    atk_object_add_relationship(message, ATK_RELATION_LABEL_FOR, box);
    atk_object_add_relationship(box, ATK_RELATION_LABELLED_BY, message);
    return box;
}

HWND WindowOfAccessible(AtkObject *object)
{
    return Live(object);
}

int ChildCount(AtkObject *object)
{
    return (int)Self(object)->children->len;
}

AtkObject *ChildAt(AtkObject *object, int index)
{
    return ATK_OBJECT(g_ptr_array_index(Self(object)->children, index));
}

void AddChild(AtkObject *parent, AtkObject *child)
{
    g_ptr_array_add(Self(parent)->children, g_object_ref(child));
    atk_object_set_parent(child, parent);
    g_signal_emit_by_name(parent, "children-changed::add", Self(parent)->children->len - 1, child);
}

void RemoveChild(AtkObject *parent, AtkObject *child)
{
    guint index;
    if (!g_ptr_array_find(Self(parent)->children, child, &index))
        return;
    g_object_ref(child);
    g_ptr_array_remove_index(Self(parent)->children, index);
    g_signal_emit_by_name(parent, "children-changed::remove", index, child);
    g_object_unref(child);
}

void SetShown(AtkObject *window, bool shown)
{
    Self(window)->shown = shown;
    atk_object_notify_state_change(window, ATK_STATE_SHOWING, shown);
}

void SetActive(AtkObject *window, bool active)
{
    if (Self(window)->active == (gboolean)active)
        return;
    Self(window)->active = active;
    atk_object_notify_state_change(window, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(window, active ? "activate" : "deactivate");
}

void Forget(AtkObject *object)
{
    Self(object)->window = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}
