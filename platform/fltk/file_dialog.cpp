#include "fltk/file_dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <dlfcn.h>
#include <gtk/gtk.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "fltk/desktop.h"

namespace {

// GTK, looked up in its library at run time so that the program runs where it
// is not installed. Each member has the type of the function it names.
#define GTK_FUNCTIONS(X)                                                                                       \
    X(gtk_init_check)                                                                                          \
    X(gtk_file_chooser_native_new)                                                                             \
    X(gtk_native_dialog_set_modal)                                                                             \
    X(gtk_native_dialog_show)                                                                                  \
    X(gtk_file_chooser_add_filter)                                                                             \
    X(gtk_file_chooser_set_filter)                                                                             \
    X(gtk_file_chooser_get_filter)                                                                             \
    X(gtk_file_chooser_get_filename)                                                                           \
    X(gtk_file_filter_new)                                                                                     \
    X(gtk_file_filter_set_name)                                                                                \
    X(gtk_file_filter_add_pattern)                                                                             \
    X(g_signal_connect_data)                                                                                   \
    X(g_main_context_pending)                                                                                  \
    X(g_main_context_iteration)                                                                                \
    X(g_object_unref)                                                                                          \
    X(g_type_class_ref)                                                                                        \
    X(gtk_widget_get_type)                                                                                     \
    X(g_free)

struct Gtk {
#define DECLARE(name) decltype(&::name) name = nullptr;
    GTK_FUNCTIONS(DECLARE)
#undef DECLARE
};

// GTK once it has started, or null where it is missing or cannot start.
const Gtk *LoadGtk()
{
    static const Gtk *loaded = []() -> const Gtk * {
        void *library = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_GLOBAL);
        if (library == nullptr)
            return nullptr;
        static Gtk gtk;
        bool found = true;
#define FIND(name) found &= (gtk.name = reinterpret_cast<decltype(gtk.name)>(dlsym(library, #name))) != nullptr;
        GTK_FUNCTIONS(FIND)
#undef FIND
        // Without a session bus GTK cannot store its settings, and warns of
        // it at every change: they stay in memory instead.
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
            setenv("GSETTINGS_BACKEND", "memory", 0);
        // A whole scale forced for the panel holds for the dialog too (GTK
        // follows GDK_SCALE and Xft.dpi by itself).
        double scale = DesktopScale();
        if (std::getenv("SOLVANE_SCALE") != nullptr && scale >= 2 && scale == std::floor(scale))
            setenv("GDK_SCALE", std::to_string((int)scale).c_str(), 1);
        if (!found)
            return nullptr;
        // When the program is on the accessibility bus already, ATK's focus
        // tracking has started before GTK's, so GTK's tracker, which readies
        // the widget class its window hooks look their signals up in, never
        // runs: the class is readied here.
        gtk.g_type_class_ref(gtk.gtk_widget_get_type());
        return gtk.gtk_init_check(nullptr, nullptr) ? &gtk : nullptr;
    }();
    return loaded;
}

// A pattern that matches without regard to case: "*.wav" becomes "*.[wW][aA][vV]".
std::string AnyCase(const std::string &pattern)
{
    std::string glob;
    for (char c : pattern) {
        unsigned char u = (unsigned char)c;
        if (std::isalpha(u))
            glob += std::string("[") + (char)std::tolower(u) + (char)std::toupper(u) + "]";
        else
            glob += c;
    }
    return glob;
}

struct GtkAnswer {
    bool done = false;
    int response = GTK_RESPONSE_CANCEL;
};

void OnResponse(GtkNativeDialog *, gint response, gpointer answer)
{
    auto *a = static_cast<GtkAnswer *>(answer);
    a->response = response;
    a->done = true;
}

// GTK's events are handled between FLTK's while its dialog is open.
const double gtkTurn = 0.01;

