#include "media/server_connection.h"

#include <pulse/rtclock.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "media/debug.h"

namespace {

// The longest a server may take to answer a new client.
const pa_usec_t CONNECT_TIMEOUT_US = 2000000;
// A track's end is reported a replay's time before the server mixes its
// last sound, with a margin, as replays vary by a millisecond or two: the
// next pass's first frames then reach the stream before the device is given
// the silence after the tail. Later, PulseAudio rewinds the device to fit
// them in, which its monitor hears as a gap, and near the tail's last frame
// as a whole device buffer of silence. A device may hold more than is worth
// waiting for (PulseAudio's holds up to 460 ms of a stream that is alone):
// that much of its share is covered, and beyond it the rewind is left to do.
// Where the server mixes in cycles (PipeWire, a quantum at a time: up to 1024
// frames at 48 kHz by default), a cycle more, as it takes sound that far
// ahead. A stream that takes a tail longer after an end than a replay takes
// is a track started after its delay.
const pa_usec_t REPLAY_MARGIN_US = 5000, LONGEST_DEVICE_SHARE_US = 30000, LONGEST_REPLAY_US = 20000,
                CYCLE_US = 21333;
// A replay's time until replays have been measured: the first is slower.
const pa_usec_t FIRST_REPLAY_US = 10000;
// How long a tail that has played waits to be taken before it closes.
const pa_usec_t TAIL_LINGER_US = 50000;
// What the server holds of a stream: long enough that a busy machine does not
// empty it. The levels and rate are applied after it, so its length costs no
// control anything.
const pa_usec_t BUFFER_US = 500000;
// The server asks for more in pieces of this length, and starts a stream,
// or starts it again after running dry, once it holds this much.
const pa_usec_t REQUEST_US = 20000;
// A stream's rate until its file's is known; any rate is set later without a
// new stream.
const uint32_t FIRST_RATE = 44100;

// Kept for the program's life, with its spare stream, so that every Play
// finds both ready.
std::mutex current_lock;
std::shared_ptr<ServerConnection> current; // guarded by current_lock

void Signal(pa_context *, void *connection)
{
    pa_threaded_mainloop_signal(static_cast<ServerConnection *>(connection)->Loop(), 0);
}

void SignalStream(pa_stream *, void *connection)
{
    pa_threaded_mainloop_signal(static_cast<ServerConnection *>(connection)->Loop(), 0);
}

} // namespace

bool Forget(pa_operation *operation)
{
    if (operation == nullptr)
        return false;
    pa_operation_unref(operation);
    return true;
}

std::shared_ptr<ServerConnection> ServerConnection::Get()
{
    std::lock_guard<std::mutex> hold(current_lock);
    if (current != nullptr && !current->Lost())
        return current;
    std::shared_ptr<ServerConnection> connection(new ServerConnection);
    if (!connection->Connect())
        return nullptr;
    current = connection;
    return connection;
}

ServerConnection::ServerConnection() : loop_(pa_threaded_mainloop_new())
{
    replaysUs_[0] = FIRST_REPLAY_US;
    pa_threaded_mainloop_start(loop_);
}

