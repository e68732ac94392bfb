#include "media/server_output.h"

#include <gst/audio/audio.h>
#include <gst/base/gstbasesink.h>
#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

#include <algorithm>
#include <vector>

#include "media/debug.h"
#include "media/server_levels.h"

namespace {

const char *const stereoFloat =
    "audio/x-raw, format=(string)F32LE, layout=(string)interleaved, channels=(int)2, rate=(int)[1, 384000]";
const size_t FRAME_BYTES = 2 * sizeof(float);
// What the server holds of a stream: long enough that a busy machine does not
// empty it. The levels and rate are applied after it, so its length costs no
// control anything.
const pa_usec_t BUFFER_US = 500000;
// The server asks for more in pieces of this length, and starts a stream,
// or starts it again after running dry, once it holds this much.
const pa_usec_t REQUEST_US = 20000;
// The longest a server may take to answer a new client.
const pa_usec_t CONNECT_TIMEOUT_US = 2000000;

// One stream to the server with its own connection and its thread
// (PulseAudio's threaded main loop). The loop's lock guards every member
// below; the loop's thread holds it while it runs a callback.
class ServerStream {
public:
    // The loop's thread runs for the stream's whole life, so that any
    // thread may take its lock at any time.
    ServerStream(GstBaseSink *sink, std::string name);
    ~ServerStream();
    ServerStream(const ServerStream &) = delete;
    ServerStream &operator=(const ServerStream &) = delete;

    // READY: connects to the server; false when none answers.
    bool Open();
    void Close();
    // The stream for the caps' rate, corked, at the track's levels.
    bool Connect(const GstAudioInfo &info);
    void Disconnect();

    // Streaming thread, the sink's preroll lock held: plays the frames,
    // waiting while the server's buffer is full.
    GstFlowReturn Write(const float *frames, size_t count);
    // Streaming thread, at the end of the stream: waits until what was
    // written has played. False when the sink is flushing.
    bool Drain();

    // State changes: PLAYING starts the stream once it has sound, PAUSED
    // silences it at once.
    void Play();
    void Pause();
    // The sink's unlock: a writer waiting for the server returns.
    void Unlock(bool unlocked);

    // Any thread.
    void SetLevels(ChannelGains gains, double rate);

private:
    static void OnContextState(pa_context *, void *self);
    static void OnStreamState(pa_stream *, void *self);
    static void OnWritable(pa_stream *, size_t, void *self);
    static void OnDrained(pa_stream *, int, void *self);
    static void OnUnderflow(pa_stream *, void *self);
    static void OnTimingUpdate(pa_stream *, void *self);
    static void OnConnectTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self);
    static void OnSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self);
    static void OnAnswered(pa_context *, int, void *self);
    static void OnVolumeSet(pa_context *, int, void *self);
    static void OnRateSet(pa_stream *, int, void *self);

    bool StreamReady() const { return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY; }
    void Wait() { pa_threaded_mainloop_wait(loop_); }
    void Operate(pa_operation *operation);
    void Cork(bool corked);
    void SendLevels();
    void StreamLost();
    GstClockTime RunningNow() const;
    // Plays frames into nothing at the pace the server would have: the
    // stream goes on silently to its end.
    GstFlowReturn PaceSilently(size_t count);
    double FramesPerSecond() const { return fileRate_ * rate_; }

    GstBaseSink *const sink_;
    const std::string name_;
    pa_threaded_mainloop *loop_ = nullptr;
    pa_context *context_ = nullptr;
    pa_stream *stream_ = nullptr;
    bool timedOut_ = false;
    bool flat_ = false; // the device's volume follows its loudest stream
    bool playing_ = false, corked_ = true, unlocked_ = false, lost_ = false;
    bool draining_ = false, drained_ = false;
    uint32_t fileRate_ = 0;
    size_t written_ = 0; // frames since the stream connected
    ChannelGains gains_{1.0f, 1.0f};
    double rate_ = 1.0;
    // What the server has been told, and whether it is still answering.
    ChannelGains sentGains_{1.0f, 1.0f};
    uint32_t sentRate_ = 0;
    bool volumeBusy_ = false, rateBusy_ = false;
    // How much the server held at the last timing update, and when: a stream
    // lost plays that much more in silence.
    pa_usec_t heldUs_ = 0;
    GstClockTime heldAt_ = GST_CLOCK_TIME_NONE;
    GstClockTime silentUntil_ = 0; // running time the silent output has played to
    GstClockID pacing_ = nullptr;  // the silent output's wait, which an unlock ends
    std::vector<float> scaled_;   // flat volumes: the frames at the track's levels
};

