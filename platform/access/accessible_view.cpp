/*
 * Every call goes first to the drawing view, and is then reported to screen readers as ATK objects
 * and events. Build makes one object per dialog and control and keeps, in shown_, the text, caret
 * and anchor last reported for each, so later changes can be compared against them. Show and Hide
 * attach and detach a dialog's object under root_. UpdateHolder picks which window holds the
 * keyboard and moves the focused state with it. Destroy and MessageBox clear holder_ and focused_
 * before the objects they point at are forgotten or released.
 */
#include "access/accessible_view.h"

#include "access/accessible_objects.h"
#include "access/control_names.h"
#include "user/window.h"

AccessibleView::AccessibleView(View &drawing, ViewInput &input)
    : drawing_(drawing), root_(NewApplicationAccessible("SOLVANE"))
{
    // What a screen reader does goes to input as the user's input, and a message box's button
    // comes back to this view.
    SetAccessTargets(&input, this);
}

AccessibleView::~AccessibleView()
{
    g_object_unref(root_);
}

AtkObject *AccessibleView::ObjectOf(HWND window) const
{
    auto found = shown_.find(window);
    return found != shown_.end() ? found->second.object : nullptr;
}

void AccessibleView::Build(HWND dialog)
{
    drawing_.Build(dialog);
    AtkObject *object = NewWindowAccessible(dialog);
    // The dialog's entry keeps the reference NewWindowAccessible returned; each control's is
    // dropped once AddChild has taken one, so the dialog's object holds its controls. The text is
    // recorded so the first diff in TextChanged starts from what was built.
    shown_[dialog] = {object, dialog->text};
    for (auto &control : dialog->children) {
        AtkObject *child = NewWindowAccessible(control.get());
        AddChild(object, child); // the dialog's object holds its controls'
        g_object_unref(child);
        shown_[control.get()] = {child, control->text, control->caret, control->anchor};
    }
    // Every label says what it names. A control says what labels it only when
    // that one label is its whole name: screen readers join a control's
    // labels in no fixed order (Orca 43 gathers them in a set), and speak a
    // label beside a name that holds more than it.
    for (auto &control : dialog->children) {
        // Relations are set in a second pass: a label may come after the control it names, and
        // ObjectOf finds only objects already made.
        std::vector<HWND> labels = NamingLabels(control.get());
        for (HWND label : labels)
            atk_object_add_relationship(ObjectOf(label), ATK_RELATION_LABEL_FOR, ObjectOf(control.get()));
        // A label "&Name:" alone naming an edit gives the name "Name:", equal to the label without
        // marks, so LABELLED_BY is added; a column heading plus a row label give a longer name and
        // no LABELLED_BY.
        if (labels.size() == 1 && ControlName(control.get()) == WithoutMarks(labels[0]->text))
            atk_object_add_relationship(ObjectOf(control.get()), ATK_RELATION_LABELLED_BY, ObjectOf(labels[0]));
    }
}

void AccessibleView::Show(HWND dialog)
{
    drawing_.Show(dialog);
    auto found = shown_.find(dialog);
    if (found == shown_.end())
        return;
    found->second.showing = true;
    // The object is attached under the root and marked shown before "create", and the holder is
    // updated last, so the focus is spoken once the window is there.
    AddChild(root_, found->second.object);
    SetShown(found->second.object, true);
    g_signal_emit_by_name(found->second.object, "create");
    UpdateHolder();
}

void AccessibleView::Hide(HWND dialog)
{
    drawing_.Hide(dialog);
    auto found = shown_.find(dialog);
    if (found == shown_.end())
        return;
    found->second.showing = false;
    SetShown(found->second.object, false);
    // The holder moves away while the object is still attached under the root.
    UpdateHolder();
    RemoveChild(root_, found->second.object);
}

