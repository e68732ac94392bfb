#include "media/server_output.h"

#include <gst/audio/audio.h>
#include <gst/base/gstbasesink.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "media/debug.h"
#include "media/server_connection.h"
#include "media/server_levels.h"

namespace {

const char *const stereoFloat =
    "audio/x-raw, format=(string)F32LE, layout=(string)interleaved, channels=(int)2, rate=(int)[1, 384000]";
const size_t FRAME_BYTES = 2 * sizeof(float);

// Placing a set's later stream (see PlaceInSet): the silence it starts on,
// beyond a cycle; what the server is left to take ahead, beyond a cycle,
// when the placing gives up; and how often the server is asked whether the
// stream plays yet.
const pa_usec_t START_SILENCE_US = 30000, READ_AHEAD_US = 10000;
const GstClockTime PLACING_POLL = GST_MSECOND;
// How far two timings of a stream may differ on where its first frame goes
// (the server's resampler takes its sound a frame or so unevenly).
const size_t PLACES_AGREE = 8;

// A track's stream on the program's connection to the server. The
// connection's loop lock guards every member below.
class ServerStream {
public:
    ServerStream(GstBaseSink *sink, std::string name) : sink_(sink), name_(std::move(name)) {}
    ~ServerStream() { Close(); }
    ServerStream(const ServerStream &) = delete;
    ServerStream &operator=(const ServerStream &) = delete;

    // READY: takes a stream of the connection; false when no server answers.
    bool Open();
    void Close();
    // The stream set to the caps' rate and the track's levels.
    bool Connect(const GstAudioInfo &info);

    // Streaming thread, the sink's preroll lock held: plays the frames,
    // waiting while the server's buffer is full.
    GstFlowReturn Write(const float *frames, size_t count);
    // Streaming thread, at the end of the stream: waits until what was
    // written has played but its tail. False when the sink is flushing.
    bool Drain();

    // State changes: PLAYING starts the stream once it has sound, PAUSED
    // silences it at once, and every other stream's tail with it; a stream
    // whose end was reported plays its tail on.
    void Play();
    void Pause();
    // The sink's unlock: a writer waiting for the server returns.
    void Unlock(bool unlocked);

    // Any thread.
    void SetLevels(ChannelGains gains, double rate);

private:
    static void OnStreamState(pa_stream *, void *self);
    static void OnWritable(pa_stream *, size_t, void *self);
    static void OnUnderflow(pa_stream *, void *self);
    static void OnTimingUpdate(pa_stream *, void *self);
    static void OnVolumeSet(pa_context *, int, void *self);
    static void OnRateSet(pa_stream *, int, void *self);
    static void OnStartTimed(pa_stream *, int success, void *self);

    pa_threaded_mainloop *Loop() const { return connection_->Loop(); }
    // The loop's lock held. Takes a stream of the connection: a tail still
    // playing, which this file's sound goes on from, else a new one, corked
    // until it has sound.
    void Attach();
    // The loop's lock held. Lets the stream go: parked, its tail playing on,
    // once its end was reported; else closed.
    void Detach();
    bool StreamReady() const { return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY; }
    void Wait() { pa_threaded_mainloop_wait(Loop()); }
    void Cork(bool corked);
    void SendLevels();
    void StreamLost();
    // The pipeline's clock against the sink's base time, which is when its
    // sound is due: before it, less than 0; none without a clock.
    GstClockTimeDiff SinceBaseTime() const;
    GstClockTime RunningNow() const;
    // The loop's lock held: waits for a time of the pipeline's clock, the
    // lock released meanwhile; an unlock (paused, or flushing) is waited out
    // as a preroll, and what that returns other than OK is returned.
    GstFlowReturn WaitUntil(GstClock *clock, GstClockTime due);
    // Plays frames into nothing at the pace the server would have: the
    // stream goes on silently to its end.
    GstFlowReturn PaceSilently(size_t count);
    double FramesPerSecond() const { return fileRate_ * rate_; }
    // The loop's lock held, before the first frames of the file are
    // written: writes the silence that puts its start on its set's
    // timeline, and marks where it starts.
    GstFlowReturn StartInSet();
    // A later stream of a set, fresh: starts on the part of its silence the
    // clock is sure of, and has the server place its first frame against a
    // stream of the set playing; where it cannot, on the clock's estimate.
    GstFlowReturn PlaceInSet(size_t estimate, GstClockTime due);
    bool PlaceAgainstSet(GstClockTime due, size_t *firstFrame);
    // The loop's lock held, and held again on return: plays the frames,
    // waiting while the server's buffer is full.
    GstFlowReturn Send(const float *frames, size_t count);
    GstFlowReturn SendSilence(size_t count);
    size_t FramesIn(pa_usec_t us) const { return (size_t)((double)us * FramesPerSecond() / 1e6 + 0.5); }
    // How long after the time its sound is due the stream starts (its
    // graph's base time); a set's later track runs ahead of its time.
    int64_t LateUs() const;
    void LeaveSet();