// Lets an operation run on without waiting for its answer; whether it was
// sent at all.
bool Forget(pa_operation *operation)
{
    if (operation == nullptr)
        return false;
    pa_operation_unref(operation);
    return true;
}

class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *loop_;
};

ServerStream::ServerStream(GstBaseSink *sink, std::string name)
    : sink_(sink), name_(std::move(name)), loop_(pa_threaded_mainloop_new())
{
    pa_threaded_mainloop_start(loop_);
}

ServerStream::~ServerStream()
{
    Close();
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool ServerStream::Open()
{
    LoopLock hold(loop_);
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "SOLVANE");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "solvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "solvane");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "SOLVANE", properties);
    pa_proplist_free(properties);
    pa_context_set_state_callback(context_, OnContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        GST_INFO_OBJECT(sink_, "no sound server: %s", pa_strerror(pa_context_errno(context_)));
        return false; // the state change back to NULL closes
    }
    pa_time_event *timeout = pa_context_rttime_new(context_, pa_rtclock_now() + CONNECT_TIMEOUT_US,
                                                   OnConnectTimeout, this);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !timedOut_)
        Wait();
    pa_threaded_mainloop_get_api(loop_)->time_free(timeout);
    if (state != PA_CONTEXT_READY) {
        GST_INFO_OBJECT(sink_, "no sound server: %s", timedOut_ ? "no answer" : pa_strerror(pa_context_errno(context_)));
        return false; // the state change back to NULL closes
    }
    // The stream goes to the default device, unless the server moves it.
    Operate(pa_context_get_sink_info_by_name(context_, "@DEFAULT_SINK@", OnSinkInfo, this));
    return true;
}

void ServerStream::Close()
{
    LoopLock hold(loop_);
    Disconnect();
    if (context_ == nullptr)
        return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    lost_ = false;
}

// Waits for an operation's answer; its callback, which signals, has run
// when it returns.
void ServerStream::Operate(pa_operation *operation)
{
    if (operation == nullptr)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        Wait();
    pa_operation_unref(operation);
}

