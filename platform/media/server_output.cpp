/*
 * Defines a GStreamer base sink whose instance owns one ServerStream and hands each of the sink's
 * hooks on to it. State changes open, play, pause and close the stream, caps connect it to the
 * file's rate, each buffer is written as whole frames, and end-of-stream drains it first. The
 * stream pointer is null after init until MakeServerOutput sets it, and Finalize deletes it.
 * Unlock and UnlockStop set and clear the stream's unlocked flag, so a write or wait blocked in
 * the stream returns to the base sink's preroll wait.
 */
#include "media/server_output.h"

#include <gst/audio/audio.h>
#include <gst/base/gstbasesink.h>

#include "media/server_stream.h"

namespace {

const char *const stereoFloat =
    "audio/x-raw, format=(string)F32LE, layout=(string)interleaved, channels=(int)2, rate=(int)[1, 384000]";

} // namespace

struct ServerOutput {
    GstBaseSink parent;
    ServerStream *stream;
};

struct ServerOutputClass {
    GstBaseSinkClass parent_class;
};

G_DEFINE_TYPE(ServerOutput, server_output, GST_TYPE_BASE_SINK)

namespace {

// Valid only for elements of this type made through MakeServerOutput; any other object gives a bad
// cast or a null stream.
ServerStream &StreamOf(gpointer element)
{
    return *reinterpret_cast<ServerOutput *>(element)->stream;
}

GstStateChangeReturn ChangeState(GstElement *element, GstStateChange transition)
{
    ServerStream &stream = StreamOf(element);
    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY:
        // With no server answering, the element cannot reach READY.
        if (!stream.Open())
            return GST_STATE_CHANGE_FAILURE;
        break;
    case GST_STATE_CHANGE_PAUSED_TO_PLAYING:
        stream.Play();
        break;
    case GST_STATE_CHANGE_PLAYING_TO_PAUSED:
        stream.Pause(); // silent at once, before the streaming thread hears of it
        break;
    default:
        break;
    }
    // The stream is opened, played or paused before the parent runs its change, but closed only
    // after the parent has finished going to NULL.
    GstStateChangeReturn result = GST_ELEMENT_CLASS(server_output_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_READY_TO_NULL)
        stream.Close();
    return result;
}

gboolean SetCaps(GstBaseSink *sink, GstCaps *caps)
{
    GstAudioInfo info;
    return gst_audio_info_from_caps(&info, caps) && StreamOf(sink).Connect(info);
}

GstFlowReturn Render(GstBaseSink *sink, GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_FLOW_ERROR;
    // Integer division drops a partial frame left at the end of a buffer.
    GstFlowReturn flow = StreamOf(sink).Write(reinterpret_cast<const float *>(map.data), map.size / ServerStream::FRAME_BYTES);
    gst_buffer_unmap(buffer, &map);
    return flow;
}

gboolean Event(GstBaseSink *sink, GstEvent *event)
{
    // The end is reported once the stream has played to it.
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS && !StreamOf(sink).Drain()) {
        gst_event_unref(event);
        return FALSE;
    }
    return GST_BASE_SINK_CLASS(server_output_parent_class)->event(sink, event);
}

gboolean Unlock(GstBaseSink *sink)
{
    // The base sink calls this to wake a blocked render when flushing or pausing.
    StreamOf(sink).Unlock(true);
    return TRUE;
}

gboolean UnlockStop(GstBaseSink *sink)
{
    StreamOf(sink).Unlock(false);
    return TRUE;
}

void Finalize(GObject *object)
{
    delete reinterpret_cast<ServerOutput *>(object)->stream;
    G_OBJECT_CLASS(server_output_parent_class)->finalize(object);
}

} // namespace

static void server_output_class_init(ServerOutputClass *klass)
{
    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    GstBaseSinkClass *sink = GST_BASE_SINK_CLASS(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    element->change_state = ChangeState;
    sink->set_caps = SetCaps;
    sink->render = Render;
    sink->event = Event;
    sink->unlock = Unlock;
    sink->unlock_stop = UnlockStop;
    gst_element_class_set_static_metadata(element, "Server output", "Sink/Audio",
                                          "Plays through the sound server, which applies levels and rate", "SOLVANE");
    GstCaps *caps = gst_caps_from_string(stereoFloat);
    gst_element_class_add_pad_template(element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, caps));
    gst_caps_unref(caps);
}

static void server_output_init(ServerOutput *self)
{
    self->stream = nullptr;
    // The server paces the stream and its buffer holds the preroll: no
    // clock to wait for, no preroll to wait for.
    gst_base_sink_set_sync(GST_BASE_SINK(self), FALSE);
    gst_base_sink_set_async_enabled(GST_BASE_SINK(self), FALSE);
}

GstElement *MakeServerOutput(const std::string &streamName)
{
    auto *output = reinterpret_cast<ServerOutput *>(g_object_new(server_output_get_type(), nullptr));
    // The element owns the stream from here; Finalize deletes it.
    output->stream = new ServerStream(GST_BASE_SINK(output), streamName);
    return GST_ELEMENT(output);
}

bool IsServerOutput(GstElement *element)
{
    return G_TYPE_CHECK_INSTANCE_TYPE(element, server_output_get_type());
}

void SetServerOutputLevels(GstElement *output, ChannelGains gains, double rate)
{
    StreamOf(output).SetLevels(gains, rate);
}
