// One rendered file: a bin of its own in a graph's pipeline, from the file
// source through the decoders GStreamer picks to the output, which applies
// the file's levels and rate. The decoder's streaming threads build the audio path when its
// stream appears; the path's input then holds the first buffer (the
// preroll) until ReleaseHold. Its own lock guards what those threads share
// with the graph.
#ifndef SOLVANE_MEDIA_RENDERED_FILE_H
#define SOLVANE_MEDIA_RENDERED_FILE_H

#include <gst/gst.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "media/render_errors.h"
#include "win32/types.h"

// What a file plays at: its graph's levels and rate.
struct StageSettings {
    LONG volume = 0, balance = 0; // hundredths of a decibel
    double rate = 1.0;
};

class RenderedFile {
public:
    // How the decoders read the file: pulled by the parser, as GStreamer
    // chooses, or pushed to them from the file.
    enum class Reading { Pulled, Pushed };
    // outputName names the file's output (graph and file), for the capture.
    RenderedFile(const std::string &path, std::string outputName, const StageSettings &settings,
                 Reading reading = Reading::Pulled);
    ~RenderedFile();
    RenderedFile(const RenderedFile &) = delete;
    RenderedFile &operator=(const RenderedFile &) = delete;

    // The bin to add to the pipeline; null when GStreamer lacks the source
    // or the decoder here.
    GstElement *Bin() const { return bin_; }

    // Waits until the file has shown whether it can play, at most timeout,
    // and returns what RenderFile reports for it.
    HRESULT AwaitRendered(std::chrono::milliseconds timeout);

    // Whether the render failed only because the streaming stopped before any
    // sound, with no error to say why.
    bool StoppedUnexplained();
    // Any thread. An error the pipeline reported while the file rendered
    // (taken over).
    void AddError(GError *error);
    // Any thread: what the file plays at from its next slice on.
    void Apply(const StageSettings &settings);
    // Lets the held first buffer go on; the path stays open from then on.
    void ReleaseHold();

private:
    // decodebin's signals and the hold's probe: streaming threads.
    static void OnPadAdded(GstElement *, GstPad *pad, gpointer self);
    static void OnNoMorePads(GstElement *, gpointer self);
    static void OnUnknownType(GstElement *, GstPad *, GstCaps *, gpointer self);
    static GstPadProbeReturn OnFirstBuffer(GstPad *, GstPadProbeInfo *, gpointer self);

    void AudioStreamAdded(GstPad *pad);
    // The path from the decoder's audio to the output; its input, or null
    // when an element is missing.
    GstPad *BuildAudioPath();
    void LeaveOut(GstPad *pad, bool video);
    void ApplyToOutput();
    bool Settled() const;

    const std::string path_, outputName_;
    GstElement *bin_ = nullptr;

    std::mutex lock_;
    std::condition_variable changed_;
    GstElement *controls_ = nullptr; // what takes the levels, once the audio path is built
    GstPad *input_ = nullptr;     // the audio path's input, where the hold sits
    gulong holdProbe_ = 0;
    StageSettings settings_;
    RenderOutcome outcome_;
    bool prerolled_ = false; // the first buffer reached the hold
    bool noMorePads_ = false;
};

#endif