    GstBaseSink *const sink_;
    const std::string name_;
    std::shared_ptr<ServerConnection> connection_;
    pa_stream *stream_ = nullptr;
    bool playing_ = false, corked_ = true, unlocked_ = false, lost_ = false;
    bool draining_ = false; // the written sound ends with its tail
    bool ended_ = false;    // the end reported: the tail plays on past the graph
    bool adopted_ = false;  // the stream was another's tail
    bool inSet_ = false;    // one of the set playing
    uint32_t fileRate_ = 0;
    size_t written_ = 0; // frames since the stream was set to its file
    ChannelGains gains_{1.0f, 1.0f};
    double rate_ = 1.0;
    // What the server has been told, and whether it is still answering.
    ChannelGains sentGains_{1.0f, 1.0f};
    uint32_t sentRate_ = 0;
    // Requests whose answers are awaited; cancelled, with their callbacks,
    // when the stream closes.
    pa_operation *volumeSent_ = nullptr, *rateSent_ = nullptr;
    // The timing asked for when a fresh stream started, and when it did.
    pa_operation *startTimed_ = nullptr;
    pa_usec_t startedAt_ = 0;
    // How much the server held at the last timing update, and when: a stream
    // lost plays that much more in silence.
    pa_usec_t heldUs_ = 0;
    GstClockTime heldAt_ = GST_CLOCK_TIME_NONE;
    GstClockTime silentUntil_ = 0; // running time the silent output has played to
    GstClockID pacing_ = nullptr;  // the clock wait under way, which an unlock ends
    std::vector<float> scaled_;   // flat volumes: the frames at the track's levels
    std::vector<float> silence_;  // a set's stream: what goes before its first frame
};

bool ServerStream::Open()
{
    connection_ = ServerConnection::Get();
    if (connection_ == nullptr)
        return false;
    LoopLock hold(Loop());
    lost_ = ended_ = draining_ = false;
    written_ = 0;
    heldAt_ = GST_CLOCK_TIME_NONE;
    silentUntil_ = 0;
    Attach();
    return true;
}

void ServerStream::Attach()
{
    stream_ = connection_->TakeTail();
    adopted_ = stream_ != nullptr;
    corked_ = !adopted_;
    if (stream_ == nullptr)
        stream_ = connection_->TakeStream();
    if (stream_ == nullptr) {
        StreamLost();
        return; // plays on silently
    }
    pa_stream_set_state_callback(stream_, OnStreamState, this);
    pa_stream_set_write_callback(stream_, OnWritable, this);
    pa_stream_set_underflow_callback(stream_, OnUnderflow, this);
    pa_stream_set_latency_update_callback(stream_, OnTimingUpdate, this);
    // Named by its file in the desktop's mixer.
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_MEDIA_NAME, name_.c_str());
    Forget(pa_stream_proplist_update(stream_, PA_UPDATE_REPLACE, properties, nullptr, nullptr));
    pa_proplist_free(properties);
    sentRate_ = pa_stream_get_sample_spec(stream_)->rate;
    sentGains_ = {-1.0f, -1.0f}; // a tail's are the track's before
    if (fileRate_ != 0)
        SendLevels();
}

