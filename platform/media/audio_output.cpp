#include "media/audio_output.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "media/audio_stage.h"
#include "media/capture.h"
#include "media/debug.h"
#include "media/server_output.h"

namespace {

GQuark StageQuark()
{
    static GQuark quark = g_quark_from_static_string("solvane-output-stage");
    return quark;
}

GQuark SilencedQuark()
{
    static GQuark quark = g_quark_from_static_string("solvane-output-silenced");
    return quark;
}

// A device's buffer, behind the audio stage: at 80 ms three tracks play
// without an underflow while every core is busy, and a level or rate change
// is still heard within about 55 ms. It is refilled every 10 ms.
const gint64 DEVICE_BUFFER_US = 80000;
const gint64 DEVICE_REFILL_US = 10000;

GstElement *MakeDevice(const char *factory)
{
    GstElement *sink = MakeElement(factory);
    if (sink != nullptr)
        g_object_set(sink, "buffer-time", DEVICE_BUFFER_US, "latency-time", DEVICE_REFILL_US, nullptr);
    return sink;
}

GstElement *MakeSilent()
{
    GstElement *sink = MakeElement("fakesink");
    if (sink != nullptr)
        g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Says once, not for every file, when the sound goes silent or comes back.
void ReportSilence(bool silent)
{
    static std::atomic<int> reported{-1}; // nothing yet
    int before = reported.exchange(silent);
    if (silent && before != 1)
        std::fprintf(stderr, "solvane: no audio device; playing into a silent output\n");
    else if (!silent && before == 1)
        std::fprintf(stderr, "solvane: the audio device is back\n");
}

using MakeOutput = std::function<GstElement *()>;

// The outputs to try in turn, each made only when its turn comes.
std::vector<MakeOutput> OutputChoices(const std::string &name, const std::string &streamName)
{
    const char *setting = std::getenv("SOLVANE_AUDIO");
    std::string value = setting != nullptr ? setting : "";
    if (value == "null")
        return {MakeSilent};
    if (value.rfind("capture:", 0) == 0)
        return {[path = value.substr(8) + "/" + name + ".wav"] { return MakeCaptureSink(path); }};
    return {[streamName] { return MakeServerOutput(streamName); }, [] { return MakeDevice("alsasink"); }, MakeSilent};
}

// The audio stage and what takes its output to the device's rate and format,
// from `from` to `output`; the stage, or null when an element is missing.
GstElement *AddStage(GstElement *bin, GstElement *from, GstElement *output)
{
    GstElement *path[] = {MakeAudioStage(), MakeElement("audioresample"), MakeElement("audioconvert")};
    bool complete = true;
    for (GstElement *element : path)
        complete &= element != nullptr;
    if (!complete) {
        for (GstElement *element : path) {
            if (element != nullptr)
                gst_object_unref(gst_object_ref_sink(element));
        }
        return nullptr;
    }
    g_object_set(path[2], "dithering", 0, nullptr);
    gst_bin_add_many(GST_BIN(bin), path[0], path[1], path[2], nullptr);
    gst_element_link_many(from, path[0], path[1], path[2], output, nullptr);
    for (size_t i = std::size(path); i-- > 0;)
        gst_element_sync_state_with_parent(path[i]);
    return path[0];
}

// Whether the output's device opens. Tried before the output joins the
// bin: a child that fails its state change would take the bin's own with it.
bool Opens(GstElement *output)
{
    if (gst_element_set_state(output, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE)
        return true;
    gst_element_set_state(output, GST_STATE_NULL);
    return false;
}

// A lost output's input: each buffer waits for its time on the pipeline's
// clock, as the device would have played it, and goes no further; the end
// is reported in the output's name.
GstPadProbeReturn PaceSilently(GstPad *pad, GstPadProbeInfo *info, gpointer)
{
    GstElement *output = GST_PAD_PARENT(pad);
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        AwaitPlayingTime(output, GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
        return GST_PAD_PROBE_DROP;
    }
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_EOS) {
        gst_element_post_message(output, gst_message_new_eos(GST_OBJECT(output)));
        return GST_PAD_PROBE_DROP;
    }
    return GST_PAD_PROBE_PASS;
}

// A sink whose device went away may hold a buffer, waiting to be played
// again; a flush lets it go. Without async the flush does not take the
// pipeline back to prerolling, and without a time reset the clock's base
// stays.
void ReleaseHeldBuffer(GstElement *output)
{
    g_object_set(output, "async", FALSE, nullptr);
    GstPad *input = gst_element_get_static_pad(output, "sink");
    GstEvent *segment = gst_pad_get_sticky_event(input, GST_EVENT_SEGMENT, 0);
    gst_pad_send_event(input, gst_event_new_flush_start());
    gst_pad_send_event(input, gst_event_new_flush_stop(FALSE));
    if (segment != nullptr)
        gst_pad_send_event(input, segment); // the flush took it
    gst_object_unref(input);
}

} // namespace

GstElement *AttachAudioOutput(GstElement *bin, GstElement *from, const std::string &name,
                              const std::string &streamName)
{
    std::vector<MakeOutput> choices = OutputChoices(name, streamName);
    for (size_t i = 0; i < choices.size(); i++) {
        GstElement *output = choices[i]();
        if (output == nullptr)
            continue;
        gst_object_ref_sink(output);
        if (!Opens(output)) {
            gst_object_unref(output);
            continue;
        }
        gst_bin_add(GST_BIN(bin), output);
        gst_element_sync_state_with_parent(output);
        gst_object_unref(output);
        GstElement *controls = output;
        if (IsServerOutput(output)) {
            gst_element_link(from, output);
        } else {
            controls = AddStage(bin, from, output);
            if (controls == nullptr)
                return nullptr; // the output stays in the bin, unlinked
            g_object_set_qdata(G_OBJECT(output), StageQuark(), controls);
        }
        if (choices.size() > 1)
            ReportSilence(i + 1 == choices.size()); // the last choice is the silent one
        return controls;
    }
    return nullptr;
}

void SetOutputLevels(GstElement *controls, ChannelGains gains, double rate)
{
    if (IsServerOutput(controls)) {
        SetServerOutputLevels(controls, gains, rate);
    } else {
        SetStageGains(controls, gains.left, gains.right);
        SetStageRate(controls, rate);
    }
}

bool IsAudioOutput(GstObject *object)
{
    return g_object_get_qdata(G_OBJECT(object), StageQuark()) != nullptr;
}

void SilenceLostOutput(GstElement *output)
{
    // Several errors come from a device that went away; the first one acts.
    if (g_object_get_qdata(G_OBJECT(output), SilencedQuark()) != nullptr)
        return;
    g_object_set_qdata(G_OBJECT(output), SilencedQuark(), output);
    GST_WARNING_OBJECT(output, "the audio device went away; playing on silently");
    SetStageOutputLost(static_cast<GstElement *>(g_object_get_qdata(G_OBJECT(output), StageQuark())));
    GstPad *input = gst_element_get_static_pad(output, "sink");
    gst_pad_add_probe(input, (GstPadProbeType)(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      PaceSilently, nullptr, nullptr);
    gst_object_unref(input);
    // Not on this thread: it may be the one the sink holds, or hold the
    // device's lock that the sink waits for. Nor on the teardown thread,
    // which may be the one reporting and must not wait for itself.
    gst_object_ref(output);
    std::thread([output] {
        ReleaseHeldBuffer(output);
        gst_object_unref(output);
    }).detach();
}
