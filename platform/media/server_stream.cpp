#include "media/server_stream.h"

#include <pulse/rtclock.h>

#include <algorithm>
#include <cstdint>

#include "media/debug.h"
#include "media/server_connection.h"
#include "media/server_levels.h"

namespace {

// Placing a set's later stream (see PlaceInSet): the silence it starts on,
// beyond a cycle; what the server is left to take ahead, beyond a cycle,
// when the placing gives up; and how often the server is asked whether the
// stream plays yet.
const pa_usec_t START_SILENCE_US = 30000, READ_AHEAD_US = 10000;
const GstClockTime PLACING_POLL = GST_MSECOND;
// How far two timings of a stream may differ on where its first frame goes
// (the server's resampler takes its sound a frame or so unevenly).
const size_t PLACES_AGREE = 8;

} // namespace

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
        connection_->UnmarkSet(stream_);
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
    if (flow == GST_FLOW_OK && inSet_ && StreamReady()) // not stopped while it was placed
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
    const GstClockTime toSpare = DurationOf(sure) - (READ_AHEAD_US + connection_->CycleUs()) * GST_USECOND;
    // Until the stream is heard, the placing waits as long as the clock's
    // estimate of its first frame.
    GstClockTime giveUp = gst_clock_get_time(clock) + DurationOf(estimate);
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
    silentUntil_ += DurationOf(count);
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
