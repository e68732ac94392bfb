#include "media/capture.h"

#include <gst/base/gstbasesink.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "media/debug.h"

const GstClockTime CAPTURE_BUFFER = 200 * GST_MSECOND;

namespace {

const int captureRate = 48000;
const int captureChannels = 2;
const int frameBytes = captureChannels * 4;
const long headerBytes = 46;

GstClockTime timelineStart = GST_CLOCK_TIME_NONE;

// The frame of the timeline heard at a clock time.
uint64_t FrameAt(GstClockTime at)
{
    return at > timelineStart ? gst_util_uint64_scale_int(at - timelineStart, captureRate, GST_SECOND) : 0;
}

uint64_t FrameNow()
{
    GstClock *clock = gst_system_clock_obtain();
    uint64_t frame = FrameAt(gst_clock_get_time(clock));
    gst_object_unref(clock);
    return frame;
}

void PutLE32(std::FILE *f, uint32_t v)
{
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
    std::fwrite(b, 1, 4, f);
}

void PutLE16(std::FILE *f, uint16_t v)
{
    unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void WriteHeader(std::FILE *f, uint64_t frames)
{
    uint32_t dataBytes = (uint32_t)(frames * frameBytes);
    std::fseek(f, 0, SEEK_SET);
    std::fwrite("RIFF", 1, 4, f);
    PutLE32(f, headerBytes - 8 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    PutLE32(f, 18);
    PutLE16(f, 3); // IEEE float
    PutLE16(f, captureChannels);
    PutLE32(f, captureRate);
    PutLE32(f, captureRate * frameBytes);
    PutLE16(f, frameBytes);
    PutLE16(f, 32);
    PutLE16(f, 0);
    std::fwrite("data", 1, 4, f);
    PutLE32(f, dataBytes);
    std::fseek(f, 0, SEEK_END);
    std::fflush(f);
}

// One capture's file, whole whenever it is read: the header is rewritten
// after every change.
class CaptureFile {
public:
    explicit CaptureFile(std::string path) : path_(std::move(path))
    {
        file_ = std::fopen(path_.c_str(), "w+b");
        if (file_ == nullptr)
            std::fprintf(stderr, "solvane: cannot write %s\n", path_.c_str());
        else
            WriteHeader(file_, 0);
    }
    ~CaptureFile() { Close(); }
    CaptureFile(const CaptureFile &) = delete;
    CaptureFile &operator=(const CaptureFile &) = delete;

    // Writes frames to be heard from frame on, with silence from where the
    // file ends; frames that would be heard before that end follow it.
    void Write(uint64_t frame, const void *data, uint64_t frames)
    {
        if (file_ == nullptr)
            return;
        static const std::vector<char> silence(frameBytes * 4800, 0);
        while (frames_ < frame) {
            uint64_t gap = std::min<uint64_t>(frame - frames_, silence.size() / frameBytes);
            std::fwrite(silence.data(), frameBytes, gap, file_);
            frames_ += gap;
        }
        std::fwrite(data, frameBytes, frames, file_);
        frames_ += frames;
        WriteHeader(file_, frames_);
    }

    // Takes away what would be heard from frame on. The file may have been
    // closed since: its tail can still be cut.
    void CutAt(uint64_t frame)
    {
        if (frames_ <= frame)
            return;
        std::FILE *f = file_ != nullptr ? file_ : std::fopen(path_.c_str(), "r+b");
        if (f == nullptr)
            return;
        std::fflush(f);
        if (ftruncate(fileno(f), headerBytes + (off_t)frame * frameBytes) == 0)
            frames_ = frame;
        WriteHeader(f, frames_);
        if (f != file_)
            std::fclose(f);
    }

    void Close()
    {
        if (file_ != nullptr)
            std::fclose(file_);
        file_ = nullptr;
    }

    uint64_t End() const { return frames_; }

private:
    std::string path_;
    std::FILE *file_ = nullptr;
    uint64_t frames_ = 0; // written so far, silence included
};

// A capture stopped after it played to its end, until its last frame has
// been heard.
struct Tail {
    std::shared_ptr<CaptureFile> file;
    bool taken; // a capture went on after it or after another tail of its set
};

// The files and the tails change under this lock: a Stop on the
// application's thread cuts files that streaming threads write.
std::mutex timelineLock;
std::vector<Tail> tails;

// Frames a capture whose first frame the clock places at frame plays later:
// up to the end of the newest tail still sounding then, which it takes.
uint64_t QueueBehindTail(uint64_t frame)
{
    uint64_t now = FrameNow();
    tails.erase(std::remove_if(tails.begin(), tails.end(), [now](const Tail &t) { return t.file->End() <= now; }),
                tails.end());
    Tail *newest = nullptr;
    for (Tail &tail : tails) {
        if (!tail.taken && tail.file->End() > frame && (newest == nullptr || tail.file->End() > newest->file->End()))
            newest = &tail;
    }
    if (newest == nullptr)
        return 0;
    // One capture goes on after the last set: the others of the next set
    // start at their own times.
    for (Tail &tail : tails)
        tail.taken = true;
    return newest->file->End() - frame;
}

// What a capture knows of the sound it is given since it last started.
struct Playing {
    std::shared_ptr<CaptureFile> file;
    bool started = false; // its first frame placed
    bool ended = false;   // its end reported
    uint64_t shift = 0;   // frames it plays later than its clock says: behind a tail
    bool queued = false;  // one of the queued set
};

// The set whose first capture went on after a tail: a capture that starts
// while one of them still plays is one of them, as late as the first, so
// that the set keeps the timeline its starts give it.
struct QueuedSet {
    uint64_t shift = 0;
    int playing = 0; // started and not stopped
} queuedSet;

// The frames a capture that starts now plays later than its clock says.
uint64_t Queue(Playing &playing, uint64_t frame)
{
    uint64_t shift = QueueBehindTail(frame);
    if (shift > 0)
        queuedSet = {shift, 0};
    else if (queuedSet.playing > 0)
        shift = queuedSet.shift;
    playing.queued = shift > 0;
    queuedSet.playing += playing.queued;
    return shift;
}

} // namespace

struct CaptureSink {
    GstBaseSink parent;
    Playing *playing;
};

struct CaptureSinkClass {
    GstBaseSinkClass parent_class;
};

G_DEFINE_TYPE(CaptureSink, capture_sink, GST_TYPE_BASE_SINK)

namespace {

GstStaticPadTemplate captureInput = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/x-raw, format=F32LE, layout=interleaved, rate=48000, channels=2"));

Playing &PlayingOf(gpointer element)
{
    return *reinterpret_cast<CaptureSink *>(element)->playing;
}

GstFlowReturn Render(GstBaseSink *sink, GstBuffer *buffer)
{
    Playing &playing = PlayingOf(sink);
    GstClockTime running = gst_segment_to_running_time(&sink->segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    uint64_t frame = 0; // without a time: after what the file holds
    if (GST_CLOCK_TIME_IS_VALID(running))
        frame = FrameAt(gst_element_get_base_time(GST_ELEMENT(sink)) + running);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_FLOW_ERROR;
    std::lock_guard<std::mutex> hold(timelineLock);
    if (!playing.started) {
        playing.started = true;
        playing.shift = Queue(playing, frame);
        GST_INFO_OBJECT(sink, "starts at frame %" G_GUINT64_FORMAT ", %" G_GUINT64_FORMAT " later, queued", frame,
                        playing.shift);
        // Taken as late as it is heard.
        GstClockTimeDiff late = gst_util_uint64_scale_int(playing.shift, GST_SECOND, captureRate);
        gst_base_sink_set_ts_offset(sink, late - (GstClockTimeDiff)CAPTURE_BUFFER);
    }
    playing.file->Write(frame + playing.shift, map.data, map.size / frameBytes);
    gst_buffer_unmap(buffer, &map);
    return GST_FLOW_OK;
}

gboolean Event(GstBaseSink *sink, GstEvent *event)
{
    // Called once the clock has come to the end, less the buffer.
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        std::lock_guard<std::mutex> hold(timelineLock);
        PlayingOf(sink).ended = true;
    }
    return GST_BASE_SINK_CLASS(capture_sink_parent_class)->event(sink, event);
}

// A Stop: what played to its end plays on as a tail; else the Stop silences
// this capture and every tail at once.
void Stopped(Playing &playing)
{
    std::lock_guard<std::mutex> hold(timelineLock);
    queuedSet.playing -= playing.queued;
    playing.queued = false;
    if (playing.ended) {
        tails.push_back({playing.file, false});
        return;
    }
    uint64_t now = FrameNow();
    playing.file->CutAt(now);
    for (Tail &tail : tails)
        tail.file->CutAt(now);
    tails.clear();
}

GstStateChangeReturn ChangeState(GstElement *element, GstStateChange transition)
{
    Playing &playing = PlayingOf(element);
    if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
        std::lock_guard<std::mutex> hold(timelineLock);
        playing.started = playing.ended = false;
        playing.shift = 0;
        gst_base_sink_set_ts_offset(GST_BASE_SINK(element), -(GstClockTimeDiff)CAPTURE_BUFFER);
    }
    GstStateChangeReturn result = GST_ELEMENT_CLASS(capture_sink_parent_class)->change_state(element, transition);
    // After the base class: no buffer is being written any more.
    if (transition == GST_STATE_CHANGE_PLAYING_TO_PAUSED)
        Stopped(playing);
    return result;
}

void Finalize(GObject *object)
{
    Playing *playing = reinterpret_cast<CaptureSink *>(object)->playing;
    {
        std::lock_guard<std::mutex> hold(timelineLock);
        playing->file->Close(); // a tail may still hold it, to be cut
        delete playing;
    }
    G_OBJECT_CLASS(capture_sink_parent_class)->finalize(object);
}

} // namespace

static void capture_sink_class_init(CaptureSinkClass *klass)
{
    GstElementClass *element = GST_ELEMENT_CLASS(klass);
    GstBaseSinkClass *sink = GST_BASE_SINK_CLASS(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    element->change_state = ChangeState;
    sink->render = Render;
    sink->event = Event;
    gst_element_class_set_static_metadata(element, "Capture", "Sink/Audio",
                                          "Writes what it would play into a WAV file on one timeline", "SOLVANE");
    gst_element_class_add_static_pad_template(element, &captureInput);
}

static void capture_sink_init(CaptureSink *self)
{
    self->playing = nullptr;
    gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE);
}

GstClockTime StartCaptureTimeline()
{
    if (!GST_CLOCK_TIME_IS_VALID(timelineStart)) {
        GstClock *clock = gst_system_clock_obtain();
        timelineStart = gst_clock_get_time(clock);
        gst_object_unref(clock);
    }
    return timelineStart;
}

GstElement *MakeCaptureSink(const std::string &path)
{
    auto *sink = reinterpret_cast<CaptureSink *>(g_object_new(capture_sink_get_type(), nullptr));
    sink->playing = new Playing;
    sink->playing->file = std::make_shared<CaptureFile>(path);
    return GST_ELEMENT(sink);
}