bool ServerStream::Connect(const GstAudioInfo &info)
{
    LoopLock hold(loop_);
    if (stream_ != nullptr && fileRate_ == (uint32_t)GST_AUDIO_INFO_RATE(&info))
        return true;
    Disconnect();
    fileRate_ = GST_AUDIO_INFO_RATE(&info);
    if (context_ == nullptr || pa_context_get_state(context_) != PA_CONTEXT_READY) {
        StreamLost();
        return true; // plays on silently
    }
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, ServerRateOf(fileRate_, rate_), 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name_.c_str());
    stream_ = pa_stream_new_with_proplist(context_, name_.c_str(), &spec, &map, properties);
    pa_proplist_free(properties);
    if (stream_ == nullptr) {
        GST_WARNING_OBJECT(sink_, "no stream: %s", pa_strerror(pa_context_errno(context_)));
        StreamLost();
        return true;
    }
    pa_stream_set_state_callback(stream_, OnStreamState, this);
    pa_stream_set_write_callback(stream_, OnWritable, this);
    pa_stream_set_underflow_callback(stream_, OnUnderflow, this);
    pa_stream_set_latency_update_callback(stream_, OnTimingUpdate, this);
    pa_buffer_attr buffer{(uint32_t)-1, (uint32_t)pa_usec_to_bytes(BUFFER_US, &spec),
                          (uint32_t)pa_usec_to_bytes(REQUEST_US, &spec), (uint32_t)pa_usec_to_bytes(REQUEST_US, &spec),
                          (uint32_t)-1};
    auto flags = (pa_stream_flags_t)(PA_STREAM_START_CORKED | PA_STREAM_VARIABLE_RATE | PA_STREAM_INTERPOLATE_TIMING |
                                     PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_EARLY_REQUESTS);
    // Given at connect, the track's volume is the stream's from its first
    // sample: a server does not put a remembered one in its place.
    pa_cvolume volume = ServerVolumeOf(gains_);
    if (pa_stream_connect_playback(stream_, nullptr, &buffer, flags, flat_ ? nullptr : &volume, nullptr) < 0) {
        GST_WARNING_OBJECT(sink_, "the stream does not connect: %s", pa_strerror(pa_context_errno(context_)));
        StreamLost();
        return true;
    }
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(stream_)) == PA_STREAM_CREATING)
        Wait();
    if (state != PA_STREAM_READY)
        return true; // lost, said by the state callback
    sentGains_ = gains_;
    sentRate_ = spec.rate;
    corked_ = true;
    written_ = 0;
    lost_ = false;
    // PipeWire's session manager restores a remembered volume when the
    // stream appears, even one given at connect: the track's goes again.
    if (!flat_)
        Operate(pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &volume, OnAnswered, this));
    return true;
}

void ServerStream::Disconnect()
{
    if (stream_ == nullptr)
        return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    volumeBusy_ = rateBusy_ = false;
}

void ServerStream::StreamLost()
{
    if (lost_)
        return;
    lost_ = true;
    GST_WARNING_OBJECT(sink_, "the sound server went away; playing on silently");
    // What the server held is played in silence first, from now on.
    GstClockTime now = RunningNow();
    GstClockTime held = 0;
    if (GST_CLOCK_TIME_IS_VALID(heldAt_) && GST_CLOCK_TIME_IS_VALID(now) && !corked_) {
        GstClockTime since = now > heldAt_ ? now - heldAt_ : 0;
        held = heldUs_ * GST_USECOND > since ? heldUs_ * GST_USECOND - since : 0;
    }
    silentUntil_ = GST_CLOCK_TIME_IS_VALID(now) ? now + held : 0;
    pa_threaded_mainloop_signal(loop_, 0);
}

GstClockTime ServerStream::RunningNow() const
{
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink_));
    if (clock == nullptr)
        return GST_CLOCK_TIME_NONE;
    GstClockTime now = gst_clock_get_time(clock), base = gst_element_get_base_time(GST_ELEMENT(sink_));
    gst_object_unref(clock);
    return now > base ? now - base : 0;
}

void ServerStream::OnContextState(pa_context *context, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    pa_context_state_t state = pa_context_get_state(context);
    if (!PA_CONTEXT_IS_GOOD(state))
        stream->StreamLost();
    pa_threaded_mainloop_signal(stream->loop_, 0);
}

void ServerStream::OnStreamState(pa_stream *stream, void *self)
{
    auto *output = static_cast<ServerStream *>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        output->StreamLost();
    pa_threaded_mainloop_signal(output->loop_, 0);
}

void ServerStream::OnWritable(pa_stream *, size_t, void *self)
{
    pa_threaded_mainloop_signal(static_cast<ServerStream *>(self)->loop_, 0);
}

void ServerStream::OnDrained(pa_stream *, int, void *self)
{
    static_cast<ServerStream *>(self)->drained_ = true;
    pa_threaded_mainloop_signal(static_cast<ServerStream *>(self)->loop_, 0);
}

void ServerStream::OnUnderflow(pa_stream *, void *self)
{
    auto *output = static_cast<ServerStream *>(self);
    if (!output->draining_)
        GST_WARNING_OBJECT(output->sink_, "underflow: the server ran out of the track's sound");
}