ServerConnection::~ServerConnection()
{
    {
        LoopLock hold(loop_);
        CutTails();
        if (spare_ != nullptr) {
            pa_stream_set_state_callback(spare_, nullptr, nullptr);
            pa_stream_disconnect(spare_);
            pa_stream_unref(spare_);
        }
        if (context_ != nullptr) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
    }
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

bool ServerConnection::Lost() const
{
    LoopLock hold(loop_);
    return !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
}

bool ServerConnection::Connect()
{
    LoopLock hold(loop_);
    pa_proplist *properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "SOLVANE");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, "solvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "solvane");
    context_ = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(loop_), "SOLVANE", properties);
    pa_proplist_free(properties);
    pa_context_set_state_callback(context_, Signal, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        GST_INFO("no sound server: %s", pa_strerror(pa_context_errno(context_)));
        return false;
    }
    pa_time_event *timeout = pa_context_rttime_new(
        context_, pa_rtclock_now() + CONNECT_TIMEOUT_US,
        [](pa_mainloop_api *, pa_time_event *, const struct timeval *, void *self) {
            auto *connection = static_cast<ServerConnection *>(self);
            connection->timedOut_ = true;
            pa_threaded_mainloop_signal(connection->loop_, 0);
        },
        this);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state) && !timedOut_)
        pa_threaded_mainloop_wait(loop_);
    pa_threaded_mainloop_get_api(loop_)->time_free(timeout);
    if (state != PA_CONTEXT_READY) {
        GST_INFO("no sound server: %s", timedOut_ ? "no answer" : pa_strerror(pa_context_errno(context_)));
        return false;
    }
    // Streams go to the default device, unless the server moves one.
    Await(pa_context_get_sink_info_by_name(
        context_, "@DEFAULT_SINK@",
        [](pa_context *, const pa_sink_info *info, int eol, void *self) {
            auto *connection = static_cast<ServerConnection *>(self);
            if (eol == 0 && info != nullptr) {
                connection->flat_ = (info->flags & PA_SINK_FLAT_VOLUME) != 0;
                connection->deviceUs_ = std::max(info->configured_latency, info->latency);
            }
            pa_threaded_mainloop_signal(connection->loop_, 0);
        },
        this));
    Await(pa_context_get_server_info(
        context_,
        [](pa_context *, const pa_server_info *info, void *self) {
            auto *connection = static_cast<ServerConnection *>(self);
            connection->cycles_ = info != nullptr && std::strstr(info->server_name, "PipeWire") != nullptr;
            pa_threaded_mainloop_signal(connection->loop_, 0);
        },
        this));
    MakeSpare();
    return true;
}

void ServerConnection::Await(pa_operation *operation)
{
    if (operation == nullptr)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
        pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(operation);
}

// Starts making the next stream; it is ready by the time it is wanted, as a
// rule.
void ServerConnection::MakeSpare()
{
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, FIRST_RATE, 2};
    pa_channel_map map;
    pa_channel_map_init_stereo(&map);
    spare_ = pa_stream_new(context_, "SOLVANE", &spec, &map);
    if (spare_ == nullptr) {
        GST_WARNING("no stream: %s", pa_strerror(pa_context_errno(context_)));
        return;
    }
    pa_stream_set_state_callback(spare_, SignalStream, this);
    pa_buffer_attr buffer{(uint32_t)-1, (uint32_t)pa_usec_to_bytes(BUFFER_US, &spec),
                          (uint32_t)pa_usec_to_bytes(REQUEST_US, &spec), (uint32_t)pa_usec_to_bytes(REQUEST_US, &spec),
                          (uint32_t)-1};
    auto flags = (pa_stream_flags_t)(PA_STREAM_START_CORKED | PA_STREAM_VARIABLE_RATE | PA_STREAM_INTERPOLATE_TIMING |
                                     PA_STREAM_AUTO_TIMING_UPDATE);
    // Given a volume at connect, PulseAudio does not put a remembered one in
    // its place; with flat volumes, none, so that the device's stays.
    pa_cvolume unit;
    pa_cvolume_reset(&unit, 2);
    if (pa_stream_connect_playback(spare_, nullptr, &buffer, flags, flat_ ? nullptr : &unit, nullptr) < 0) {
        GST_WARNING("the stream does not connect: %s", pa_strerror(pa_context_errno(context_)));
        pa_stream_unref(spare_);
        spare_ = nullptr;
    }
}

pa_stream *ServerConnection::TakeStream()
{
    if (spare_ == nullptr)
        MakeSpare();
    if (spare_ == nullptr)
        return nullptr;
    pa_stream_state_t state;
    while ((state = pa_stream_get_state(spare_)) == PA_STREAM_CREATING)
        pa_threaded_mainloop_wait(loop_);
    pa_stream *taken = spare_;
    spare_ = nullptr;
    pa_stream_set_state_callback(taken, nullptr, nullptr);
    if (state != PA_STREAM_READY) {
        GST_WARNING("the stream failed: %s", pa_strerror(pa_context_errno(context_)));
        pa_stream_unref(taken);
        return nullptr;
    }
    MakeSpare();
    return taken;
}

void ServerConnection::ParkTail(pa_stream *stream)
{
    pa_operation *drain = pa_stream_drain(stream, OnTailPlayed, this);
    if (drain == nullptr) { // the stream is going
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        return;
    }
    tails_.push_back({stream, drain, nullptr, true});
}

void ServerConnection::OnTailPlayed(pa_stream *stream, int, void *self)
{
    auto *connection = static_cast<ServerConnection *>(self);
    for (Tail &tail : connection->tails_) {
        if (tail.stream == stream) {
            pa_operation_unref(tail.drain);
            tail.drain = nullptr;
            tail.expiry = pa_context_rttime_new(connection->context_, pa_rtclock_now() + TAIL_LINGER_US,
                                                OnTailExpired, connection);
        }
    }
}

