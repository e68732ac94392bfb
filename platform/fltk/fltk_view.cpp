#include "fltk/fltk_view.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>
#include <FL/fl_utf8.h>
#include <FL/x.H>
#include <X11/XKBlib.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/codepage.h"
#include "base/file_uri.h"
#include "fltk/desktop.h"
#include "fltk/file_dialog.h"
#include "fltk/scroll_bar.h"
#include "user/window.h"

namespace {

// Where the widgets report the user's input; set once by the view.
ViewInput *input;
// The desktop's scale: the view draws the model's pixels this many times
// larger, fonts at the scaled size.
double scale = 1.0;

int Scaled(int pixels)
{
    return (int)std::lround(pixels * scale);
}

// The face that can show the panel's Japanese texts, at a size that fits
// rows of 20 pixels.
const char *const fontFace = "IPAGothic";
const int fontSize = 12;

HWND WindowOf(Fl_Widget *widget)
{
    return static_cast<HWND>(widget->user_data());
}

// Labels show '&' as an underline under the next letter, like Windows'.
class Label : public Fl_Box {
public:
    Label(int x, int y, int w, int h) : Fl_Box(x, y, w, h) { set_flag(SHORTCUT_LABEL); }
};

// A control that tells the window model when the user gives it the focus.
template <class Base>
class Focusable : public Base {
public:
    Focusable(int x, int y, int w, int h) : Base(x, y, w, h) {}

    int handle(int event) override
    {
        if (event == FL_FOCUS)
            input->Focused(WindowOf(this));
        return Base::handle(event);
    }
};

// Push buttons and check boxes: the dialog manager handles their mnemonics,
// so they refuse FLTK's own shortcut handling.
template <class Base>
class DialogButton : public Focusable<Base> {
public:
    DialogButton(int x, int y, int w, int h) : Focusable<Base>(x, y, w, h) {}

    int handle(int event) override { return event == FL_SHORTCUT ? 0 : Focusable<Base>::handle(event); }
};

// Characters before a byte offset of UTF-8 text, and back.
int CharactersBefore(const char *text, int bytes)
{
    return fl_utf_nb_char(reinterpret_cast<const unsigned char *>(text), bytes);
}

int BytesBefore(const char *text, int characters)
{
    const char *end = text + std::strlen(text), *p = text;
    for (int i = 0; i < characters && p < end; i++)
        p = fl_utf8fwd(p + 1, text, end);
    return (int)(p - text);
}

// Tells the model where an edit's caret and selection are now.
void ReportCaret(Fl_Input *field)
{
    const char *text = field->value();
    input->CaretMoved(WindowOf(field), CharactersBefore(text, field->position()),
                      CharactersBefore(text, field->mark()));
}

// An edit field. A file dropped on it from the desktop's file manager makes
// its text that file's path, as if typed; a drop of anything else changes
// nothing.
class EditField : public Focusable<Fl_Input> {
public:
    EditField(int x, int y, int w, int h) : Focusable<Fl_Input>(x, y, w, h) {}

    int handle(int event) override
    {
        switch (event) {
        case FL_DND_RELEASE:
            dropped_ = true; // the drop's text comes next, as a paste
            return 1;
        case FL_PASTE:
            if (dropped_) {
                dropped_ = false;
                TakeDrop(Fl::event_text());
                return 1;
            }
            break;
        case FL_DND_LEAVE:
            dropped_ = false;
            break;
        }
        int used = Focusable<Fl_Input>::handle(event);
        ReportCaret(this);
        return used;
    }

private:
    void TakeDrop(const char *uriList)
    {
        std::optional<std::string> path = FirstLocalFile(uriList != nullptr ? uriList : "");
        if (!path)
            return;
        value(AnsiToDisplay(*path).c_str());
        input->TextEdited(WindowOf(this), path->c_str());
    }

