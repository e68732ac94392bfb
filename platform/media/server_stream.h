// A track's stream on the program's connection to the sound server, fed by
// the output's streaming thread and driven by its state changes: it plays
// the decoded frames behind the server's long buffer, plays a set's later
// track its delays after the set's first, and plays its tail on past the
// graph when a replay may follow.
#ifndef SOLVANE_MEDIA_SERVER_STREAM_H
#define SOLVANE_MEDIA_SERVER_STREAM_H

#include <gst/audio/audio.h>
#include <gst/base/gstbasesink.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media/channel_gains.h"
#include "media/server_connection.h"

// The connection's loop lock guards every member below.
class ServerStream {
public:
    // Interleaved 32-bit float stereo.
    static constexpr size_t FRAME_BYTES = 2 * sizeof(float);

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
    GstClockTime DurationOf(size_t frames) const
    {
        return gst_util_uint64_scale_round(frames, GST_SECOND, (guint64)std::max(1.0, FramesPerSecond()));
    }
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

#endif
