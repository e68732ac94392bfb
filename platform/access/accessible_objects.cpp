/*
 * Mirrors the program's windows as a tree of ATK objects. One GObject struct holds a window
 * handle, an owned array of child references, a cached name and shown, active and windowless
 * flags. Subtypes share that struct and add one interface each, chosen from the window's kind.
 * SetAccessTargets must be called before any object is asked for input or extents, because AsInput
 * and DrawingView use its pointers unchecked. Objects are made by the New functions, linked with
 * AddChild and RemoveChild, and cut from their window by Forget. From then on Live yields null,
 * and they report themselves defunct.
 */
#include "access/accessible_objects.h"

#include "access/accessible_parts.h"
#include "access/control_names.h"
#include "user/dialog_manager.h"

namespace {

// These are null until SetAccessTargets sets them.
ViewInput *input;
View *view;

} // namespace

void SetAccessTargets(ViewInput *viewInput, View *owner)
{
    input = viewInput;
    view = owner;
}

G_BEGIN_DECLS
GType solvane_accessible_get_type();
GType solvane_window_accessible_get_type();
GType solvane_button_accessible_get_type();
GType solvane_edit_accessible_get_type();
GType solvane_bar_accessible_get_type();
GType solvane_spin_accessible_get_type();
G_END_DECLS

namespace accessible {

// This cast is valid for every type here, because each subtype's instance type is a typedef of
// SolvaneAccessible.
SolvaneAccessible *Self(gpointer object)
{
    return reinterpret_cast<SolvaneAccessible *>(object);
}

// A window that is forgotten and a window that is no longer live both give null, so callers need
// only one check.
HWND Live(gpointer object)
{
    HWND window = Self(object)->window;
    return window != nullptr && IsLiveWindow(window) ? window : nullptr;
}

View &DrawingView()
{
    return *view;
}

// InputArriving is told before each delivery, so input made on behalf of a screen reader follows
// the same path as real input.
void AsInput(const std::function<void(ViewInput &)> &deliver)
{
    input->InputArriving();
    deliver(*input);
}

// The object is referenced for as long as the idle source lives. GLib runs the destroy function
// after the callback returns G_SOURCE_REMOVE, and that function drops the reference and frees the
// record.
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

} // namespace accessible

using namespace accessible;

namespace {

// A live control with a parent gets its parent's object, which is its dialog. A dialog, or a dead
// or parentless control, gets its own object.
SolvaneAccessible *DialogObject(gpointer object)
{
    AtkObject *parent = ATK_OBJECT(object)->accessible_parent;
    return Live(object) != nullptr && Live(object)->IsControl() && parent != nullptr ? Self(parent) : Self(object);
}

// --- every object ---------------------------------------------------------

const gchar *GetName(AtkObject *object)
{
    // Windowless objects keep the name they were made with. Every other name is rebuilt on each
    // call, and the previous copy is freed, so the pointer is valid only until the next GetName on
    // the same object.
    SolvaneAccessible *self = Self(object);
    if (self->windowless)
        return object->name;
    HWND window = Live(object);
    g_free(self->name);
    // A dead window is named "". A control takes ControlName, and a dialog takes its text without
    // marks.
    self->name = g_strdup(window == nullptr ? "" : window->IsControl() ? ControlName(window).c_str()
                                                                        : WithoutMarks(window->text).c_str());
    return self->name;
}

gint GetChildCount(AtkObject *object)
{
    return (gint)Self(object)->children->len;
}

// The caller receives a new reference. An index outside the array gives null.
AtkObject *RefChild(AtkObject *object, gint index)
{
    GPtrArray *children = Self(object)->children;
    if (index < 0 || (guint)index >= children->len)
        return nullptr;
    return ATK_OBJECT(g_object_ref(g_ptr_array_index(children, index)));
}

// The result is -1 when there is no parent, or when the parent does not list this object.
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
        // The OK button of a message box counts as focused whenever its box is active.
        if (object->role == ATK_ROLE_PUSH_BUTTON) {
            atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
            if (parent != nullptr && Self(parent)->active)
                atk_state_set_add_state(set, ATK_STATE_FOCUSED);
        }
        return set;
    }
    // A dead window reports nothing but defunct.
    if (window == nullptr) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    SolvaneAccessible *dialog = DialogObject(object);
    HWND dialogWindow = DialogOf(window);
    // A disabled dialog leaves every control in it unsensitive, even when the control itself is
    // enabled.
    if (window->enabled && dialogWindow->enabled)
        AddStates(set, {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE});
    if (window->visible)
        atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    // Showing needs both the window's visibility and its dialog's shown flag, which SetShown sets.
    if (window->visible && dialog->shown)
        atk_state_set_add_state(set, ATK_STATE_SHOWING);
    // Dialogs stop here, because focus states belong only to controls.
    if (!window->IsControl()) {
        if (dialog->active)
            atk_state_set_add_state(set, ATK_STATE_ACTIVE);
        return set;
    }
    if (IsFocusable(window))
        atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    // A control is focused only while its dialog is active and holds this control as its focus.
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