void ServerConnection::OnTailExpired(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *self)
{
    auto *connection = static_cast<ServerConnection *>(self);
    for (size_t i = 0; i < connection->tails_.size(); i++) {
        if (connection->tails_[i].expiry == event) {
            connection->CloseTail(i);
            return;
        }
    }
}

// Lets go of a tail's pending answer and timer; closes its stream unless
// taken.
pa_stream *ServerConnection::Untrack(size_t index)
{
    Tail tail = tails_[index];
    tails_.erase(tails_.begin() + (long)index);
    if (tail.drain != nullptr) {
        pa_operation_cancel(tail.drain);
        pa_operation_unref(tail.drain);
    }
    if (tail.expiry != nullptr)
        pa_threaded_mainloop_get_api(loop_)->time_free(tail.expiry);
    return tail.stream;
}

void ServerConnection::CloseTail(size_t index)
{
    pa_stream *stream = Untrack(index);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

pa_stream *ServerConnection::TakeTail()
{
    size_t longest = tails_.size();
    pa_usec_t longestLeft = 0;
    for (size_t i = 0; i < tails_.size(); i++) {
        if (!tails_[i].joinable)
            continue;
        // A tail still playing counts by what it has left, at least 1 us;
        // one that has played, as nothing. Of equals, the newest.
        pa_usec_t left = 0;
        int negative = 0;
        if (tails_[i].drain != nullptr && pa_stream_get_latency(tails_[i].stream, &left, &negative) == 0 && !negative)
            left += 1;
        else
            left = 0;
        if (longest == tails_.size() || left >= longestLeft) {
            longest = i;
            longestLeft = left;
        }
    }
    if (longest == tails_.size())
        return nullptr;
    for (Tail &tail : tails_)
        tail.joinable = false;
    return Untrack(longest);
}

void ServerConnection::QueueSet(int64_t lateUs)
{
    pa_usec_t since = pa_rtclock_now() - endReportedAt_;
    pa_usec_t held = endReportedAt_ != 0 && endLeftUs_ > since ? endLeftUs_ - since : 0;
    setLateUs_ = lateUs + (int64_t)held - (int64_t)freshStartUs_;
    setPlaying_ = 1;
}

pa_usec_t ServerConnection::JoinSet(int64_t lateUs)
{
    if (setPlaying_++ == 0) {
        pa_usec_t opening = cycles_ ? 0 : std::min(deviceUs_, LONGEST_DEVICE_SHARE_US);
        setLateUs_ = lateUs + (int64_t)opening;
        return opening;
    }
    return setLateUs_ > lateUs ? (pa_usec_t)(setLateUs_ - lateUs) : 0;
}

void ServerConnection::LeaveSet()
{
    setPlaying_--;
}

void ServerConnection::FreshStarted(pa_usec_t firstFrameUs)
{
    freshStartUs_ = firstFrameUs;
}

void ServerConnection::UnmarkSet(pa_stream *stream)
{
    marks_.erase(std::remove_if(marks_.begin(), marks_.end(), [&](const SetMark &mark) { return mark.stream == stream; }),
                 marks_.end());
}

void ServerConnection::CutTails()
{
    while (!tails_.empty())
        CloseTail(tails_.size() - 1);
}

pa_usec_t ServerConnection::LeadUs(pa_usec_t deviceUs) const
{
    pa_usec_t replay = *std::max_element(replaysUs_.begin(), replaysUs_.end());
    return replay + REPLAY_MARGIN_US + std::min(deviceUs, LONGEST_DEVICE_SHARE_US) + CycleUs();
}

pa_usec_t ServerConnection::CycleUs() const
{
    return cycles_ ? CYCLE_US : 0;
}

void ServerConnection::EndReported(pa_usec_t leftUs)
{
    endReportedAt_ = pa_rtclock_now();
    endLeftUs_ = leftUs;
}

void ServerConnection::Replayed()
{
    pa_usec_t replay = pa_rtclock_now() - endReportedAt_;
    if (endReportedAt_ != 0 && replay <= LONGEST_REPLAY_US)
        replaysUs_[replays_++ % replaysUs_.size()] = replay;
    endReportedAt_ = 0; // a stream opened later is a later track's
}
