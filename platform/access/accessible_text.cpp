// An edit's text for a screen reader, in characters: read, selected and
// written as if typed.
#include "access/accessible_parts.h"

#include <algorithm>
#include <string>

namespace accessible {

namespace {

// --- an edit's text, in characters ------------------------------------------

const std::string &TextOf(gpointer object)
{
    static const std::string none;
    HWND window = Live(object);
    return window != nullptr ? window->text : none;
}

gint CharacterCount(AtkText *text)
{
    // ATK offsets are in characters, not bytes: "né" counts as 2.
    return (gint)g_utf8_strlen(TextOf(text).c_str(), -1);
}

gchar *GetText(AtkText *text, gint start, gint end)
{
    gint count = CharacterCount(text);
    // A negative end, or one past the text, means the end of the text; start is then held within
    // 0..end. For example, start 5 and end 3 give 3..3 and an empty string.
    if (end < 0 || end > count)
        end = count;
    start = CLAMP(start, 0, end);
    return g_utf8_substring(TextOf(text).c_str(), start, end);
}

gunichar CharacterAt(AtkText *text, gint offset)
{
    // An offset outside the text answers 0 instead of reading past the text.
    if (offset < 0 || offset >= CharacterCount(text))
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(TextOf(text).c_str(), offset));
}

// A field holds one line: a word is a run of characters between spaces.
gchar *StringAt(AtkText *text, gint offset, AtkTextGranularity granularity, gint *start, gint *end)
{
    gint count = CharacterCount(text);
    // At offset == count, a character range is the empty range count..count.
    offset = CLAMP(offset, 0, count);
    switch (granularity) {
    case ATK_TEXT_GRANULARITY_CHAR:
        *start = offset;
        *end = offset < count ? offset + 1 : count;
        break;
    case ATK_TEXT_GRANULARITY_WORD: {
        // For "ab cd" at offset 1, start goes back to 0, end runs over "b" to 2, then over the
        // space to 3, giving "ab ": each word carries its trailing spaces.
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
    // Both word boundaries map to the same run here; sentence, line and paragraph boundaries all
    // give the whole line.
    AtkTextGranularity granularity = boundary == ATK_TEXT_BOUNDARY_CHAR ? ATK_TEXT_GRANULARITY_CHAR
                                     : boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END
                                         ? ATK_TEXT_GRANULARITY_WORD
                                         : ATK_TEXT_GRANULARITY_LINE;
    return StringAt(text, offset, granularity, start, end);
}

// --- how the text is shown -------------------------------------------------

// A field's text is shown in one font and colour: a single run over the
// whole text, with nothing beyond the defaults. A screen reader splits the
// line it speaks by these runs; an empty run leaves it nothing to say.
AtkAttributeSet *RunAttributes(AtkText *text, gint offset, gint *start, gint *end)
{
    (void)offset;
    *start = 0;
    *end = CharacterCount(text);
    // The run spans the whole text whatever offset is asked, so an empty field gives 0..0.
    return nullptr;
}

AtkAttributeSet *WithAttribute(AtkAttributeSet *set, AtkTextAttribute attribute, const gchar *value)
{
    // Each pair and both of its strings are new allocations owned by the caller's set. Prepending
    // puts them in the list in reverse order of these calls.
    auto *pair = g_new(AtkAttribute, 1);
    pair->name = g_strdup(atk_text_attribute_get_name(attribute));
    pair->value = g_strdup(value);
    return g_slist_prepend(set, pair);
}

AtkAttributeSet *DefaultAttributes(AtkText *text)
{
    HWND window = Live(text);
    AtkAttributeSet *set = nullptr;
    // Editability follows whether the edit is enabled; a closed window reads as not editable.
    set = WithAttribute(set, ATK_TEXT_ATTR_EDITABLE, window != nullptr && window->enabled ? "true" : "false");
    set = WithAttribute(set, ATK_TEXT_ATTR_INVISIBLE, "false");
    set = WithAttribute(set, ATK_TEXT_ATTR_DIRECTION, "ltr");
    set = WithAttribute(set, ATK_TEXT_ATTR_JUSTIFICATION, "left");
    set = WithAttribute(set, ATK_TEXT_ATTR_WRAP_MODE, "none");
    return set;
}

// --- the caret and the selection ---------------------------------------------

gint CaretOffset(AtkText *text)
{
    HWND window = Live(text);
    return window != nullptr ? window->caret : 0;
}

gint SelectionCount(AtkText *text)
{
    HWND window = Live(text);
    // A field holds at most one selection, and only when caret and anchor differ.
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
    // Offsets are held within the text, so 99 on a 5-character text becomes 5. The change goes to
    // the dialog manager as input, and TRUE means it was handed on.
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
    // start becomes the anchor and end the caret, so selecting 2..7 leaves the caret at 7.
    return index == 0 && Select(text, end, start);
}

gboolean AddSelection(AtkText *text, gint start, gint end)
{
    // Adding works only when nothing is selected, since a field holds one selection at most.
    return SelectionCount(text) == 0 && Select(text, end, start);
}

gboolean RemoveSelection(AtkText *text, gint index)
{
    // Removing collapses the selection onto the caret, which stays where it was.
    return index == 0 && SelectionCount(text) == 1 && Select(text, CaretOffset(text), CaretOffset(text));
}

// Text set by a screen reader arrives as typed, the caret after it.
void Edit(gpointer object, const std::string &text, gint caret)
{
    HWND window = Live(object);
    // The ATK setters return nothing, so a write to a closed or disabled edit is dropped silently.
    if (window == nullptr || !window->enabled)
        return;
    AsInput([window, &text, caret](ViewInput &in) {
        in.TextEdited(window, text.c_str());
        in.CaretMoved(window, caret, caret);
    });
}

void SetTextContents(AtkEditableText *text, const gchar *contents)
{
    // Replacing the whole text puts the caret at its end: "héllo" leaves it at 5.
    Edit(text, contents, (gint)g_utf8_strlen(contents, -1));
}

void InsertText(AtkEditableText *text, const gchar *string, gint length, gint *position)
{
    gint count = CharacterCount(ATK_TEXT(text));
    gint at = CLAMP(*position, 0, count);
    std::string before = TextOf(text);
    // The std::string splice works on bytes, so the character offset is turned into a byte offset:
    // inserting at 2 in "né" splices at byte 3.
    size_t byte = g_utf8_offset_to_pointer(before.c_str(), at) - before.c_str();
    std::string added = length < 0 ? std::string(string) : std::string(string, (size_t)length);
    // A negative length means a nul-terminated string; invalid UTF-8 is dropped, leaving *position
    // as it was.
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
    // Deleting 1..3 from "abcdef" leaves "adef" with the caret at 1.
    Edit(text, after.erase(from, to - from), start);
}

} // namespace

void InitText(AtkTextIface *iface)
{
    iface->get_text = GetText;
    iface->get_character_count = CharacterCount;
    iface->get_character_at_offset = CharacterAt;
    iface->get_string_at_offset = StringAt;
    iface->get_text_at_offset = TextAtOffset;
    iface->get_run_attributes = RunAttributes;
    iface->get_default_attributes = DefaultAttributes;
    iface->get_caret_offset = CaretOffset;
    iface->set_caret_offset = SetCaret;
    iface->get_n_selections = SelectionCount;
    iface->get_selection = GetSelection;
    iface->set_selection = SetSelection;
    iface->add_selection = AddSelection;
    iface->remove_selection = RemoveSelection;
}

void InitEditableText(AtkEditableTextIface *iface)
{
    iface->set_text_contents = SetTextContents;
    iface->insert_text = InsertText;
    iface->delete_text = DeleteText;
}

} // namespace accessible