void ServerStream::OnTimingUpdate(pa_stream *stream, void *self)
{
    auto *output = static_cast<ServerStream *>(self);
    int negative = 0;
    if (pa_stream_get_latency(stream, &output->heldUs_, &negative) == 0)
        output->heldAt_ = output->RunningNow();
}

void ServerStream::OnConnectTimeout(pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    stream->timedOut_ = true;
    pa_threaded_mainloop_signal(stream->loop_, 0);
}

void ServerStream::OnSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    if (eol == 0 && info != nullptr)
        stream->flat_ = (info->flags & PA_SINK_FLAT_VOLUME) != 0;
    pa_threaded_mainloop_signal(stream->loop_, 0);
}

void ServerStream::OnAnswered(pa_context *, int, void *self)
{
    pa_threaded_mainloop_signal(static_cast<ServerStream *>(self)->loop_, 0);
}

GstFlowReturn ServerStream::Write(const float *frames, size_t count)
{
    pa_threaded_mainloop_lock(loop_);
    while (count > 0) {
        if (unlocked_) {
            pa_threaded_mainloop_unlock(loop_);
            GstFlowReturn flow = gst_base_sink_wait_preroll(sink_);
            if (flow != GST_FLOW_OK)
                return flow;
            pa_threaded_mainloop_lock(loop_);
            continue;
        }
        if (lost_ || !StreamReady()) {
            pa_threaded_mainloop_unlock(loop_);
            return PaceSilently(count);
        }
        size_t room = pa_stream_writable_size(stream_) / FRAME_BYTES;
        if (room == 0) {
            Wait();
            continue;
        }
        size_t now = std::min(room, count);
        const float *played = frames;
        if (flat_ && (gains_.left != 1.0f || gains_.right != 1.0f)) {
            scaled_.assign(frames, frames + 2 * now);
            for (size_t i = 0; i < now; i++) {
                scaled_[2 * i] *= gains_.left;
                scaled_[2 * i + 1] *= gains_.right;
            }
            played = scaled_.data();
        }
        if (pa_stream_write(stream_, played, now * FRAME_BYTES, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
            StreamLost();
            continue;
        }
        written_ += now;
        frames += 2 * now;
        count -= now;
        if (playing_ && corked_)
            Cork(false);
    }
    pa_threaded_mainloop_unlock(loop_);
    return GST_FLOW_OK;
}

GstFlowReturn ServerStream::PaceSilently(size_t count)
{
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink_));
    if (clock == nullptr)
        return GST_FLOW_OK; // not playing: nothing to pace by
    GstClockTime due;
    {
        LoopLock hold(loop_);
        GstClockTime now = RunningNow();
        if (GST_CLOCK_TIME_IS_VALID(now) && silentUntil_ < now)
            silentUntil_ = now;
        silentUntil_ += gst_util_uint64_scale_round(count, GST_SECOND, (guint64)std::max(1.0, FramesPerSecond()));
        due = silentUntil_;
    }
    GstFlowReturn flow = GST_FLOW_OK;
    for (;;) {
        GstClockID wait = gst_clock_new_single_shot_id(clock, gst_element_get_base_time(GST_ELEMENT(sink_)) + due);
        bool unlocked;
        {
            LoopLock hold(loop_);
            unlocked = unlocked_;
            pacing_ = unlocked ? nullptr : wait;
        }
        GstClockReturn waited = unlocked ? GST_CLOCK_UNSCHEDULED : gst_clock_id_wait(wait, nullptr);
        {
            LoopLock hold(loop_);
            pacing_ = nullptr;
        }
        gst_clock_id_unref(wait);
        if (waited != GST_CLOCK_UNSCHEDULED)
            break;
        flow = gst_base_sink_wait_preroll(sink_); // paused, or flushing
        if (flow != GST_FLOW_OK)
            break;
    }
    gst_object_unref(clock);
    return flow;
}