void ServerStream::Detach()
{
    if (stream_ != nullptr) {
        pa_stream_set_state_callback(stream_, nullptr, nullptr);
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
        pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
        if (ended_ && StreamReady() && !lost_) {
            connection_->ParkTail(stream_);
        } else {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        stream_ = nullptr;
    }
    for (pa_operation **sent : {&volumeSent_, &rateSent_, &startTimed_}) {
        if (*sent != nullptr) {
            pa_operation_cancel(*sent);
            pa_operation_unref(*sent);
            *sent = nullptr;
        }
    }
}

void ServerStream::Close()
{
    if (connection_ == nullptr)
        return;
    {
        LoopLock hold(Loop());
        LeaveSet();
        Detach();
    }
    connection_ = nullptr;
}

bool ServerStream::Connect(const GstAudioInfo &info)
{
    LoopLock hold(Loop());
    fileRate_ = GST_AUDIO_INFO_RATE(&info);
    if (!StreamReady()) {
        StreamLost();
        return true; // plays on silently
    }
    // The stream was made ahead of time, given a volume: PulseAudio put no
    // remembered one in its place, and PipeWire's session manager, which may
    // have, has done so by now as a rule. The track's goes after it.
    sentGains_ = {-1.0f, -1.0f};
    SendLevels();
    return true;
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
    pa_threaded_mainloop_signal(Loop(), 0);
}

GstClockTimeDiff ServerStream::SinceBaseTime() const
{
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink_));
    if (clock == nullptr)
        return GST_CLOCK_STIME_NONE;
    GstClockTime now = gst_clock_get_time(clock), base = gst_element_get_base_time(GST_ELEMENT(sink_));
    gst_object_unref(clock);
    return GST_CLOCK_DIFF(base, now);
}

GstClockTime ServerStream::RunningNow() const
{
    GstClockTimeDiff since = SinceBaseTime();
    return GST_CLOCK_STIME_IS_VALID(since) ? (GstClockTime)std::max<GstClockTimeDiff>(since, 0) : GST_CLOCK_TIME_NONE;
}

void ServerStream::OnStreamState(pa_stream *stream, void *self)
{
    auto *output = static_cast<ServerStream *>(self);
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
        output->StreamLost();
    pa_threaded_mainloop_signal(output->Loop(), 0);
}

