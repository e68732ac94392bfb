#include "media/filter_graph.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/set_timeline.h"
#include "media/audio_output.h"
#include "media/debug.h"
#include "media/event_queue.h"
#include "media/render_errors.h"
#include "media/rendered_file.h"
#include "media/teardown.h"

namespace {

std::atomic<int> nextSerial{0};

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaEventEx,
                          public IBasicAudio,
                          public IMediaSeeking {
public:
    FilterGraph();

    // IUnknown, shared by the five interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE RenderFile(LPCWSTR file, LPCWSTR playList) override;

    HRESULT STDMETHODCALLTYPE Run() override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE GetState(LONG timeoutMs, OAFilterState *state) override;

    HRESULT STDMETHODCALLTYPE GetEvent(LONG *code, LONG_PTR *param1, LONG_PTR *param2, LONG timeoutMs) override;
    HRESULT STDMETHODCALLTYPE FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData) override;

    HRESULT STDMETHODCALLTYPE put_Volume(LONG volume) override;
    HRESULT STDMETHODCALLTYPE put_Balance(LONG balance) override;
    HRESULT STDMETHODCALLTYPE SetRate(double rate) override;

private:
    ~FilterGraph();
    static GstBusSyncReply OnBusMessage(GstBus *, GstMessage *message, gpointer self);
    void PipelineError(GstMessage *message);
    void PipelineEnded();

    // Renders a path into the pipeline; unexplained says whether it failed
    // only for stopping before any sound, with no error.
    HRESULT RenderPath(const std::string &path, RenderedFile::Reading reading, int timeoutMs, bool &unexplained);
    void RemoveFile(RenderedFile *file);
    // Sets a level or the rate for every file; refused when not valid.
    template <class Value>
    HRESULT Update(Value &setting, Value value, bool valid);
    void ReleaseHolds();
    void Rewind();
    void Stopped(); // stopped, or gone while running: it leaves its set

    std::atomic<ULONG> references_{1};
    const int serial_;
    GstElement *pipeline_;
    EventQueue events_;

    // The caller's thread only.
    std::vector<std::unique_ptr<RenderedFile>> files_;
    StageSettings settings_;
    OAFilterState state_ = State_Stopped;
    bool paused_ = false; // stopped where it played: the streams stand where they were

    std::mutex lock_;                 // what the bus handler shares with the caller:
    RenderedFile *rendering_ = nullptr; // the file being rendered, which takes the errors
    bool aborted_ = false;            // an error ended playback: no EC_COMPLETE follows
};

FilterGraph::FilterGraph() : serial_(nextSerial++), pipeline_(gst_pipeline_new(nullptr))
{
    // Not the device's clock: a graph whose device goes away plays on, on a
    // clock that goes on too.
    GstClock *clock = gst_system_clock_obtain();
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock);
    gst_object_unref(clock);
    // Run gives the time the sound starts: the set's timeline, not the
    // moment the pipeline comes to play.
    gst_element_set_start_time(pipeline_, GST_CLOCK_TIME_NONE);
    GstBus *bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, OnBusMessage, this, nullptr);
    gst_object_unref(bus);
}

FilterGraph::~FilterGraph()
{
    Stopped();
    // Joins the streaming threads, so nothing reaches this graph afterwards.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    GstBus *bus = gst_element_get_bus(pipeline_);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline_);
}

HRESULT FilterGraph::QueryInterface(REFIID iid, void **object)
{
    if (object == nullptr)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IGraphBuilder)
        *object = static_cast<IGraphBuilder *>(this);
    else if (iid == IID_IMediaControl)
        *object = static_cast<IMediaControl *>(this);
    else if (iid == IID_IMediaEventEx)
        *object = static_cast<IMediaEventEx *>(this);
    else if (iid == IID_IBasicAudio)
        *object = static_cast<IBasicAudio *>(this);
    else if (iid == IID_IMediaSeeking)
        *object = static_cast<IMediaSeeking *>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG FilterGraph::Release()
{
    ULONG left = --references_;
    if (left == 0) {
        events_.SetNotifyWindow(nullptr, 0, 0); // nobody hears of a released graph
        TearDownLater([this] { delete this; });
    }
    return left;
}

