#include "access/accessibility.h"

#include <FL/Enumerations.H>
#include <atk-bridge.h>
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

AtkObject *programRoot;
std::function<void()> listening;
guint (*addListener)(GSignalEmissionHook listener, const gchar *eventType);
guint listeningToldSource;

gboolean TellListening(gpointer)
{
    listeningToldSource = 0;
    listening();
    return G_SOURCE_REMOVE;
}

// The bridge hooks the program's ATK signals only once a screen reader has
// asked for events (and again after the last one left and another came):
// what the program reported before went to no one. Once the hooks are all
// in, the program says again where the keyboard is.
guint AddListener(GSignalEmissionHook listener, const gchar *eventType)
{
    guint id = addListener(listener, eventType);
    if (listeningToldSource == 0)
        listeningToldSource = g_idle_add(TellListening, nullptr);
    return id;
}

AtkObject *Root()
{
    return programRoot;
}

const gchar *ToolkitName()
{
    return "FLTK";
}

const gchar *ToolkitVersion()
{
    static const std::string version = std::to_string(FL_MAJOR_VERSION) + "." + std::to_string(FL_MINOR_VERSION) +
                                       "." + std::to_string(FL_PATCH_VERSION);
    return version.c_str();
}

bool SessionBusNamed()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return true;
    // Where a desktop's user session keeps it without saying so.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    return runtime != nullptr && std::filesystem::exists(std::filesystem::path(runtime) / "bus", error);
}

void StartBridge()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    auto *util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    addListener = util->add_global_event_listener;
    util->add_global_event_listener = AddListener;
    g_set_prgname("solvane");
    atk_bridge_adaptor_init(nullptr, nullptr);
}

bool IsEnabledIn(GVariant *properties)
{
    gboolean enabled = FALSE;
    return g_variant_lookup(properties, "IsEnabled", "b", &enabled) && enabled;
}

// A screen reader switched on while the program runs.
void StatusChanged(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *, GVariant *parameters,
                   gpointer)
{
    GVariant *changed = g_variant_get_child_value(parameters, 1);
    if (IsEnabledIn(changed))
        StartBridge();
    g_variant_unref(changed);
}

// The switch as it stands when the program starts; the connection stays open
// for its changes, for the program's life.
void StatusRead(GObject *bus, GAsyncResult *result, gpointer)
{
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (reply == nullptr)
        return; // no accessibility service: nothing to wait for
    g_dbus_connection_signal_subscribe(G_DBUS_CONNECTION(bus), "org.a11y.Bus", "org.freedesktop.DBus.Properties",
                                       "PropertiesChanged", "/org/a11y/bus", "org.a11y.Status",
                                       G_DBUS_SIGNAL_FLAGS_NONE, StatusChanged, nullptr, nullptr);
    GVariant *properties = g_variant_get_child_value(reply, 0);
    if (IsEnabledIn(properties))
        StartBridge();
    g_variant_unref(properties);
    g_variant_unref(reply);
}

void Connected(GObject *, GAsyncResult *result, gpointer)
{
    GDBusConnection *bus = g_bus_get_finish(result, nullptr);
    if (bus == nullptr)
        return;
    g_dbus_connection_call(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "GetAll",
                           g_variant_new("(s)", "org.a11y.Status"), G_VARIANT_TYPE("(a{sv})"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, StatusRead, nullptr);
}

} // namespace

bool ServeScreenReaders(AtkObject *root, std::function<void()> heard)
{
    const char *off = std::getenv("NO_AT_BRIDGE");
    if ((off != nullptr && std::string(off) == "1") || !SessionBusNamed())
        return false;
    programRoot = root;
    listening = std::move(heard);
    // Asked without waiting, so that the panel shows as soon as ever: the
    // answer comes on the main context, and the bridge starts then.
    g_bus_get(G_BUS_TYPE_SESSION, nullptr, Connected, nullptr);
    return true;
}