void ServerStream::OnWritable(pa_stream *, size_t, void *self)
{
    pa_threaded_mainloop_signal(static_cast<ServerStream *>(self)->Loop(), 0);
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

GstFlowReturn ServerStream::StartInSet()
{
    inSet_ = true;
    GstClockTime due = gst_element_get_base_time(GST_ELEMENT(sink_));
    if (adopted_) {
        // The set's first track goes on from its tail.
        connection_->QueueSet(LateUs());
        const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
        if (timing != nullptr && !timing->write_index_corrupt)
            connection_->MarkSet({stream_, timing->write_index, due});
        return GST_FLOW_OK;
    }
    size_t estimate = FramesIn(connection_->JoinSet(LateUs()));
    GstFlowReturn flow = PlaceInSet(estimate, due);
    if (flow == GST_FLOW_OK && StreamReady())
        connection_->MarkSet({stream_, (int64_t)(written_ * FRAME_BYTES), due});
    return flow;
}

GstFlowReturn ServerStream::PlaceInSet(size_t estimate, GstClockTime due)
{
    // The clock's estimate is off by up to a cycle, or more in a set's first
    // pass, where PipeWire may start a later stream well after its first.
    // The server starts a stream once it holds a request's worth of sound
    // (20 ms), PipeWire on its next cycle, or once its session manager has
    // linked it; the silence is written beyond that, as it plays only once
    // the stream has started. Once the stream is heard, the placing must be
    // done while the server has more of the silence to take than it reads
    // ahead.
    const size_t sure = FramesIn(START_SILENCE_US + connection_->CycleUs());
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink_));
    if (clock == nullptr || connection_->SetMarks().empty() || estimate <= sure) {
        if (clock != nullptr)
            gst_object_unref(clock);
        return SendSilence(estimate);
    }
    GstFlowReturn flow = SendSilence(sure);
    const GstClockTime toSpare = gst_util_uint64_scale(sure, GST_SECOND, (guint64)std::max(1.0, FramesPerSecond())) -
                                 (READ_AHEAD_US + connection_->CycleUs()) * GST_USECOND;
    // Until the stream is heard, the placing waits as long as the clock's
    // estimate of its first frame.
    GstClockTime giveUp = gst_clock_get_time(clock) +
                          gst_util_uint64_scale(estimate, GST_SECOND, (guint64)std::max(1.0, FramesPerSecond()));
    // A stream's timing may be of an earlier cycle than the other's, if the
    // server has yet to take in the later one: a place is taken once two
    // timings a moment apart agree on it.
    bool heard = false, measured = false;
    size_t first = estimate, placed = 0;
    while (flow == GST_FLOW_OK && !lost_ && StreamReady()) {
        if (PlaceAgainstSet(due, &placed)) {
            if (measured && placed + PLACES_AGREE >= first && placed <= first + PLACES_AGREE)
                break;
            first = placed;
            measured = true;
        }
        GstClockTime now = gst_clock_get_time(clock);
        const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
        if (!heard && timing != nullptr && timing->playing) {
            heard = true;
            giveUp = std::min(giveUp, now + toSpare);
        }
        if (now >= giveUp) {
            GST_INFO_OBJECT(sink_, "not placed by the server in time: placed by its last timing or the clock");
            break;
        }
        flow = WaitUntil(clock, std::min(now + PLACING_POLL, giveUp));
    }
    gst_object_unref(clock);
    if (flow != GST_FLOW_OK)
        return flow;
    if (first < written_)
        GST_INFO_OBJECT(sink_, "placed %zu frames late", written_ - first);
    return SendSilence(first > written_ ? first - written_ : 0);
}

bool ServerStream::PlaceAgainstSet(GstClockTime due, size_t *firstFrame)
{
    // The lock is let go while the server answers: the marks may change and
    // their streams go meanwhile.
    std::vector<SetMark> marks = connection_->SetMarks();
    for (const SetMark &mark : marks)
        pa_stream_ref(mark.stream);
    int64_t firstByte = 0;
    bool placed = false;
    for (const SetMark &mark : marks)
        placed = placed || PlaceAgainst(*connection_, mark, stream_, due, &firstByte);
    for (const SetMark &mark : marks)
        pa_stream_unref(mark.stream);
    if (placed)
        *firstFrame = (size_t)firstByte / FRAME_BYTES;
    return placed;
}

int64_t ServerStream::LateUs() const
{
    GstClockTimeDiff since = SinceBaseTime();
    return GST_CLOCK_STIME_IS_VALID(since) ? since / (GstClockTimeDiff)GST_USECOND : 0;
}

void ServerStream::LeaveSet()
{
    if (inSet_) {
        connection_->UnmarkSet(stream_);
        connection_->LeaveSet();
    }
    inSet_ = false;
}

GstFlowReturn ServerStream::Write(const float *frames, size_t count)
{
    pa_threaded_mainloop_lock(Loop());
    if (stream_ == nullptr && !lost_)
        Attach(); // played again after its tail was let go
    GstFlowReturn flow = GST_FLOW_OK;
    if (written_ == 0 && !lost_ && StreamReady())
        flow = StartInSet();
    if (flow == GST_FLOW_OK)
        flow = Send(frames, count);
    pa_threaded_mainloop_unlock(Loop());
    return flow;
}

GstFlowReturn ServerStream::SendSilence(size_t count)
{
    silence_.assign(2 * count, 0.0f);
    return Send(silence_.data(), count);
}