void AccessibleView::Destroy(HWND dialog)
{
    drawing_.Destroy(dialog);
    AtkObject *object = ObjectOf(dialog);
    if (object == nullptr)
        return;
    // holder_ and focused_ are cleared here so no later notification goes to an object about to
    // turn defunct.
    if (holder_ == object)
        holder_ = nullptr;
    RemoveChild(root_, object);
    for (auto &control : dialog->children) {
        if (AtkObject *child = ObjectOf(control.get()); child == focused_)
            focused_ = nullptr;
        // Controls' objects are made defunct but not released here; the dialog's object holds
        // them.
        Forget(ObjectOf(control.get()));
        shown_.erase(control.get());
    }
    g_signal_emit_by_name(object, "destroy");
    Forget(object);
    // Releases the reference Build kept for the dialog.
    g_object_unref(object);
    shown_.erase(dialog);
}

void AccessibleView::Changed(HWND window, Change change)
{
    drawing_.Changed(window, change);
    auto found = shown_.find(window);
    if (found == shown_.end())
        return;
    Shown &shown = found->second;
    switch (change) {
    case Change::Text:
        TextChanged(window, shown);
        break;
    case Change::Enabled:
        atk_object_notify_state_change(shown.object, ATK_STATE_ENABLED, window->enabled);
        atk_object_notify_state_change(shown.object, ATK_STATE_SENSITIVE, window->enabled);
        break;
    case Change::Checked:
        atk_object_notify_state_change(shown.object, ATK_STATE_CHECKED, window->checked);
        break;
    case Change::Scroll:
        g_object_notify(G_OBJECT(shown.object), "accessible-value");
        break;
    case Change::Focus:
        // A focus change in a dialog that does not hold the keyboard is not reported; UpdateHolder
        // reports its focus when the dialog takes the keyboard.
        if (holder_ == ObjectOf(DialogOf(window)))
            FocusMoved(shown.object);
        break;
    case Change::Active:
        UpdateHolder();
        break;
    case Change::Caret:
        CaretMoved(window, shown);
        break;
    case Change::SelectAll:
    case Change::Redraw:
        break;
    }
}

// An edit reports what was taken out and put in; a label or a button its new
// name, and a label the names of the controls it names.
void AccessibleView::TextChanged(HWND window, Shown &shown)
{
    if (window->kind != WindowKind::Edit) {
        g_object_notify(G_OBJECT(shown.object), "accessible-name");
        // A label's text is part of the names of the controls it names, so each of those controls
        // is told its name changed too.
        if (window->kind == WindowKind::Static && window->IsControl()) {
            for (auto &control : window->parent->children) {
                for (HWND label : NamingLabels(control.get())) {
                    if (label == window)
                        g_object_notify(G_OBJECT(ObjectOf(control.get())), "accessible-name");
                }
            }
        }
        return;
    }
    const std::string &before = shown.text, &after = window->text;
    // The changed span: what lies between the common start and end.
    size_t start = 0;
    // Diff example: "cat" to "cart" gives start 2 and tail 1, so nothing is removed and "r" is
    // inserted at offset 2. The tail loop stops at the shorter remainder, so "aa" to "aaa" gives
    // start 2, tail 0.
    while (start < before.size() && start < after.size() && before[start] == after[start])
        start++;
    // Continuation bytes match 10xxxxxx; stepping back to a lead byte keeps the span and offset on
    // whole characters.
    while (start > 0 && (before[start] & 0xC0) == 0x80)
        start--; // back to a character's first byte
    size_t tail = 0;
    while (tail < before.size() - start && tail < after.size() - start &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        tail++;
    // The first byte of the tail must be a lead byte, or the removed and added parts would split a
    // character.
    while (tail > 0 && (before[before.size() - tail] & 0xC0) == 0x80)
        tail--;
    gint offset = (gint)g_utf8_strlen(before.c_str(), (gssize)start);
    std::string removed = before.substr(start, before.size() - start - tail);
    std::string added = after.substr(start, after.size() - start - tail);
    // Stored before the signals, so the next diff compares against this text; a replacement such
    // as "cat" to "cut" reports "a" removed, then "u" inserted, at offset 1.
    shown.text = after;
    if (!removed.empty())
        g_signal_emit_by_name(shown.object, "text-remove", offset, (gint)g_utf8_strlen(removed.c_str(), -1),
                              removed.c_str());
    if (!added.empty())
        g_signal_emit_by_name(shown.object, "text-insert", offset, (gint)g_utf8_strlen(added.c_str(), -1),
                              added.c_str());
}

void AccessibleView::CaretMoved(HWND window, Shown &shown)
{
    // Caret 3 and anchor 3 moving to 4 and 4 is a caret move only; 3 and 3 to 5 and 3 also changes
    // the selection.
    bool selectionChanged = (shown.caret != shown.anchor || window->caret != window->anchor) &&
                            (shown.caret != window->caret || shown.anchor != window->anchor);
    bool caretMoved = shown.caret != window->caret;
    // Stored even when unfocused, so the next comparison starts from the current position.
    shown.caret = window->caret;
    shown.anchor = window->anchor;
    // A field given the focus by the keyboard has its text selected first:
    // told before the focus, a screen reader would speak the text on its own
    // and again with the field. A field's caret is read when it takes focus.
    if (shown.object != focused_)
        return;
    if (caretMoved)
        g_signal_emit_by_name(shown.object, "text-caret-moved", window->caret);
    if (selectionChanged)
        g_signal_emit_by_name(shown.object, "text-selection-changed");
}

void AccessibleView::FocusMoved(AtkObject *to)
{
    // Refocusing the same object does not clear it, but it does report FOCUSED again.
    if (focused_ != nullptr && focused_ != to)
        atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, FALSE);
    focused_ = to;
    if (to != nullptr)
        atk_object_notify_state_change(to, ATK_STATE_FOCUSED, TRUE);
}