// A bar's value in words is also its "valuetext" attribute, which is where
// Orca looks for it (as for a web page's slider).
AtkAttributeSet *GetAttributes(AtkObject *object)
{
    // Only scroll bars whose ValueWords is not empty get the attribute. Every other object returns
    // null.
    HWND window = Live(object);
    std::string words = window != nullptr && window->kind == WindowKind::ScrollBar ? ValueWords(window) : "";
    if (words.empty())
        return nullptr;
    auto *attribute = g_new(AtkAttribute, 1);
    attribute->name = g_strdup("valuetext");
    attribute->value = g_strdup(words.c_str());
    // The caller owns the one-element list and its strings.
    return g_slist_prepend(nullptr, attribute);
}

// --- the window interface: dialogs and boxes, whose activation is reported

void InitWindow(AtkWindowIface *)
{
}

} // namespace

// --- the types --------------------------------------------------------------

// Every object has a place on the screen (nothing for the program and a
// box's parts, which the drawing view does not place in the model).
G_DEFINE_TYPE_WITH_CODE(SolvaneAccessible, solvane_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent))

static void solvane_accessible_init(SolvaneAccessible *self)
{
    // The array owns one reference per child and drops it when an entry is removed or the array is
    // freed.
    self->children = g_ptr_array_new_with_free_func(g_object_unref);
}

static void solvane_accessible_finalize(GObject *object)
{
    // The children array is released before the parent class finalizes, and this also releases the
    // children that only this object held.
    SolvaneAccessible *self = Self(object);
    g_ptr_array_unref(self->children);
    g_free(self->name);
    G_OBJECT_CLASS(solvane_accessible_parent_class)->finalize(object);
}

static void solvane_accessible_class_init(SolvaneAccessibleClass *klass)
{
    // These six are shared by every subtype, which change none of them.
    AtkObjectClass *object = ATK_OBJECT_CLASS(klass);
    object->get_name = GetName;
    object->get_n_children = GetChildCount;
    object->ref_child = RefChild;
    object->get_index_in_parent = IndexInParent;
    object->ref_state_set = RefStateSet;
    object->get_attributes = GetAttributes;
    G_OBJECT_CLASS(klass)->finalize = solvane_accessible_finalize;
}

// The kinds that add an interface to what every object does.
#define SUBTYPE(Name, name, INTERFACE, init)                                                                 \
    typedef SolvaneAccessible Name;                                                                          \
    typedef SolvaneAccessibleClass Name##Class;                                                              \
    G_DEFINE_TYPE_WITH_CODE(Name, name, solvane_accessible_get_type(), G_IMPLEMENT_INTERFACE(INTERFACE, init)) \
    static void name##_init(Name *) {}                                                                       \
    static void name##_class_init(Name##Class *) {}

// Each of these four types adds only the one interface named, to all that the base type does.
SUBTYPE(SolvaneWindowAccessible, solvane_window_accessible, ATK_TYPE_WINDOW, InitWindow)
SUBTYPE(SolvaneButtonAccessible, solvane_button_accessible, ATK_TYPE_ACTION, InitButtonAction)
SUBTYPE(SolvaneBarAccessible, solvane_bar_accessible, ATK_TYPE_VALUE, InitValue)
SUBTYPE(SolvaneSpinAccessible, solvane_spin_accessible, ATK_TYPE_ACTION, InitSpinAction)

// An edit's text is read and written.
typedef SolvaneAccessible SolvaneEditAccessible;
typedef SolvaneAccessibleClass SolvaneEditAccessibleClass;
// The edit type is the one subtype with two interfaces.
G_DEFINE_TYPE_WITH_CODE(SolvaneEditAccessible, solvane_edit_accessible, solvane_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, InitText)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, InitEditableText))
static void solvane_edit_accessible_init(SolvaneEditAccessible *) {}
static void solvane_edit_accessible_class_init(SolvaneEditAccessibleClass *) {}

