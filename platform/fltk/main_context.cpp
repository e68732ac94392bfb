#include "fltk/main_context.h"

#include <FL/Fl.H>
#include <glib.h>

#include <algorithm>
#include <vector>

namespace {

// The descriptors FLTK watches for the context now.
std::vector<GPollFD> watched;

void Turn();

void DescriptorReady(int, void *)
{
    Turn();
}

void TimedOut(void *)
{
    Turn();
}

int FltkEvents(gushort events)
{
    return ((events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) ? FL_READ : 0) | ((events & G_IO_OUT) ? FL_WRITE : 0) |
           ((events & G_IO_PRI) ? FL_EXCEPT : 0);
}

bool SameWatch(const GPollFD &a, const GPollFD &b)
{
    return a.fd == b.fd && a.events == b.events;
}

void Watch(const std::vector<GPollFD> &descriptors)
{
    auto in = [](const std::vector<GPollFD> &list, const GPollFD &fd) {
        return std::any_of(list.begin(), list.end(), [&fd](const GPollFD &other) { return SameWatch(fd, other); });
    };
    for (const GPollFD &old : watched) {
        if (!in(descriptors, old))
            Fl::remove_fd(old.fd);
    }
    for (const GPollFD &fd : descriptors) {
        if (!in(watched, fd))
            Fl::add_fd(fd.fd, FltkEvents(fd.events), DescriptorReady);
    }
    watched = descriptors;
}

// One turn of the context without waiting: what is ready is dispatched, then
// FLTK is told what to wait for next. A turn may run inside another (a
// dispatched source that opens a box runs the loop), as GLib allows.
void Turn()
{
    GMainContext *context = g_main_context_default();
    gint priority = 0, timeout = -1;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> descriptors(8);
    gint count;
    while ((count = g_main_context_query(context, priority, &timeout, descriptors.data(), (gint)descriptors.size())) >
           (gint)descriptors.size())
        descriptors.resize(count);
    descriptors.resize(count);
    g_poll(descriptors.data(), count, 0);
    bool dispatched = g_main_context_check(context, priority, descriptors.data(), count);
    if (dispatched)
        g_main_context_dispatch(context);

    Watch(descriptors);
    Fl::remove_timeout(TimedOut);
    // What was dispatched may have added sources: another turn asks again.
    if (dispatched)
        timeout = 0;
    if (timeout >= 0)
        Fl::add_timeout(timeout / 1000.0, TimedOut);
}

} // namespace

void RunMainContextInFltk()
{
    // The UI thread holds the context for good: GLib wakes a context's
    // poll (here, FLTK's) for a source another thread adds only while some
    // thread holds it.
    if (g_main_context_acquire(g_main_context_default()))
        Turn();
}
