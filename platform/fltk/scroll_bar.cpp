/*
 * A scroll bar widget that splits its length into two arrows, a trough and a thumb, all worked out
 * from the widget's size and the model's scrollMin, scrollMax and scrollPos. Presses, drags,
 * releases and keys become requests passed to the ViewInput's ScrollRequested; the bar never
 * changes the model's values itself and only redraws from them. pressed_ is shared by handle,
 * Repeat and draw: it records which part is held, drives the repeat timer and picks which arrow is
 * drawn sunken. The repeat timeout is removed on release and in the destructor, so it never fires
 * on a released or deleted bar.
 */
#include "fltk/scroll_bar.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "user/window.h"
#include "win32/user.h"

namespace {

// Windows' auto-repeat: a first delay, then a steady rate.
const double firstRepeat = 0.4;
const double nextRepeat = 0.05;
// Unscaled pixels. The constructor scales and rounds this, so a scale of 1.5 gives arrows 24 long.
const int arrowLength = 16;

} // namespace

ScrollBar::ScrollBar(HWND window, ViewInput &input, double scale, int x, int y, int w, int h)
    : Fl_Widget(x, y, w, h), window_(window), input_(input), arrowLength_((int)(arrowLength * scale + 0.5))
{
    box(FL_DOWN_BOX);
    color(FL_LIGHT2);
    // Only a bar that is a tab stop takes the focus.
    if (!window->IsTabStop())
        clear_visible_focus();
}

ScrollBar::~ScrollBar()
{
    Fl::remove_timeout(RepeatTimeout, this);
}

bool ScrollBar::Horizontal() const
{
    return window_->IsHorizontalScrollBar();
}

int ScrollBar::Length() const
{
    return Horizontal() ? w() : h();
}

// Windows' scroll arrows are as long as its standard scroll bar is wide, or
// half the bar where that is shorter; the thumb is as long as an arrow.
int ScrollBar::ArrowSize() const
{
    // On a vertical bar 20 pixels high, the 16-pixel arrow shrinks to 10, and no trough is left.
    return std::min(arrowLength_, Length() / 2);
}

int ScrollBar::TroughLength() const
{
    return Length() - 2 * ArrowSize();
}

int ScrollBar::ThumbSize() const
{
    // Example: on a bar 40 long with 16-pixel arrows, the trough is 8, which is shorter than an
    // arrow. The thumb is then hidden, and the whole trough pages.
    return TroughLength() >= ArrowSize() ? ArrowSize() : 0;
}

int ScrollBar::ThumbOffset() const
{
    int range = window_->scrollMax - window_->scrollMin;
    int room = TroughLength() - ThumbSize();
    // An empty or reversed range, or no room beside the thumb, keeps the thumb at the trough's
    // start.
    if (range <= 0 || room <= 0)
        return 0;
    // With min 0, max 100, position 50, a trough of 100 and a thumb of 16, room is 84 and the
    // offset is 42. The long long keeps the product from overflowing.
    return (int)((long long)(window_->scrollPos - window_->scrollMin) * room / range);
}

int ScrollBar::PointerAlong() const
{
    return Horizontal() ? Fl::event_x() - x() : Fl::event_y() - y();
}

ScrollBar::Part ScrollBar::PartAt(int along) const
{
    if (along < 0 || along >= Length())
        return Part::Nowhere;
    if (along < ArrowSize())
        return Part::ArrowBack;
    if (along >= Length() - ArrowSize())
        return Part::ArrowForward;
    int thumb = ArrowSize() + ThumbOffset();
    if (ThumbSize() > 0 && along >= thumb && along < thumb + ThumbSize())
        return Part::Thumb;
    return along < thumb ? Part::PageBack : Part::PageForward;
}

int ScrollBar::PositionAt(int along) const
{
    int room = TroughLength() - ThumbSize();
    int range = window_->scrollMax - window_->scrollMin;
    // With no room to move, every pointer place maps to scrollMin.
    if (room <= 0)
        return window_->scrollMin;
    // Subtracting grab_ keeps the pointer at the same spot in the thumb where it was pressed.
    int offset = std::clamp(along - ArrowSize() - grab_, 0, room);
    // Rounds to the nearest position. An offset of 42 with range 100 and room 84 gives (4200 + 42)
    // / 84 = 50.
    return window_->scrollMin + (int)(((long long)offset * range + room / 2) / room);
}

void ScrollBar::Request(UINT code, int position)
{
    input_.ScrollRequested(window_, code, position);
}

void ScrollBar::RepeatTimeout(void *bar)
{
    static_cast<ScrollBar *>(bar)->Repeat();
}

// Arrows and the trough repeat their request while the button is held over
// the part that was pressed.
void ScrollBar::Repeat()
{
    // The thumb moves only by dragging, so it never repeats.
    if (pressed_ == Part::Nowhere || pressed_ == Part::Thumb)
        return;
    // With the pointer off the pressed part, no request is sent, but the timer keeps running.
    // Moving back onto the part resumes the repeat.
    if (PartAt(PointerAlong()) == pressed_) {
        switch (pressed_) {
        case Part::ArrowBack:
            Request(SB_LINEUP);
            break;
        case Part::ArrowForward:
            Request(SB_LINEDOWN);
            break;
        case Part::PageBack:
            Request(SB_PAGEUP);
            break;
        case Part::PageForward:
            Request(SB_PAGEDOWN);
            break;
        default:
            break;
        }
    }
    Fl::repeat_timeout(nextRepeat, RepeatTimeout, this);
}