    bool dropped_ = false;
};

void ButtonPressed(Fl_Widget *widget, void *)
{
    input->Clicked(WindowOf(widget));
    // A check box shows the model's state, whatever FLTK toggled.
    HWND window = WindowOf(widget);
    if (IsLiveWindow(window) && window->kind == WindowKind::CheckBox)
        static_cast<Fl_Check_Button *>(widget)->value(window->checked);
}

void TextTyped(Fl_Widget *widget, void *)
{
    // FLTK's text is UTF-8, the ANSI code page here.
    input->TextEdited(WindowOf(widget), static_cast<Fl_Input *>(widget)->value());
}

void CloseBox(Fl_Widget *widget, void *)
{
    input->CloseRequested(WindowOf(widget));
}

Fl_Widget *WidgetOf(HWND window)
{
    return static_cast<Fl_Widget *>(window->viewData);
}

void Sync(HWND window, Fl_Widget *widget)
{
    if (window->enabled)
        widget->activate();
    else
        widget->deactivate();
    std::string text = AnsiToDisplay(window->text);
    switch (window->kind) {
    case WindowKind::Edit:
        // Setting an unchanged value would move the cursor the user is typing at.
        if (text != static_cast<Fl_Input *>(widget)->value()) {
            static_cast<Fl_Input *>(widget)->value(text.c_str());
            ReportCaret(static_cast<Fl_Input *>(widget));
        }
        break;
    case WindowKind::CheckBox:
        static_cast<Fl_Check_Button *>(widget)->value(window->checked);
        [[fallthrough]];
    case WindowKind::PushButton:
    case WindowKind::Static:
    case WindowKind::Dialog:
        widget->copy_label(text.c_str());
        break;
    case WindowKind::ScrollBar:
        break;
    }
    widget->redraw();
}

// A new widget of the control's kind, at its place.
Fl_Widget *NewWidget(HWND control)
{
    const RECT &r = control->rect;
    int x = Scaled(r.left), y = Scaled(r.top), w = Scaled(r.right) - x, h = Scaled(r.bottom) - y;
    switch (control->kind) {
    case WindowKind::PushButton: {
        auto *button = new DialogButton<Fl_Button>(x, y, w, h);
        button->callback(ButtonPressed);
        return button;
    }
    case WindowKind::CheckBox: {
        auto *box = new DialogButton<Fl_Check_Button>(x, y, w, h);
        box->callback(ButtonPressed);
        return box;
    }
    case WindowKind::Static: {
        auto *label = new Label(x, y, w, h);
        DWORD align = control->style & SS_TYPEMASK;
        label->align(FL_ALIGN_INSIDE | FL_ALIGN_TOP |
                     (align == SS_CENTER ? FL_ALIGN_CENTER : align == SS_RIGHT ? FL_ALIGN_RIGHT : FL_ALIGN_LEFT));
        return label;
    }
    case WindowKind::Edit: {
        auto *field = new EditField(x, y, w, h);
        field->when(FL_WHEN_CHANGED);
        field->callback(TextTyped);
        field->textfont(FL_HELVETICA);
        field->textsize(Scaled(fontSize));
        return field;
    }
    case WindowKind::ScrollBar:
        return new ScrollBar(control, *input, scale, x, y, w, h);
    case WindowKind::Dialog:
        break;
    }
    std::abort(); // a dialog's children are controls
}

Fl_Widget *MakeWidget(HWND control)
{
    Fl_Widget *widget = NewWidget(control);
    widget->labelfont(FL_HELVETICA);
    widget->labelsize(Scaled(fontSize));
    widget->user_data(control);
    if (!control->visible)
        widget->hide();
    return widget;
}

// Posted messages are handled before input, as Windows' queue does; the
// dialog manager sees every key before the focused control.
int Dispatch(int event, Fl_Window *window)
{
    input->InputArriving();
    if (event == FL_KEYDOWN || event == FL_KEYUP || event == FL_PUSH || event == FL_RELEASE || event == FL_DRAG)
        input->KeyStateChanged(VK_CONTROL, (Fl::event_state() & FL_CTRL) != 0);

    HWND dialog = window != nullptr ? static_cast<HWND>(window->user_data()) : nullptr;
    bool isDialog = dialog != nullptr && IsLiveWindow(dialog) && dialog->kind == WindowKind::Dialog;
    // The desktop's focus coming to the window or leaving it.
    if ((event == FL_FOCUS || event == FL_UNFOCUS) && isDialog)
        input->Activated(dialog, event == FL_FOCUS);
    if (event == FL_KEYDOWN && isDialog) {
        bool shift = Fl::event_state(FL_SHIFT), alt = Fl::event_state(FL_ALT);
        int key = Fl::event_key();
        bool used = false;
        if (key == FL_Tab)
            used = input->KeyPressed(dialog, DialogKey::Tab, shift, alt, 0);
        else if (key == FL_Escape)
            used = input->KeyPressed(dialog, DialogKey::Escape, shift, alt, 0);
        else if (key == FL_Enter || key == FL_KP_Enter)
            used = input->KeyPressed(dialog, DialogKey::Enter, shift, alt, 0);
        else if (key == FL_F + 4)
            used = input->KeyPressed(dialog, DialogKey::F4, shift, alt, 0);
        else if (key < 0x80 && std::isalnum(key) && !Fl::event_state(FL_CTRL))
            used = input->KeyPressed(dialog, DialogKey::Character, shift, alt, (char32_t)key);
        if (used)
            return 1;
    }
    return Fl::handle_(event, window);
}

void SetFonts()
{
    // Every stock face becomes IPAGothic in its four styles, so that FLTK's
    // own widgets (the file chooser too) can show Japanese.
    static const char *const styles[4] = {" ", "B", "I", "P"};
    static char names[16][32];
    for (int face = 0; face < 16; face++) {
        std::snprintf(names[face], sizeof names[face], "%s%s", styles[face % 4], fontFace);
        Fl::set_font((Fl_Font)face, names[face]);
    }
}

} // namespace