void AccessibleView::Announce()
{
    if (holder_ == nullptr)
        return;
    // Repeats the active and focused states without changing holder_.
    atk_object_notify_state_change(holder_, ATK_STATE_ACTIVE, TRUE);
    g_signal_emit_by_name(holder_, "activate");
    if (focused_ != nullptr)
        atk_object_notify_state_change(focused_, ATK_STATE_FOCUSED, TRUE);
}

void AccessibleView::UpdateHolder()
{
    AtkObject *holder = nullptr;
    HWND dialog = nullptr;
    // The newest box wins; otherwise, while no file dialog is open, a shown, active dialog does.
    // If several dialogs qualify, the last one in shown_'s order by window pointer is kept.
    if (!boxes_.empty()) {
        holder = boxes_.back();
    } else if (choosing_ == 0) {
        for (auto &[window, shown] : shown_) {
            if (!window->IsControl() && shown.showing && window->active) {
                holder = shown.object;
                dialog = window;
            }
        }
    }
    // An unchanged holder reports nothing, so a repeated Active change does not repeat what was
    // spoken.
    if (holder == holder_)
        return;
    if (holder_ != nullptr)
        SetActive(holder_, false);
    holder_ = holder;
    if (holder == nullptr)
        return;
    SetActive(holder, true);
    // The focus within it, spoken as it takes the keyboard.
    if (dialog != nullptr)
        FocusMoved(dialog->focus != nullptr ? ObjectOf(dialog->focus) : nullptr);
    else
        FocusMoved(ChildAt(holder, ChildCount(holder) - 1)); // a box's button
}

int AccessibleView::MessageBox(const std::string &text, const std::string &caption)
{
    AtkObject *box = NewMessageBoxAccessible(text.c_str(), caption.c_str());
    AddChild(root_, box);
    g_signal_emit_by_name(box, "create");
    boxes_.push_back(box);
    UpdateHolder();
    // The box holds the keyboard until this returns with the answer.
    int answer = drawing_.MessageBox(text, caption);
    // A focus on one of the box's parts is dropped before the holder moves, so no state change
    // goes to a part about to be released.
    if (focused_ != nullptr && atk_object_get_parent(focused_) == box)
        focused_ = nullptr;
    // Removed by identity, so this works whichever box is on top.
    std::erase(boxes_, box);
    UpdateHolder();
    RemoveChild(root_, box);
    g_object_unref(box);
    return answer;
}

std::optional<ChosenFile> AccessibleView::ChooseFile(HWND owner, const FileRequest &request)
{
    // The file dialog holds the keyboard meanwhile.
    choosing_++;
    UpdateHolder();
    std::optional<ChosenFile> chosen = drawing_.ChooseFile(owner, request);
    choosing_--;
    UpdateHolder();
    return chosen;
}
