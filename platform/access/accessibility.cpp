#include "access/accessibility.h"

#include <FL/Enumerations.H>
#include <atk-bridge.h>
#include <gio/gio.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

AtkObject *programRoot;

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

} // namespace

bool AccessibilityWanted()
{
    const char *off = std::getenv("NO_AT_BRIDGE");
    if ((off != nullptr && std::string(off) == "1") || !SessionBusNamed())
        return false;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr)
        return false;
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.a11y.Status", "IsEnabled"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 1000,
        nullptr, nullptr);
    g_object_unref(bus);
    if (reply == nullptr)
        return false;
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    bool enabled = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return enabled;
}

bool StartAccessibility(AtkObject *root)
{
    programRoot = root;
    auto *util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = Root;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    g_set_prgname("solvane");
    return atk_bridge_adaptor_init(nullptr, nullptr) == 0;
}
