/*
 * Works out which labels name a control, from positions in the dialog and template order, and
 * builds the control's spoken name from its own text and those labels. A label is a visible static
 * whose text is more than & marks. It is a row label when it shares rows with the control that
 * follows it, and otherwise a column heading. NamingLabels gathers the headings above a control
 * that has no text of its own, then the nearest row label.
 */
#include "access/control_names.h"

namespace {

bool RowsOverlap(const RECT &a, const RECT &b)
{
    // Edges that only touch do not overlap: rows 10..20 and 20..30 share nothing.
    return a.top < b.bottom && b.top < a.bottom;
}

bool ColumnsOverlap(const RECT &a, const RECT &b)
{
    return a.left < b.right && b.left < a.right;
}

// The control a label names: the next control after it.
HWND NamedBy(HWND label)
{
    auto &children = label->parent->children;
    // The last child names nothing, and neither does a window that is not in the list.
    for (size_t i = 0; i + 1 < children.size(); i++) {
        if (children[i].get() == label)
            return children[i + 1].get();
    }
    return nullptr;
}

bool IsRowLabel(HWND label)
{
    HWND named = NamedBy(label);
    return named != nullptr && RowsOverlap(label->rect, named->rect);
}

bool IsLabel(HWND window)
{
    return window->kind == WindowKind::Static && window->visible && !WithoutMarks(window->text).empty();
}

// A button's text is its name; an edit's text is what it holds.
bool NamedByItsText(HWND control)
{
    return control->kind != WindowKind::Edit && !WithoutMarks(control->text).empty();
}

bool SharesItsText(HWND control)
{
    for (auto &other : control->parent->children) {
        // Two buttons both reading "Browse..." cannot be told apart by their text, so their labels
        // are added to it.
        if (other.get() != control && other->kind != WindowKind::Static && other->text == control->text)
            return true;
    }
    return false;
}

// The nearest row label at or left of the control, in its row.
HWND RowLabelOf(HWND control)
{
    HWND nearest = nullptr;
    for (auto &child : control->parent->children) {
        HWND label = child.get();
        // With row labels at left 10 and 60 and the control at 100, the label at 60 is chosen.
        if (IsLabel(label) && IsRowLabel(label) && RowsOverlap(label->rect, control->rect) &&
            label->rect.left <= control->rect.left && (nearest == nullptr || label->rect.left > nearest->rect.left))
            nearest = label;
    }
    return nearest;
}

} // namespace

std::string WithoutMarks(const std::string &text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); i++) {
        // A mark drops the "&" and keeps what follows: "&&" becomes "&", "&File" becomes "File",
        // and a trailing "&" stays.
        if (text[i] == '&' && i + 1 < text.size())
            i++;
        shown += text[i];
    }
    return shown;
}

std::vector<HWND> NamingLabels(HWND control)
{
    std::vector<HWND> labels;
    if (!control->IsControl() || control->kind == WindowKind::Static)
        return labels;
    bool ownText = NamedByItsText(control);
    // A control whose text is its own, and not shared, needs no labels.
    if (ownText && !SharesItsText(control))
        return labels;
    if (!ownText) {
        // Template order keeps a column's labels top first.
        for (auto &child : control->parent->children) {
            HWND label = child.get();
            if (IsLabel(label) && !IsRowLabel(label) && ColumnsOverlap(label->rect, control->rect) &&
                label->rect.bottom <= control->rect.top)
                labels.push_back(label);
        }
    }
    if (HWND row = RowLabelOf(control))
        labels.push_back(row);
    return labels;
}

std::string ControlName(HWND control)
{
    std::string name = NamedByItsText(control) ? WithoutMarks(control->text) : "";
    for (HWND label : NamingLabels(control))
        name += (name.empty() ? "" : " ") + WithoutMarks(label->text);
    return name;
}
