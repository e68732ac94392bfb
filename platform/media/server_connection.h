// The program's one connection to the desktop's sound server (the PulseAudio
// protocol, which PipeWire's pulse service speaks too), with its thread
// (PulseAudio's threaded main loop). It keeps one playback stream made ahead
// of time, corked, so that a track played after a delay starts at once: a
// new stream takes the server a few milliseconds to set up, PipeWire's up to
// 20 ms. Every stream it gives is interleaved 32-bit float stereo, of
// variable rate.
#ifndef SOLVANE_MEDIA_SERVER_CONNECTION_H
#define SOLVANE_MEDIA_SERVER_CONNECTION_H

#include <pulse/pulseaudio.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/set_placement.h"

class ServerConnection {
public:
    // The connection, made when there is none or the last one was lost;
    // null when no server answers. Streams keep their connection alive.
    static std::shared_ptr<ServerConnection> Get();

    ~ServerConnection();
    ServerConnection(const ServerConnection &) = delete;
    ServerConnection &operator=(const ServerConnection &) = delete;

    // The loop's lock guards the connection and every stream of it; the
    // loop's thread holds it while it runs a callback.
    pa_threaded_mainloop *Loop() const { return loop_; }
    pa_context *Context() const { return context_; }
    bool Lost() const;
    // The default device's volume follows its loudest stream: a stream's
    // volume would raise the device's.
    bool FlatVolumes() const { return flat_; }

    // The loop's lock held: a ready stream, corked, at unit volume, with no
    // callbacks of its own; null when the server refuses one. The next one
    // is made meanwhile.
    pa_stream *TakeStream();

    // The loop's lock held, for the six below. A track's stream plays its
    // last sound on after its graph has gone (its tail): a stream opened
    // meanwhile takes it and goes on from that sound's last frame, so that a
    // replay follows without a seam. A tail no one takes closes a moment
    // after it has played: a replay that comes that late still takes it.
    void ParkTail(pa_stream *stream);
    // The tail whose sound goes on longest (the last-ending track of a set),
    // with no callbacks of its own; null when there is none. The set's other
    // tails play out on their own: its tracks that start after their delays
    // do not go on after them.
    pa_stream *TakeTail();
    // Silences every tail at once.
    void CutTails();
    // How long before its last sound plays a track's end is reported: the
    // longest of the last eight replays (a reset, the next file rendered and
    // started; at least 10 ms until seven are measured) and 5 ms more, plus
    // what the server takes ahead: the device's share, deviceUs (what it has
    // mixed and not yet played), up to 30 ms, and on PipeWire a cycle. A
    // panel that does not replay resets that early.
    pa_usec_t LeadUs(pa_usec_t deviceUs) const;
    // A track's end is reported now, leftUs before its last sound plays; a
    // stream that took a tail has its first sound written now.
    void EndReported(pa_usec_t leftUs);
    void Replayed();

    // A set's timeline, the loop's lock held for the four below. Its streams
    // are due one after another (each graph's clock gives the time); each
    // plays as late after its time as the set's first, so that the set keeps
    // its timeline. The stream that took a tail plays its first frame when
    // the tail has played, later than a fresh stream would have. Before
    // Replayed; lateUs, how long after its time a stream writes its first
    // frame (less than 0: ahead of it).
    void QueueSet(int64_t lateUs);
    // A fresh stream writes its first frame: the silence to put before it.
    // The first stream while none of a set plays starts a set; through
    // PulseAudio, on silence of the device's buffer (up to 30 ms): the
    // device's buffer is rewound to fit a new stream in, and the first
    // frames of a stream that starts with sound land later than its timing
    // says, which a set's later streams are placed by.
    pa_usec_t JoinSet(int64_t lateUs);
    void LeaveSet();
    // A fresh stream has started: its first frame plays firstFrameUs from now.
    void FreshStarted(pa_usec_t firstFrameUs);
    // The set's streams whose first frames are placed, oldest first: a later
    // one is placed against them. A stream leaves the marks as it leaves the
    // set, before its stream is let go.
    void MarkSet(const SetMark &mark) { marks_.push_back(mark); }
    void UnmarkSet(pa_stream *stream);
    const std::vector<SetMark> &SetMarks() const { return marks_; }
    // How much sound the server takes at a time, ahead of its device: on
    // PipeWire a cycle's; PulseAudio takes what a stream gets at once.
    pa_usec_t CycleUs() const;

    // Waits for an operation's answer; its callback has signalled when it
    // returns. The loop's lock held.
    void Await(pa_operation *operation);

private:
    ServerConnection();
    bool Connect();
    void MakeSpare();
    static void OnTailPlayed(pa_stream *stream, int success, void *self);
    static void OnTailExpired(pa_mainloop_api *, pa_time_event *event, const struct timeval *, void *self);
    pa_stream *Untrack(size_t index);
    void CloseTail(size_t index);

    struct Tail {
        pa_stream *stream;
        pa_operation *drain;   // until it has played
        pa_time_event *expiry; // then, until it closes
        bool joinable;         // no stream took a tail of its set yet
    };

    pa_threaded_mainloop *const loop_;
    pa_context *context_ = nullptr;
    pa_stream *spare_ = nullptr;
    std::vector<Tail> tails_;
    pa_usec_t endReportedAt_ = 0, endLeftUs_ = 0;
    // The last replays, in turn; the first slot holds a guess until the
    // others are filled, as two or three replays say little of the next.
    std::array<pa_usec_t, 8> replaysUs_{};
    size_t replays_ = 1;
    pa_usec_t freshStartUs_ = 0; // from a fresh stream's start to its first frame, the last one measured
    int64_t setLateUs_ = 0;      // how long after its time the set's first stream plays, less a fresh start
    int setPlaying_ = 0;         // streams of the set not stopped
    std::vector<SetMark> marks_;
    bool flat_ = false;
    pa_usec_t deviceUs_ = 0; // the default device's buffer, when the connection was made
    // PipeWire's pulse service: the server takes a cycle's sound ahead for
    // good, where PulseAudio rewinds what it mixed when a stream gets more.
    bool cycles_ = false;
    bool timedOut_ = false;
};

// Lets an operation run on without waiting for its answer; whether it was
// sent at all.
bool Forget(pa_operation *operation);

// Holds a main loop's lock for a scope.
class LoopLock {
public:
    explicit LoopLock(pa_threaded_mainloop *loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~LoopLock() { pa_threaded_mainloop_unlock(loop_); }
    LoopLock(const LoopLock &) = delete;
    LoopLock &operator=(const LoopLock &) = delete;

private:
    pa_threaded_mainloop *loop_;
};

#endif
