// The Linux program with an observer inside, for the differential tests: the
// program on the FLTK view, which also answers requests on the socket whose
// descriptor SOLVANE_OBSERVER is, a line each, in the lines the Windows
// probe prints for the Windows program:
//   state  what a user sees of the panel and its boxes
//   rects  each control's place in the panel's client area, in pixels
// Each answer ends with a line "end".
#include <FL/Fl.H>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fltk/fltk_view.h"
#include "program.h"
#include "res/resource.h"
#include "user/dialog_manager.h"
#include "user/window.h"

namespace {

class ObservedView : public FltkView {
public:
    explicit ObservedView(int requests) : FltkView(DialogInput()), requests(requests) {}

    void Build(HWND dialog) override
    {
        FltkView::Build(dialog);
        panel = dialog;
        // Added after the display's own descriptor, so that the input read
        // in the same wait is handled before a request.
        Fl::add_fd(requests, FL_READ, Requested, this);
    }

    void Destroy(HWND dialog) override
    {
        if (dialog == panel) {
            Fl::remove_fd(requests);
            panel = nullptr;
        }
        FltkView::Destroy(dialog);
    }

    int MessageBox(const std::string &text, const std::string &caption) override
    {
        boxes.push_back(caption + ": " + text);
        int result = FltkView::MessageBox(text, caption);
        boxes.pop_back();
        return result;
    }

private:
    static void Requested(int fd, void *data)
    {
        auto *view = static_cast<ObservedView *>(data);
        char line[64];
        ssize_t length = read(fd, line, sizeof line - 1);
        if (length <= 0) {
            Fl::remove_fd(fd);
            return;
        }
        line[length] = '\0';
        view->request = line;
        // Answered in the next wait: by then the messages that input posted
        // have been handled too.
        Fl::add_timeout(0.0, Answer, view);
    }

    static void Answer(void *data)
    {
        auto *view = static_cast<ObservedView *>(data);
        std::string answer = view->panel == nullptr ? ""
                             : view->request.starts_with("rects") ? view->Rects()
                                                                  : view->State();
        answer += "end\n";
        if (write(view->requests, answer.data(), answer.size()) < 0)
            Fl::remove_fd(view->requests);
    }

    std::string State() const
    {
        std::string state;
        auto line = [&state](const std::string &text) { state += text + "\n"; };
        HWND focus = panel->focus;
        line("focus " + (!boxes.empty() ? std::string("box") : std::to_string(focus != nullptr ? focus->id : 0)));
        line(std::string("play ") + (Control(IDC_PLAY)->enabled ? "enabled" : "disabled"));
        line(std::string("stop ") + (Control(IDC_STOP)->enabled ? "enabled" : "disabled"));
        line(std::string("loop ") + (Control(IDC_LOOP)->checked ? "1" : "0"));
        for (int id : {IDC_FILE1, IDC_FILE2, IDC_FILE3, IDC_DELAY2, IDC_DELAY3, IDC_RATE1, IDC_RATE2, IDC_RATE3})
            line("text " + std::to_string(id) + " " + Control(id)->text);
        for (int id = IDC_VOLUME1; id <= IDC_BALANCE3; id++)
            line("scroll " + std::to_string(id) + " " + std::to_string(Control(id)->scrollPos));
        for (const std::string &box : boxes)
            line("box " + box);
        return state;
    }

    std::string Rects() const
    {
        std::string rects;
        for (const auto &control : panel->children) {
            const RECT &r = control->rect;
            rects += "rect " + std::to_string(control->id);
            for (LONG edge : {r.left, r.top, r.right, r.bottom})
                rects += " " + std::to_string(edge);
            rects += "\n";
        }
        return rects;
    }

    HWND Control(int id) const
    {
        for (const auto &control : panel->children)
            if (control->id == id)
                return control.get();
        std::abort();
    }

    int requests;
    HWND panel = nullptr;
    std::string request;
    std::vector<std::string> boxes; // "caption: text" of each box open, the newest last
};

} // namespace

int main()
{
    const char *requests = std::getenv("SOLVANE_OBSERVER");
    if (requests == nullptr || !FltkView::Open()) {
        std::fprintf(stderr, "observed_program: needs SOLVANE_OBSERVER and a display\n");
        return 1;
    }
    ObservedView view(std::atoi(requests));
    return RunProgram(view);
}
