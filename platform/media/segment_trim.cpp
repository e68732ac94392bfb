#include "media/segment_trim.h"

#include <gst/audio/audio.h>

#include <algorithm>
#include <cstdint>

namespace {

struct Trim {
    std::optional<EncoderSilence> silence;
    GstAudioInfo format;
    GstSegment segment;
    bool formatKnown = false, segmentKnown = false;
};

// Timestamps are frame counts rounded to nanoseconds: rounded back to the
// nearest frame, they give the count again.
GstClockTime TimeOf(uint64_t frames, int rate)
{
    return gst_util_uint64_scale_int_round(frames, GST_SECOND, rate);
}

uint64_t FrameAt(GstClockTime time, int rate)
{
    return gst_util_uint64_scale_int_round(time, rate, GST_SECOND);
}

// The segment with the encoder's silence left out: it starts where the
// sound does, so running time 0 is the sound's first frame, and ends with it.
void Narrow(GstSegment &segment, const EncoderSilence &silence, int rate)
{
    GstClockTime start = segment.start + TimeOf(silence.skip, rate);
    GstClockTime stop = segment.start + TimeOf(silence.skip + silence.frames, rate);
    if (GST_CLOCK_TIME_IS_VALID(segment.stop) && segment.stop < stop)
        stop = segment.stop;
    segment.start = segment.position = start;
    segment.stop = stop;
}

GstPadProbeReturn OnEvent(Trim &trim, GstPadProbeInfo *info)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(event) == GST_EVENT_CAPS) {
        GstCaps *caps;
        gst_event_parse_caps(event, &caps);
        // A damaged file's stream may say a rate or a frame size of 0.
        trim.formatKnown = gst_audio_info_from_caps(&trim.format, caps) && GST_AUDIO_INFO_RATE(&trim.format) > 0 &&
                           GST_AUDIO_INFO_BPF(&trim.format) > 0;
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        gst_event_copy_segment(event, &trim.segment);
        trim.segmentKnown = trim.segment.format == GST_FORMAT_TIME;
        if (trim.segmentKnown && trim.silence && trim.formatKnown) {
            Narrow(trim.segment, *trim.silence, GST_AUDIO_INFO_RATE(&trim.format));
            gst_event_unref(event);
            GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_segment(&trim.segment);
        }
    }
    return GST_PAD_PROBE_OK;
}

// Cut to the frame: GStreamer's own clipping rounds a part of a frame left
// over at the end into one more frame.
GstPadProbeReturn OnBuffer(Trim &trim, GstPadProbeInfo *info)
{
    GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!trim.formatKnown || !trim.segmentKnown || !GST_BUFFER_PTS_IS_VALID(buffer))
        return GST_PAD_PROBE_OK;
    int rate = GST_AUDIO_INFO_RATE(&trim.format), frameBytes = GST_AUDIO_INFO_BPF(&trim.format);
    // A buffer's audio meta (which every planar one has) says its frames: its
    // memory may hold more (avdec_aac gives one frame in a packet's room).
    GstAudioMeta *layout = gst_buffer_get_audio_meta(buffer);
    uint64_t first = FrameAt(GST_BUFFER_PTS(buffer), rate);
    uint64_t end = first + (layout != nullptr ? layout->samples : gst_buffer_get_size(buffer) / frameBytes);
    uint64_t start = FrameAt(trim.segment.start, rate);
    uint64_t stop = GST_CLOCK_TIME_IS_VALID(trim.segment.stop) ? FrameAt(trim.segment.stop, rate) : UINT64_MAX;
    if (end <= start || first >= stop)
        return GST_PAD_PROBE_DROP; // wholly outside: the pad lets go of it
    if (first >= start && end <= stop)
        return GST_PAD_PROBE_OK;
    uint64_t from = std::max(first, start), to = std::min(end, stop);
    buffer = gst_audio_buffer_truncate(buffer, frameBytes, from - first, to - from);
    GST_BUFFER_PTS(buffer) = TimeOf(from, rate);
    GST_BUFFER_DURATION(buffer) = TimeOf(to, rate) - TimeOf(from, rate);
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn OnData(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    Trim &trim = *static_cast<Trim *>(data);
    if ((GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER) != 0)
        return OnBuffer(trim, info);
    return OnEvent(trim, info);
}

} // namespace

void TrimToSegment(GstPad *pad, std::optional<EncoderSilence> silence)
{
    auto *trim = new Trim{std::move(silence), {}, {}};
    gst_pad_add_probe(pad, (GstPadProbeType)(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM), OnData,
                      trim, [](gpointer data) { delete static_cast<Trim *>(data); });
}