bool ServerStream::Drain()
{
    pa_threaded_mainloop_lock(loop_);
    drained_ = draining_ = false;
    while (!drained_) {
        if (unlocked_) {
            pa_threaded_mainloop_unlock(loop_);
            if (gst_base_sink_wait_preroll(sink_) != GST_FLOW_OK)
                return false;
            pa_threaded_mainloop_lock(loop_);
            continue;
        }
        if (lost_ || !StreamReady() || written_ == 0) {
            pa_threaded_mainloop_unlock(loop_);
            return PaceSilently(0) == GST_FLOW_OK;
        }
        if (!draining_) {
            if (corked_)
                Cork(false); // a file shorter than what starts a stream
            Forget(pa_stream_drain(stream_, OnDrained, this));
            draining_ = true;
        }
        Wait();
    }
    pa_threaded_mainloop_unlock(loop_);
    return true;
}

void ServerStream::Cork(bool corked)
{
    corked_ = corked;
    Forget(pa_stream_cork(stream_, corked, nullptr, nullptr));
}

void ServerStream::Play()
{
    LoopLock hold(loop_);
    playing_ = true;
    if (StreamReady() && corked_ && written_ > 0)
        Cork(false);
}

void ServerStream::Pause()
{
    LoopLock hold(loop_);
    playing_ = false;
    if (!StreamReady() || corked_)
        return;
    Cork(true);
    Forget(pa_stream_flush(stream_, nullptr, nullptr));
}

void ServerStream::Unlock(bool unlocked)
{
    LoopLock hold(loop_);
    unlocked_ = unlocked;
    if (unlocked && pacing_ != nullptr)
        gst_clock_id_unschedule(pacing_);
    pa_threaded_mainloop_signal(loop_, 0);
}

void ServerStream::SetLevels(ChannelGains gains, double rate)
{
    LoopLock hold(loop_);
    gains_ = gains;
    rate_ = rate;
    SendLevels();
}

// Sends the latest levels and rate that the server has not been told, one
// request of each kind at a time: moves made meanwhile are merged.
void ServerStream::SendLevels()
{
    if (!StreamReady())
        return;
    bool volumeChanged = gains_.left != sentGains_.left || gains_.right != sentGains_.right;
    if (!flat_ && !volumeBusy_ && volumeChanged) {
        pa_cvolume volume = ServerVolumeOf(gains_);
        volumeBusy_ = Forget(
            pa_context_set_sink_input_volume(context_, pa_stream_get_index(stream_), &volume, OnVolumeSet, this));
        sentGains_ = gains_;
    }
    uint32_t rate = ServerRateOf(fileRate_, rate_);
    if (!rateBusy_ && rate != sentRate_) {
        rateBusy_ = Forget(pa_stream_update_sample_rate(stream_, rate, OnRateSet, this));
        sentRate_ = rate;
    }
}

void ServerStream::OnVolumeSet(pa_context *, int, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    stream->volumeBusy_ = false;
    stream->SendLevels();
}

void ServerStream::OnRateSet(pa_stream *, int, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    stream->rateBusy_ = false;
    stream->SendLevels();
}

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

ServerStream &StreamOf(gpointer element)
{
    return *reinterpret_cast<ServerOutput *>(element)->stream;
}

GstStateChangeReturn ChangeState(GstElement *element, GstStateChange transition)
{
    ServerStream &stream = StreamOf(element);
    switch (transition) {
    case GST_STATE_CHANGE_NULL_TO_READY:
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
    GstStateChangeReturn result = GST_ELEMENT_CLASS(server_output_parent_class)->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY)
        stream.Disconnect();
    else if (transition == GST_STATE_CHANGE_READY_TO_NULL)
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
    GstFlowReturn flow = StreamOf(sink).Write(reinterpret_cast<const float *>(map.data), map.size / FRAME_BYTES);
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
