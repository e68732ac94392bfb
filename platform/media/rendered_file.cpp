#include "media/rendered_file.h"

#include "media/audio_output.h"
#include "media/channel_gains.h"
#include "media/debug.h"
#include "media/segment_trim.h"

namespace {

RenderedFile *FileOf(gpointer data)
{
    return static_cast<RenderedFile *>(data);
}

std::string MediaTypeOf(GstPad *pad)
{
    GstCaps *caps = gst_pad_get_current_caps(pad);
    if (caps == nullptr)
        caps = gst_pad_query_caps(pad, nullptr);
    std::string type = gst_structure_get_name(gst_caps_get_structure(caps, 0));
    gst_caps_unref(caps);
    return type;
}

bool StartsWith(const std::string &text, const char *prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Whether a bin has streaming threads and every one of them has stopped, for
// an end of stream or an error: nothing more will come out of it.
bool StreamingStopped(GstElement *bin)
{
    struct Tasks {
        bool paused = false, running = false;
    } tasks;
    auto seePads = [](const GValue *item, gpointer data) {
        GstIterator *pads = gst_element_iterate_pads(GST_ELEMENT(g_value_get_object(item)));
        while (gst_iterator_foreach(pads, [](const GValue *pad, gpointer data) {
                   auto *seen = static_cast<Tasks *>(data);
                   GstTaskState state = gst_pad_get_task_state(GST_PAD(g_value_get_object(pad)));
                   seen->paused |= state == GST_TASK_PAUSED;
                   seen->running |= state == GST_TASK_STARTED;
               }, data) == GST_ITERATOR_RESYNC)
            gst_iterator_resync(pads);
        gst_iterator_free(pads);
    };
    GstIterator *elements = gst_bin_iterate_recurse(GST_BIN(bin));
    while (gst_iterator_foreach(elements, seePads, &tasks) == GST_ITERATOR_RESYNC) {
        gst_iterator_resync(elements);
        tasks = {};
    }
    gst_iterator_free(elements);
    return tasks.paused && !tasks.running;
}

} // namespace

RenderedFile::RenderedFile(const std::string &path, std::string outputName, const StageSettings &settings,
                           Reading reading)
    : path_(path), outputName_(std::move(outputName)), settings_(settings)
{
    // Pushed through a queue, the parser decodebin picks runs in the queue's
    // thread after decodebin has linked it, never before.
    GstElement *chain[] = {MakeElement("filesrc"), reading == Reading::Pushed ? MakeElement("queue") : nullptr,
                           MakeElement("decodebin")};
    GstElement *source = chain[0], *queue = chain[1], *decode = chain[2];
    if (source == nullptr || decode == nullptr || (reading == Reading::Pushed && queue == nullptr)) {
        for (GstElement *made : chain) {
            if (made != nullptr)
                gst_object_unref(gst_object_ref_sink(made));
        }
        return;
    }
    bin_ = gst_bin_new(nullptr);
    g_object_set(source, "location", path.c_str(), nullptr);
    gst_bin_add_many(GST_BIN(bin_), source, decode, nullptr);
    if (queue != nullptr) {
        gst_bin_add(GST_BIN(bin_), queue);
        gst_element_link_many(source, queue, decode, nullptr);
    } else {
        gst_element_link(source, decode);
    }
    g_signal_connect(decode, "pad-added", G_CALLBACK(OnPadAdded), this);
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(OnNoMorePads), this);
    g_signal_connect(decode, "unknown-type", G_CALLBACK(OnUnknownType), this);
}

RenderedFile::~RenderedFile()
{
    if (input_ != nullptr)
        gst_object_unref(input_);
}

void RenderedFile::OnPadAdded(GstElement *, GstPad *pad, gpointer self)
{
    std::string type = MediaTypeOf(pad);
    if (StartsWith(type, "audio/"))
        FileOf(self)->AudioStreamAdded(pad);
    else
        FileOf(self)->LeaveOut(pad, StartsWith(type, "video/"));
}

void RenderedFile::OnNoMorePads(GstElement *, gpointer self)
{
    RenderedFile *file = FileOf(self);
    std::lock_guard<std::mutex> hold(file->lock_);
    file->noMorePads_ = true;
    file->changed_.notify_all();
}

void RenderedFile::OnUnknownType(GstElement *, GstPad *, GstCaps *, gpointer self)
{
    RenderedFile *file = FileOf(self);
    std::lock_guard<std::mutex> hold(file->lock_);
    file->outcome_.other = true;
}

GstPadProbeReturn RenderedFile::OnFirstBuffer(GstPad *, GstPadProbeInfo *, gpointer self)
{
    RenderedFile *file = FileOf(self);
    std::lock_guard<std::mutex> hold(file->lock_);
    file->prerolled_ = true;
    file->changed_.notify_all();
    return GST_PAD_PROBE_OK; // stays blocked until the probe goes
}