void FilterGraph::RemoveFile(RenderedFile *file)
{
    gst_element_set_state(file->Bin(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline_), file->Bin());
    std::erase_if(files_, [file](const std::unique_ptr<RenderedFile> &f) { return f.get() == file; });
}

HRESULT FilterGraph::RenderFile(LPCWSTR file, LPCWSTR playList)
{
    (void)playList;
    if (file == nullptr)
        return E_POINTER;
    if (state_ != State_Stopped)
        return VFW_E_NOT_STOPPED;
    Rewind();
    std::optional<std::string> path = Utf16ToAnsi(std::u16string(file)); // the file system's bytes
    if (!path)
        return VFW_E_NOT_FOUND;
    HRESULT checked = CheckSourceFile(*path);
    if (FAILED(checked)) {
        GST_INFO("%s cannot be read (0x%08x)", path->c_str(), (unsigned)checked);
        return checked;
    }
    // A parser pulling the file may push before decodebin has linked it and
    // stop at its first buffer, its error dropped (seen now and then with
    // valid AIFF files): a file that stopped without a word is tried once
    // more, pushed to the decoders, for a short time, as a damaged file
    // pushed stalls rather than stops. A retry that times out says no more
    // than the first try.
    bool unexplained = false;
    HRESULT result = RenderPath(*path, RenderedFile::Reading::Pulled, RENDER_TIMEOUT_MS, unexplained);
    if (unexplained) {
        GST_INFO("%s stopped before any sound without an error; trying again", path->c_str());
        HRESULT again = RenderPath(*path, RenderedFile::Reading::Pushed, RETRY_TIMEOUT_MS, unexplained);
        if (again != E_FAIL)
            result = again;
    }
    return result;
}

HRESULT FilterGraph::RenderPath(const std::string &path, RenderedFile::Reading reading, int timeoutMs,
                                bool &unexplained)
{
    std::string outputName = "graph" + std::to_string(serial_) + "-" + std::to_string(files_.size());
    auto owned = std::make_unique<RenderedFile>(path, outputName, settings_, reading);
    RenderedFile *rendered = owned.get();
    if (rendered->Bin() == nullptr)
        return VFW_E_UNSUPPORTED_STREAM;
    files_.push_back(std::move(owned));
    gst_bin_add(GST_BIN(pipeline_), rendered->Bin());
    {
        std::lock_guard<std::mutex> hold(lock_);
        rendering_ = rendered;
    }
    // The pipeline prerolls only as far as the audio path's input, which
    // holds the first buffer until Run: levels and rate set before Run apply
    // from the first sample on.
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    gst_element_sync_state_with_parent(rendered->Bin()); // a graph that prerolled before does not change state again
    HRESULT result = rendered->AwaitRendered(std::chrono::milliseconds(timeoutMs));
    {
        std::lock_guard<std::mutex> hold(lock_);
        rendering_ = nullptr;
    }
    unexplained = FAILED(result) && rendered->StoppedUnexplained();
    if (FAILED(result))
        RemoveFile(rendered);
    return result;
}

void FilterGraph::ReleaseHolds()
{
    for (auto &file : files_)
        file->ReleaseHold();
}

// Takes a graph stopped where it played back to its start, as a stopped
// graph runs from there.
void FilterGraph::Rewind()
{
    if (paused_)
        gst_element_set_state(pipeline_, GST_STATE_NULL);
    paused_ = false;
}

HRESULT FilterGraph::Run()
{
    Rewind();
    {
        std::lock_guard<std::mutex> hold(lock_);
        aborted_ = false;
    }
    GstClockTime due = state_ == State_Running ? gst_element_get_base_time(pipeline_) : RunInSet();
    state_ = State_Running;
    if (files_.empty()) {
        events_.Queue(EC_COMPLETE, S_OK); // nothing to play has played to its end
        return S_OK;
    }
    gst_element_set_base_time(pipeline_, due);
    // The state change is under way before the held buffers go, the path
    // GStreamer takes when a pipeline is played straight away.
    GstStateChangeReturn change = gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    ReleaseHolds();
    if (change == GST_STATE_CHANGE_FAILURE) {
        GST_WARNING("graph %d cannot play", serial_);
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        Stopped();
        return E_FAIL;
    }
    return change == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
}