GstFlowReturn ServerStream::Send(const float *frames, size_t count)
{
    while (count > 0) {
        if (unlocked_) {
            pa_threaded_mainloop_unlock(Loop());
            GstFlowReturn flow = gst_base_sink_wait_preroll(sink_);
            pa_threaded_mainloop_lock(Loop());
            if (flow != GST_FLOW_OK)
                return flow;
            continue;
        }
        if (lost_ || !StreamReady()) {
            pa_threaded_mainloop_unlock(Loop());
            GstFlowReturn flow = PaceSilently(count);
            pa_threaded_mainloop_lock(Loop());
            return flow;
        }
        size_t room = pa_stream_writable_size(stream_) / FRAME_BYTES;
        if (room == 0) {
            Wait();
            continue;
        }
        size_t now = std::min(room, count);
        const float *played = frames;
        if (connection_->FlatVolumes() && (gains_.left != 1.0f || gains_.right != 1.0f)) {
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
        if (written_ == 0 && adopted_)
            connection_->Replayed();
        written_ += now;
        ended_ = draining_ = false;
        frames += 2 * now;
        count -= now;
        if (playing_ && corked_) {
            Cork(false);
            if (!adopted_ && startTimed_ == nullptr) {
                startedAt_ = pa_rtclock_now();
                startTimed_ = pa_stream_update_timing_info(stream_, OnStartTimed, this);
            }
        }
    }
    return GST_FLOW_OK;
}

GstFlowReturn ServerStream::PaceSilently(size_t count)
{
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink_));
    if (clock == nullptr)
        return GST_FLOW_OK; // not playing: nothing to pace by
    LoopLock hold(Loop());
    GstClockTime now = RunningNow();
    if (GST_CLOCK_TIME_IS_VALID(now) && silentUntil_ < now)
        silentUntil_ = now;
    silentUntil_ += gst_util_uint64_scale_round(count, GST_SECOND, (guint64)std::max(1.0, FramesPerSecond()));
    GstFlowReturn flow = WaitUntil(clock, gst_element_get_base_time(GST_ELEMENT(sink_)) + silentUntil_);
    gst_object_unref(clock);
    return flow;
}

bool ServerStream::Drain()
{
    pa_threaded_mainloop_lock(Loop());
    if (lost_ || !StreamReady() || written_ == 0) {
        pa_threaded_mainloop_unlock(Loop());
        return PaceSilently(0) == GST_FLOW_OK;
    }
    // A file shorter than what starts a stream starts it now.
    if (corked_)
        Cork(false);
    Forget(pa_stream_trigger(stream_, nullptr, nullptr));
    draining_ = true;
    // How long the sound has to play, from timing taken now: interpolated
    // later, it stops where the server has taken all of a stream's sound.
    auto answered = [](pa_stream *, int, void *loop) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop *>(loop), 0);
    };
    connection_->Await(pa_stream_update_timing_info(stream_, answered, Loop()));
    const pa_timing_info *timing = pa_stream_get_timing_info(stream_);
    pa_usec_t left = 0, lead = connection_->LeadUs(timing != nullptr ? timing->sink_usec : 0);
    int negative = 0;
    GstClockTime wait = 0;
    if (pa_stream_get_latency(stream_, &left, &negative) == 0 && !negative && left > lead)
        wait = (left - lead) * GST_USECOND;
    GstClock *clock = gst_element_get_clock(GST_ELEMENT(sink_));
    ended_ = clock == nullptr || WaitUntil(clock, gst_clock_get_time(clock) + wait) == GST_FLOW_OK;
    if (clock != nullptr)
        gst_object_unref(clock);
    if (ended_)
        connection_->EndReported(std::min(left, lead));
    pa_threaded_mainloop_unlock(Loop());
    return ended_;
}