void RenderedFile::AudioStreamAdded(GstPad *pad)
{
    bool first;
    GstPad *input;
    {
        std::lock_guard<std::mutex> hold(lock_);
        first = !outcome_.audio;
        input = input_;
        outcome_.audio = true;
    }
    // After a Stop the decoder offers its stream again: it goes back to the
    // path it had.
    if (input != nullptr && !gst_pad_is_linked(input)) {
        TrimToSegment(pad, SilenceLeftIn(path_));
        gst_pad_link(pad, input);
        return;
    }
    if (!first) {
        LeaveOut(pad, false); // one audio stream per file is played
        return;
    }
    input = BuildAudioPath();
    if (input == nullptr) {
        std::lock_guard<std::mutex> hold(lock_);
        outcome_.errors.push_back(g_error_new(GST_CORE_ERROR, GST_CORE_ERROR_MISSING_PLUGIN, "no audio path"));
        changed_.notify_all();
        return;
    }
    TrimToSegment(pad, SilenceLeftIn(path_));
    gst_pad_link(pad, input);
}

GstPad *RenderedFile::BuildAudioPath()
{
    // To float stereo at the file's rate, which the outputs take.
    GstElement *convert = MakeElement("audioconvert");
    if (convert == nullptr)
        return nullptr;
    gst_bin_add(GST_BIN(bin_), convert);
    gchar *shown = g_filename_display_basename(path_.c_str());
    GstElement *controls = AttachAudioOutput(bin_, convert, outputName_, shown);
    g_free(shown);
    if (controls == nullptr)
        return nullptr; // the elements stay in the bin, unlinked to the file

    GstPad *input = gst_element_get_static_pad(convert, "sink");
    gulong probe = gst_pad_add_probe(input, (GstPadProbeType)(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
                                     OnFirstBuffer, this, nullptr);
    {
        std::lock_guard<std::mutex> hold(lock_);
        controls_ = controls;
        input_ = input;
        holdProbe_ = probe;
        ApplyToOutput();
    }
    gst_element_sync_state_with_parent(convert);
    return input;
}

// A stream that is not played still has to flow somewhere.
void RenderedFile::LeaveOut(GstPad *pad, bool video)
{
    {
        std::lock_guard<std::mutex> hold(lock_);
        (video ? outcome_.video : outcome_.other) = true;
    }
    GstElement *drain = MakeElement("fakesink");
    if (drain == nullptr)
        return;
    g_object_set(drain, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(bin_), drain);
    gst_element_sync_state_with_parent(drain);
    GstPad *input = gst_element_get_static_pad(drain, "sink");
    gst_pad_link(pad, input);
    gst_object_unref(input);
}

bool RenderedFile::Settled() const
{
    return !outcome_.errors.empty() || (prerolled_ && noMorePads_) || (noMorePads_ && !outcome_.audio);
}

HRESULT RenderedFile::AwaitRendered(std::chrono::milliseconds timeout)
{
    // A parser that fails while decodebin still tries it has its error
    // dropped, and a file that ends before any sound sends none: the
    // streaming threads stopping says so, looked at between waits. Twice in
    // a row, as a parser taking over from typefind pauses its thread for a
    // moment before starting its own.
    const auto look = std::chrono::milliseconds(20);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> hold(lock_);
    bool settled = false;
    int stoppedLooks = 0;
    while (!settled && std::chrono::steady_clock::now() < deadline) {
        settled = changed_.wait_for(hold, look, [this] { return Settled(); });
        if (settled || prerolled_)
            continue;
        // GStreamer's locks are taken without ours held, as the streaming
        // threads take ours while holding theirs.
        hold.unlock();
        bool stopped = StreamingStopped(bin_);
        hold.lock();
        stoppedLooks = stopped && !prerolled_ ? stoppedLooks + 1 : 0;
        if (stoppedLooks == 2)
            settled = outcome_.stopped = true;
    }
    outcome_.timedOut = !settled && !prerolled_;
    HRESULT result = RenderResult(outcome_);
    if (FAILED(result)) {
        GST_WARNING("%s cannot play (0x%08x)%s", path_.c_str(), (unsigned)result,
                    outcome_.timedOut ? ": no sound within the time allowed" : "");
        for (const GError *error : outcome_.errors)
            GST_WARNING("%s: %s", path_.c_str(), error->message);
    }
    return result;
}

bool RenderedFile::StoppedUnexplained()
{
    std::lock_guard<std::mutex> hold(lock_);
    return outcome_.stopped && outcome_.errors.empty();
}

void RenderedFile::AddError(GError *error)
{
    std::lock_guard<std::mutex> hold(lock_);
    outcome_.errors.push_back(error);
    changed_.notify_all();
}

void RenderedFile::Apply(const StageSettings &settings)
{
    std::lock_guard<std::mutex> hold(lock_);
    settings_ = settings;
    ApplyToOutput();
}

void RenderedFile::ApplyToOutput()
{
    if (controls_ != nullptr)
        SetOutputLevels(controls_, GainsOf(settings_.volume, settings_.balance), settings_.rate);
}

void RenderedFile::ReleaseHold()
{
    std::lock_guard<std::mutex> hold(lock_);
    if (holdProbe_ != 0)
        gst_pad_remove_probe(input_, holdProbe_);
    holdProbe_ = 0;
}