// --- making them ------------------------------------------------------------

namespace {

AtkObject *Made(GType type, AtkRole role)
{
    // The object is initialized with no data, so its name and window are set afterwards by the
    // callers.
    auto *object = ATK_OBJECT(g_object_new(type, nullptr));
    atk_object_initialize(object, nullptr);
    atk_object_set_role(object, role);
    return object;
}

AtkObject *MadeWindowless(GType type, AtkRole role, const char *name)
{
    // The object has no window, so Live is always null for it, and its states and name come only
    // from its flags and this name.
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

// The caller owns the one reference that is returned.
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
        // A scroll bar becomes a spinner or a slider by its range, through IsSpinner.
        object = IsSpinner(window) ? Made(solvane_spin_accessible_get_type(), ATK_ROLE_SPIN_BUTTON)
                                   : Made(solvane_bar_accessible_get_type(), ATK_ROLE_SLIDER);
        break;
    }
    // The window is attached only after the object is made, so Live is null during initialization.
    Self(object)->window = window;
    return object;
}

AtkObject *NewMessageBoxAccessible(const char *text, const char *caption)
{
    // The box becomes an alert named by its caption, with its label and its OK button as its two
    // children.
    AtkObject *box = MadeWindowless(solvane_window_accessible_get_type(), ATK_ROLE_ALERT, caption);
    AtkObject *message = MadeWindowless(solvane_accessible_get_type(), ATK_ROLE_LABEL, text);
    AtkObject *button = MadeWindowless(solvane_button_accessible_get_type(), ATK_ROLE_PUSH_BUTTON, "OK");
    AddChild(box, message);
    AddChild(box, button);
    // From here on, the box's children array holds the only references, so the label and the
    // button live as long as the box.
    g_object_unref(message);
    g_object_unref(button);
    // The relations are set both ways, so a screen reader can find the message from the box as
    // well as the box from the message.
    atk_object_add_relationship(message, ATK_RELATION_LABEL_FOR, box);
    atk_object_add_relationship(box, ATK_RELATION_LABELLED_BY, message);
    return box;
}

// The result is null once the object is forgotten or its window is gone.
HWND WindowOfAccessible(AtkObject *object)
{
    return Live(object);
}

// Unlike GetChildCount, which ATK calls, this is meant for the program's own use.
int ChildCount(AtkObject *object)
{
    return (int)Self(object)->children->len;
}

AtkObject *ChildAt(AtkObject *object, int index)
{
    // No reference is added, and the index must lie below ChildCount.
    return ATK_OBJECT(g_ptr_array_index(Self(object)->children, index));
}

void AddChild(AtkObject *parent, AtkObject *child)
{
    // The parent takes its own reference, so the caller keeps and later drops its own.
    g_ptr_array_add(Self(parent)->children, g_object_ref(child));
    atk_object_set_parent(child, parent);
    // The signal carries the new child's index, which is the last one. Adding a third child
    // reports 2.
    g_signal_emit_by_name(parent, "children-changed::add", Self(parent)->children->len - 1, child);
}

void RemoveChild(AtkObject *parent, AtkObject *child)
{
    guint index;
    // A child that is not in the array is ignored.
    if (!g_ptr_array_find(Self(parent)->children, child, &index))
        return;
    // The extra reference keeps the child alive through the signal, because the removal drops the
    // array's reference.
    g_object_ref(child);
    g_ptr_array_remove_index(Self(parent)->children, index);
    g_signal_emit_by_name(parent, "children-changed::remove", index, child);
    g_object_unref(child);
}

void SetShown(AtkObject *window, bool shown)
{
    // The state change is announced on every call, even when the flag does not change.
    Self(window)->shown = shown;
    atk_object_notify_state_change(window, ATK_STATE_SHOWING, shown);
}

void SetActive(AtkObject *window, bool active)
{
    // An unchanged state returns early, so a screen reader never hears the same activation twice.
    if (Self(window)->active == (gboolean)active)
        return;
    Self(window)->active = active;
    atk_object_notify_state_change(window, ATK_STATE_ACTIVE, active);
    g_signal_emit_by_name(window, active ? "activate" : "deactivate");
}

void Forget(AtkObject *object)
{
    // From now on Live gives null, so the object's name is "" and its state set holds only
    // defunct.
    Self(object)->window = nullptr;
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
}