int ScrollBar::handle(int event)
{
    switch (event) {
    case FL_PUSH: {
        // Other buttons and a disabled bar are swallowed without a request.
        if (Fl::event_button() != FL_LEFT_MOUSE || !active_r())
            return 1;
        if (window_->IsTabStop())
            Fl::focus(this);
        pressed_ = PartAt(PointerAlong());
        if (pressed_ == Part::Thumb) {
            // Example: pressing 5 pixels into a thumb that starts at offset 42 gives a grab_ of 5.
            grab_ = PointerAlong() - ArrowSize() - ThumbOffset();
            dragPosition_ = window_->scrollPos;
        } else if (pressed_ != Part::Nowhere) {
            // The first request goes out at once. The timer that Repeat arms here is then swapped
            // for the longer first delay.
            Repeat();
            Fl::remove_timeout(RepeatTimeout, this);
            Fl::add_timeout(firstRepeat, RepeatTimeout, this);
        }
        redraw();
        return 1;
    }
    case FL_DRAG:
        if (pressed_ == Part::Thumb) {
            int position = PositionAt(PointerAlong());
            // A drag that stays within one position step sends nothing.
            if (position != dragPosition_) {
                dragPosition_ = position;
                Request(SB_THUMBTRACK, position);
            }
        }
        return 1;
    case FL_RELEASE:
        // A release with no part pressed, such as after a press outside the bar, ends nothing.
        if (pressed_ == Part::Nowhere)
            return 1;
        Fl::remove_timeout(RepeatTimeout, this);
        // The thumb's final position is sent before SB_ENDSCROLL, in that order.
        if (pressed_ == Part::Thumb)
            Request(SB_THUMBPOSITION, dragPosition_);
        pressed_ = Part::Nowhere;
        Request(SB_ENDSCROLL);
        redraw();
        return 1;
    case FL_KEYBOARD:
    case FL_KEYUP: {
        // FLTK offers a key that the focused widget leaves to every widget of
        // the window in turn; a bar takes keys only while it has the focus.
        if (Fl::focus() != this)
            return 0;
        UINT code;
        switch (Fl::event_key()) {
        case FL_Left:
        case FL_Up:
            code = SB_LINEUP;
            break;
        case FL_Right:
        case FL_Down:
            code = SB_LINEDOWN;
            break;
        case FL_Page_Up:
            code = SB_PAGEUP;
            break;
        case FL_Page_Down:
            code = SB_PAGEDOWN;
            break;
        case FL_Home:
            code = SB_TOP;
            break;
        case FL_End:
            code = SB_BOTTOM;
            break;
        default:
            return 0;
        }
        // A key sends its request on each press (and auto-repeat), and the
        // end of the scroll when it is let go.
        Request(event == FL_KEYBOARD ? code : SB_ENDSCROLL);
        return 1;
    }
    case FL_FOCUS:
        input_.Focused(window_);
        redraw();
        return 1;
    case FL_UNFOCUS:
        redraw();
        return 1;
    default:
        return Fl_Widget::handle(event);
    }
}

void ScrollBar::DrawArrow(int ax, int ay, int aw, int ah, bool back, bool pressed)
{
    fl_draw_box(pressed ? FL_DOWN_BOX : FL_UP_BOX, ax, ay, aw, ah, FL_BACKGROUND_COLOR);
    fl_color(active_r() ? FL_FOREGROUND_COLOR : FL_INACTIVE_COLOR);
    int cx = ax + aw / 2, cy = ay + ah / 2, r = std::max(2, std::min(aw, ah) / 4);
    // The tip lies on the side the arrow points to, and the base lies opposite it.
    int tip = (back ? -1 : 1) * (r / 2 + 1); // from the centre toward the tip
    if (Horizontal())
        fl_polygon(cx + tip, cy, cx - tip, cy - r, cx - tip, cy + r);
    else
        fl_polygon(cx, cy + tip, cx - r, cy - tip, cx + r, cy - tip);
}

void ScrollBar::draw()
{
    fl_draw_box(FL_FLAT_BOX, x(), y(), w(), h(), color());
    int arrow = ArrowSize();
    if (Horizontal()) {
        DrawArrow(x(), y(), arrow, h(), true, pressed_ == Part::ArrowBack);
        DrawArrow(x() + w() - arrow, y(), arrow, h(), false, pressed_ == Part::ArrowForward);
        if (ThumbSize() > 0)
            fl_draw_box(FL_UP_BOX, x() + arrow + ThumbOffset(), y(), ThumbSize(), h(), FL_BACKGROUND_COLOR);
    } else {
        DrawArrow(x(), y(), w(), arrow, true, pressed_ == Part::ArrowBack);
        DrawArrow(x(), y() + h() - arrow, w(), arrow, false, pressed_ == Part::ArrowForward);
        if (ThumbSize() > 0)
            fl_draw_box(FL_UP_BOX, x(), y() + arrow + ThumbOffset(), w(), ThumbSize(), FL_BACKGROUND_COLOR);
    }
    // The focus shows as a dotted rectangle 2 pixels inside the bar's edge.
    if (Fl::focus() == this) {
        fl_color(FL_FOREGROUND_COLOR);
        fl_line_style(FL_DOT);
        fl_rect(x() + 2, y() + 2, w() - 4, h() - 4);
        fl_line_style(0);
    }
}