void TurnGtk(void *gtk)
{
    auto *g = static_cast<const Gtk *>(gtk);
    while (g->g_main_context_pending(nullptr))
        g->g_main_context_iteration(nullptr, FALSE);
    Fl::repeat_timeout(gtkTurn, TurnGtk, gtk);
}

std::optional<ChosenFile> ChooseWithGtk(const Gtk &gtk, const FileRequest &request, ViewInput &input)
{
    GtkFileChooserNative *dialog = gtk.gtk_file_chooser_native_new(request.title.c_str(), nullptr,
                                                                   GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    // Plain casts: GTK's checked ones would call into the library directly.
    auto *chooser = reinterpret_cast<GtkFileChooser *>(dialog);
    auto *native = reinterpret_cast<GtkNativeDialog *>(dialog);
    std::vector<GtkFileFilter *> filters;
    for (const FileFilter &filter : request.filters) {
        GtkFileFilter *f = gtk.gtk_file_filter_new();
        gtk.gtk_file_filter_set_name(f, filter.display.c_str());
        for (const std::string &pattern : filter.patterns)
            gtk.gtk_file_filter_add_pattern(f, pattern == "*.*" ? "*" : AnyCase(pattern).c_str());
        gtk.gtk_file_chooser_add_filter(chooser, f);
        filters.push_back(f);
    }
    if (request.filter >= 0 && request.filter < (int)filters.size())
        gtk.gtk_file_chooser_set_filter(chooser, filters[request.filter]);

    GtkAnswer answer;
    gtk.g_signal_connect_data(dialog, "response", G_CALLBACK(OnResponse), &answer, nullptr, (GConnectFlags)0);
    gtk.gtk_native_dialog_set_modal(native, TRUE);
    gtk.gtk_native_dialog_show(native);
    Fl::add_timeout(gtkTurn, TurnGtk, const_cast<Gtk *>(&gtk));
    input.RunModalLoop([&answer] { return answer.done; });
    Fl::remove_timeout(TurnGtk);

    std::optional<ChosenFile> chosen;
    if (answer.response == GTK_RESPONSE_ACCEPT) {
        if (gchar *name = gtk.gtk_file_chooser_get_filename(chooser)) {
            int index = 0;
            GtkFileFilter *current = gtk.gtk_file_chooser_get_filter(chooser);
            for (size_t i = 0; i < filters.size(); i++)
                index = filters[i] == current ? (int)i : index;
            chosen = ChosenFile{name, index};
            gtk.g_free(name);
        }
    }
    gtk.g_object_unref(dialog);
    return chosen;
}

std::optional<ChosenFile> ChooseWithFltk(const FileRequest &request, ViewInput &input)
{
    // FLTK's filter syntax: "Name (pattern)" entries separated by tabs, with
    // {a,b} for several patterns; "*.*" means every file here.
    std::string filters;
    for (const FileFilter &filter : request.filters) {
        std::string name = filter.display.substr(0, filter.display.find('('));
        std::string patterns;
        bool everything = false;
        for (const std::string &p : filter.patterns) {
            everything |= p == "*.*" || p == "*";
            patterns += (patterns.empty() ? "" : ",") + p;
        }
        if (!filters.empty())
            filters += '\t';
        filters += name + " (" + (everything ? std::string("*") : "{" + patterns + "}") + ")";
    }
    Fl_File_Chooser chooser(".", filters.c_str(), Fl_File_Chooser::SINGLE, request.title.c_str());
    chooser.filter_value(request.filter);
    chooser.show();
    input.RunModalLoop([&chooser] { return !chooser.shown(); });
    if (chooser.value() == nullptr)
        return std::nullopt;
    return ChosenFile{chooser.value(), chooser.filter_value()};
}

} // namespace

std::optional<ChosenFile> ChooseFileOnDesktop(const FileRequest &request, ViewInput &input)
{
    if (const Gtk *gtk = LoadGtk())
        return ChooseWithGtk(*gtk, request, input);
    return ChooseWithFltk(request, input);
}