FltkView::FltkView(ViewInput &viewInput)
{
    input = &viewInput;
    scale = DesktopScale();
    FL_NORMAL_SIZE = Scaled(14); // FLTK's own windows: the file chooser
}

bool FltkView::Open()
{
    // The desktop's character type, for its input method and compose keys.
    std::setlocale(LC_CTYPE, "");
    // FLTK ends the process when it cannot open the display; asking X first
    // lets the caller say why.
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    fl_open_display(display);
    Fl::lock(); // enables Fl::awake from other threads
    XkbSetDetectableAutoRepeat(fl_display, True, nullptr);
    SetFonts();
    Fl::event_dispatch(Dispatch);
    AnswerPings();
    Fl::visible_focus(1);
    Fl_File_Chooser::sort = fl_casenumericsort;
    return true;
}

void FltkView::Build(HWND dialog)
{
    const RECT &r = dialog->rect;
    int x = Scaled(r.left), y = Scaled(r.top);
    auto *window = new Fl_Double_Window(x, y, Scaled(r.right) - x, Scaled(r.bottom) - y);
    window->user_data(dialog);
    window->callback(CloseBox);
    window->size_range(window->w(), window->h(), window->w(), window->h());
    window->copy_label(AnsiToDisplay(dialog->text).c_str());
    for (auto &control : dialog->children) {
        Fl_Widget *widget = MakeWidget(control.get());
        control->viewData = widget;
        Sync(control.get(), widget);
    }
    window->end();
    dialog->viewData = window;
}

void FltkView::Show(HWND dialog)
{
    auto *window = static_cast<Fl_Window *>(dialog->viewData);
    window->show();
    AnnounceDialogWindow(window);
    if (dialog->focus != nullptr)
        Changed(dialog->focus, Change::Focus);
}

void FltkView::Hide(HWND dialog)
{
    if (auto *window = static_cast<Fl_Window *>(dialog->viewData))
        window->hide();
}

