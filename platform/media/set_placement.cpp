#include "media/set_placement.h"

#include <algorithm>

#include "media/server_connection.h"

namespace {

// The server's timing of a stream, as one answer gave it.
struct Timing {
    pa_threaded_mainloop *loop;
    pa_timing_info info;
    bool ok;
};

pa_operation *AskTiming(pa_stream *stream, Timing *timing)
{
    auto answered = [](pa_stream *stream, int success, void *waiting) {
        auto *timing = static_cast<Timing *>(waiting);
        const pa_timing_info *info = pa_stream_get_timing_info(stream);
        timing->ok = success != 0 && info != nullptr && !info->read_index_corrupt && info->playing;
        if (timing->ok)
            timing->info = *info;
        pa_threaded_mainloop_signal(timing->loop, 0);
    };
    return pa_stream_update_timing_info(stream, answered, timing);
}

int64_t MicrosecondsOf(const timeval &time)
{
    return (int64_t)time.tv_sec * 1000000 + time.tv_usec;
}

// What of the stream's sound is heard at its timing's moment, in
// microseconds at its present rate: what the server has taken, less what it
// holds after taking it.
int64_t HeardUs(const pa_timing_info &timing, const pa_sample_spec &spec)
{
    return (int64_t)pa_bytes_to_usec((uint64_t)std::max<int64_t>(timing.read_index, 0), &spec) -
           (int64_t)timing.sink_usec;
}

} // namespace

bool PlaceAgainst(ServerConnection &connection, const SetMark &mark, pa_stream *stream, uint64_t dueNs,
                  int64_t *firstByte)
{
    // The three questions go together, so that the server answers them one
    // after another. PipeWire's pulse service takes a cycle's sound for each
    // stream in turn: the mark's timing before and after the stream's, the
    // same, brackets the stream's in one cycle.
    Timing theirs{connection.Loop(), {}, false}, mine = theirs, theirsAfter = theirs;
    pa_operation *asked[] = {AskTiming(mark.stream, &theirs), AskTiming(stream, &mine),
                             AskTiming(mark.stream, &theirsAfter)};
    for (pa_operation *question : asked)
        connection.Await(question);
    if (!theirs.ok || !mine.ok || !theirsAfter.ok || theirsAfter.info.read_index != theirs.info.read_index)
        return false;
    const pa_sample_spec *theirSpec = pa_stream_get_sample_spec(mark.stream);
    const pa_sample_spec *mySpec = pa_stream_get_sample_spec(stream);
    // PulseAudio says where a stream is heard as it answers; PipeWire's pulse
    // service, where it was at its cycle's start, the same for both here
    // however long apart it answered.
    int64_t between = connection.CycleUs() > 0 ? 0
                                               : MicrosecondsOf(theirs.info.timestamp) - MicrosecondsOf(mine.info.timestamp);
    // From the moment of my timing until the mark's first frame sounds.
    int64_t untilTheirFirst = (int64_t)pa_bytes_to_usec((uint64_t)mark.firstByte, theirSpec) -
                              HeardUs(theirs.info, *theirSpec) + between;
    int64_t myFirst = HeardUs(mine.info, *mySpec) + untilTheirFirst + ((int64_t)dueNs - (int64_t)mark.dueNs) / 1000;
    *firstByte = (int64_t)pa_usec_to_bytes((pa_usec_t)std::max<int64_t>(myFirst, 0), mySpec);
    return true;
}