HRESULT FilterGraph::Stop()
{
    ReleaseHolds();
    // Pausing silences the outputs at once without waiting for the streaming
    // threads; they end when the graph runs again or is released.
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    paused_ = true;
    Stopped();
    return S_OK;
}

void FilterGraph::Stopped()
{
    if (state_ == State_Running)
        LeaveSet();
    state_ = State_Stopped;
}

HRESULT FilterGraph::GetState(LONG timeoutMs, OAFilterState *state)
{
    (void)timeoutMs;
    if (state == nullptr)
        return E_POINTER;
    *state = state_;
    return S_OK;
}

HRESULT FilterGraph::GetEvent(LONG *code, LONG_PTR *param1, LONG_PTR *param2, LONG timeoutMs)
{
    if (code == nullptr || param1 == nullptr || param2 == nullptr)
        return E_POINTER;
    GraphEvent event;
    if (!events_.Take(event, timeoutMs))
        return E_ABORT;
    *code = event.code;
    *param1 = event.param1;
    *param2 = event.param2;
    return S_OK;
}

HRESULT FilterGraph::SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instanceData)
{
    events_.SetNotifyWindow(reinterpret_cast<HWND>(window), message, instanceData);
    return S_OK;
}

template <class Value>
HRESULT FilterGraph::Update(Value &setting, Value value, bool valid)
{
    if (!valid)
        return E_INVALIDARG;
    setting = value;
    for (auto &file : files_)
        file->Apply(settings_);
    return S_OK;
}

HRESULT FilterGraph::put_Volume(LONG volume)
{
    return Update(settings_.volume, volume, volume >= -10000 && volume <= 0);
}

HRESULT FilterGraph::put_Balance(LONG balance)
{
    return Update(settings_.balance, balance, balance >= -10000 && balance <= 10000);
}

HRESULT FilterGraph::SetRate(double rate)
{
    return Update(settings_.rate, rate, rate >= MIN_RATE && rate <= MAX_RATE); // false for NaN too
}

// Streaming threads: no main loop reads this bus, so every message is
// handled and dropped here.
GstBusSyncReply FilterGraph::OnBusMessage(GstBus *, GstMessage *message, gpointer self)
{
    auto *graph = static_cast<FilterGraph *>(self);
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        graph->PipelineError(message);
    else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        graph->PipelineEnded();
    gst_message_unref(message);
    return GST_BUS_DROP;
}

void FilterGraph::PipelineError(GstMessage *message)
{
    // An output whose device went away reports it; that is no fault of the
    // file, and the graph plays on silently.
    GstObject *source = GST_MESSAGE_SRC(message);
    if (IsAudioOutput(source)) {
        std::lock_guard<std::mutex> hold(lock_);
        if (rendering_ == nullptr)
            SilenceLostOutput(GST_ELEMENT(source));
        return;
    }
    GError *error = nullptr;
    gchar *details = nullptr;
    gst_message_parse_error(message, &error, &details);
    GST_INFO_OBJECT(GST_MESSAGE_SRC(message), "graph %d: %s (%s)", serial_, error->message,
                    details != nullptr ? details : "");
    g_free(details);
    bool abort = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (rendering_ != nullptr) {
            rendering_->AddError(error); // the file's render fails with it
            error = nullptr;
        } else if (!aborted_) {
            aborted_ = abort = true; // one abort per error burst
        }
    }
    if (error != nullptr)
        g_error_free(error);
    if (abort)
        events_.Queue(EC_ERRORABORT, E_FAIL);
}

void FilterGraph::PipelineEnded()
{
    bool aborted;
    {
        std::lock_guard<std::mutex> hold(lock_);
        aborted = aborted_;
    }
    // After an error GStreamer sends EOS too; that is no completion.
    if (!aborted)
        events_.Queue(EC_COMPLETE, S_OK);
}

} // namespace

HRESULT CreateFilterGraph(REFIID iid, void **object)
{
    auto *graph = new FilterGraph;
    HRESULT result = graph->QueryInterface(iid, object);
    graph->Release();
    return result;
}