GstFlowReturn ServerStream::WaitUntil(GstClock *clock, GstClockTime due)
{
    for (;;) {
        if (unlocked_) {
            pa_threaded_mainloop_unlock(Loop());
            GstFlowReturn flow = gst_base_sink_wait_preroll(sink_); // paused, or flushing
            pa_threaded_mainloop_lock(Loop());
            if (flow != GST_FLOW_OK)
                return flow;
            continue;
        }
        GstClockID wait = gst_clock_new_single_shot_id(clock, due);
        pacing_ = wait;
        pa_threaded_mainloop_unlock(Loop());
        GstClockReturn waited = gst_clock_id_wait(wait, nullptr);
        pa_threaded_mainloop_lock(Loop());
        pacing_ = nullptr;
        gst_clock_id_unref(wait);
        if (waited != GST_CLOCK_UNSCHEDULED)
            return GST_FLOW_OK;
    }
}

void ServerStream::Cork(bool corked)
{
    corked_ = corked;
    Forget(pa_stream_cork(stream_, corked, nullptr, nullptr));
}

void ServerStream::Play()
{
    LoopLock hold(Loop());
    playing_ = true;
    if (StreamReady() && corked_ && written_ > 0)
        Cork(false);
}

void ServerStream::Pause()
{
    LoopLock hold(Loop());
    playing_ = false;
    LeaveSet();
    if (ended_) {
        // At once, not when the graph is torn down later: the next pass may
        // be rendered before that.
        Detach();
        return;
    }
    connection_->CutTails(); // a Stop: the last pass's sound goes too
    if (!StreamReady() || corked_)
        return;
    Cork(true);
    Forget(pa_stream_flush(stream_, nullptr, nullptr));
}

void ServerStream::Unlock(bool unlocked)
{
    if (connection_ == nullptr)
        return;
    LoopLock hold(Loop());
    unlocked_ = unlocked;
    if (unlocked && pacing_ != nullptr)
        gst_clock_id_unschedule(pacing_);
    pa_threaded_mainloop_signal(Loop(), 0);
}

void ServerStream::SetLevels(ChannelGains gains, double rate)
{
    if (connection_ == nullptr) { // not open: the stream is set to them when it opens
        gains_ = gains;
        rate_ = rate;
        return;
    }
    LoopLock hold(Loop());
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
    if (!connection_->FlatVolumes() && volumeSent_ == nullptr && volumeChanged) {
        pa_cvolume volume = ServerVolumeOf(gains_);
        volumeSent_ = pa_context_set_sink_input_volume(connection_->Context(), pa_stream_get_index(stream_), &volume,
                                                       OnVolumeSet, this);
        sentGains_ = gains_;
    }
    uint32_t rate = ServerRateOf(fileRate_, rate_);
    if (fileRate_ != 0 && rateSent_ == nullptr && rate != sentRate_) {
        rateSent_ = pa_stream_update_sample_rate(stream_, rate, OnRateSet, this);
        sentRate_ = rate;
    }
}

void ServerStream::OnVolumeSet(pa_context *, int, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    pa_operation_unref(stream->volumeSent_);
    stream->volumeSent_ = nullptr;
    stream->SendLevels();
}

void ServerStream::OnRateSet(pa_stream *, int, void *self)
{
    auto *stream = static_cast<ServerStream *>(self);
    pa_operation_unref(stream->rateSent_);
    stream->rateSent_ = nullptr;
    stream->SendLevels();
}

// How long a fresh stream took from its start to its first frame heard:
// what a stream of a set that follows a tail is measured against.
void ServerStream::OnStartTimed(pa_stream *stream, int success, void *self)
{
    auto *output = static_cast<ServerStream *>(self);
    pa_operation_unref(output->startTimed_);
    output->startTimed_ = nullptr;
    const pa_timing_info *timing = pa_stream_get_timing_info(stream);
    pa_usec_t held = 0;
    int negative = 0;
    if (!success || timing == nullptr || pa_stream_get_latency(stream, &held, &negative) != 0 || negative)
        return;
    auto sent = (pa_usec_t)((double)timing->write_index / FRAME_BYTES * 1e6 / std::max(1.0, output->FramesPerSecond()));
    pa_usec_t firstHeard = pa_rtclock_now() + held - sent;
    output->connection_->FreshStarted(firstHeard > output->startedAt_ ? firstHeard - output->startedAt_ : 0);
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
