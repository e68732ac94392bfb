#include "media/thread_priority.h"

#include <gio/gio.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "media/debug.h"

namespace {

// Round robin at a low realtime priority, within RTKit's usual ceiling of 20
// and below the sound server's own threads.
const int PRIORITY = 10;
// RTKit serves only processes that bound the CPU time a realtime thread may
// take without blocking; ours block on the clock every slice.
const rlim_t REALTIME_SLICE_US = 200000;

bool AskKernel()
{
    sched_param param = {};
    param.sched_priority = PRIORITY;
    return sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0;
}

bool AskRtkit()
{
    rlimit limit = {REALTIME_SLICE_US, REALTIME_SLICE_US};
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0)
        return false;
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    GVariant *reply = nullptr;
    if (bus != nullptr) {
        reply = g_dbus_connection_call_sync(bus, "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
                                            "org.freedesktop.RealtimeKit1", "MakeThreadRealtime",
                                            g_variant_new("(tu)", (guint64)gettid(), (guint32)PRIORITY), nullptr,
                                            G_DBUS_CALL_FLAGS_NONE, 500, nullptr, &error);
        g_object_unref(bus);
    }
    if (reply == nullptr) {
        GST_INFO("no realtime priority from RTKit: %s", error->message);
        g_error_free(error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace

bool RaiseStreamingThread()
{
    return AskKernel() || AskRtkit();
}