void FltkView::Destroy(HWND dialog)
{
    delete static_cast<Fl_Window *>(dialog->viewData);
    dialog->viewData = nullptr;
    for (auto &control : dialog->children)
        control->viewData = nullptr;
}

void FltkView::Changed(HWND window, Change change)
{
    Fl_Widget *widget = WidgetOf(window);
    if (widget == nullptr)
        return;
    switch (change) {
    case Change::Focus:
        if (Fl::focus() != widget && widget->visible_focus())
            widget->take_focus();
        break;
    case Change::SelectAll:
        if (auto *field = dynamic_cast<Fl_Input *>(widget)) {
            field->position(field->size(), 0);
            ReportCaret(field);
        }
        break;
    case Change::Caret:
        if (auto *field = dynamic_cast<Fl_Input *>(widget)) {
            const char *text = field->value();
            int caret = BytesBefore(text, window->caret), anchor = BytesBefore(text, window->anchor);
            if (caret != field->position() || anchor != field->mark())
                field->position(caret, anchor);
        }
        break;
    case Change::Redraw:
        widget->redraw();
        break;
    case Change::Active: // the desktop's doing, shown by it
        break;
    case Change::Enabled:
    case Change::Text:
    case Change::Checked:
    case Change::Scroll:
        Sync(window, widget);
        break;
    }
}

RECT FltkView::ScreenRect(HWND window)
{
    Fl_Widget *widget = WidgetOf(window);
    Fl_Window *top = widget != nullptr ? widget->top_window() : nullptr;
    if (top == nullptr || !top->shown())
        return {0, 0, 0, 0};
    // A window's own widget is at its origin; a control at its place in it.
    int x = top->x_root() + (widget == top ? 0 : widget->x()), y = top->y_root() + (widget == top ? 0 : widget->y());
    return {x, y, x + widget->w(), y + widget->h()};
}

void FltkView::Wait()
{
    Fl::wait();
}

void FltkView::Wake()
{
    Fl::awake();
}

namespace {

// The message box that is open, if any.
Fl_Window *openBox;

} // namespace

int FltkView::MessageBox(const std::string &text, const std::string &caption)
{
    int size = Scaled(fontSize + 1), margin = Scaled(20);
    fl_font(FL_HELVETICA, size);
    int textWidth = 0, textHeight = 0;
    fl_measure(text.c_str(), textWidth, textHeight, 0);
    int w = std::max(textWidth + 2 * margin, Scaled(200)), h = textHeight + Scaled(70);

    // A box with no owner opens in the middle of the screen, as Windows' does.
    Fl_Window box((Fl::w() - w) / 2, (Fl::h() - h) / 2, w, h);
    box.copy_label(caption.c_str());
    Fl_Box message(margin, Scaled(15), w - 2 * margin, textHeight);
    message.label(text.c_str());
    message.labelfont(FL_HELVETICA);
    message.labelsize(size);
    message.align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT | FL_ALIGN_TOP);
    Fl_Return_Button ok(w / 2 - Scaled(40), h - Scaled(40), Scaled(80), Scaled(25), "OK");
    ok.labelfont(FL_HELVETICA);
    ok.labelsize(size);
    ok.callback([](Fl_Widget *button, void *) { button->window()->hide(); });
    box.end();
    box.set_non_modal();
    box.show();
    Fl_Window *outer = openBox;
    openBox = &box;
    {
        KeyboardLent keyboard(box);
        // Esc closes the box through its window callback; Enter through OK.
        input->RunModalLoop([&box] { return !box.shown(); });
    }
    openBox = outer;
    return IDOK;
}

void FltkView::CloseMessageBox()
{
    if (openBox != nullptr)
        openBox->hide();
}

std::optional<ChosenFile> FltkView::ChooseFile(HWND owner, const FileRequest &request)
{
    (void)owner; // the dialog manager disables it meanwhile
    return ChooseFileOnDesktop(request, *input);
}
