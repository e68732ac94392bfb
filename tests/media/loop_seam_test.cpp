// Loop's replays as the panel makes them (a pass's end, its graph stopped
// and released, a new graph rendered and run), captured: a replay within the
// capture's buffer starts on the frame after the last pass's, in every format
// whose encoder's silence is trimmed; a set of three keeps its delays, to the frame,
// at every pass; and a Stop while the last pass's tail sounds silences it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "media/capture.h"
#include "captured_graph.h"
#include "sound_files.h"

namespace {

const int PASSES = 6;
const int PASS_FRAMES = 12000; // 0.25 s at the capture's 48 kHz

// 110 whole waves of 440 Hz, starting and ending at their peak, so that the
// first and last frame of a pass are loud and a seam runs on unbroken. At the
// capture's rate: GStreamer's resampler gives one frame less than the pass
// holds (11999 for 44.1 kHz's 11025).
std::string WriteSeamTone()
{
    std::string path = File("source.wav");
    WriteTone(path, 440, 0.25, 0.5, 48000, M_PI / 2);
    return path;
}

// Where a capture sounded: [first, end) on the captures' timeline.
using Span = std::pair<size_t, size_t>;

Span Sounded(const std::string &capture)
{
    return SoundingFrames(ReadCapture(capture));
}

// Whether a capture's first frames are written within 2 s: its graph plays.
// (By its size: reading it would slow what is timed.)
bool AwaitWritten(const std::string &capture)
{
    const std::uintmax_t header = 46;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::filesystem::file_size(capture) <= header) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// One pass of a loop: where it sounded and where its capture ends, and the
// frames its graph's clock started between (from its Run to its first frame
// written) and by which its Run had returned, on the captures' timeline.
struct Pass {
    std::string capture;
    size_t ranFrom = 0, ranBy = 0, runReturned = 0;
    Span sounded;
    size_t end = 0;
};

size_t FrameNow()
{
    return (size_t)(TimelineNow() * 48000);
}

// Plays a file as Loop does, in the panel's order: the graph that ended is
// stopped and released, and a new one rendered and run. The captures are
// read once every pass has played, so as not to slow the replays.
std::vector<Pass> PlayedInALoop(const std::string &path)
{
    std::vector<Pass> passes(PASSES);
    for (Pass &pass : passes) {
        Graph graph;
        EXPECT_EQ(graph.Render(path), S_OK);
        pass.capture = graph.captures.at(0);
        pass.ranFrom = FrameNow();
        graph.control->Run();
        EXPECT_TRUE(AwaitWritten(pass.capture));
        pass.ranBy = FrameNow() + 1;
        EXPECT_EQ(graph.NextEvent(3000), EC_COMPLETE);
        graph.control->Stop();
    }
    for (Pass &pass : passes) {
        Capture capture = ReadCapture(pass.capture);
        pass.sounded = SoundingFrames(capture);
        pass.end = capture.Frames();
    }
    return passes;
}

TEST(LoopSeam, EachPassStartsOnTheFrameAfterTheLastOne)
{
    struct Case {
        const char *name, *encode; // encode: a shell command from $in to $out
        bool trimmed;              // whether the file says how much of it is the encoder's silence
    };
    const Case cases[] = {
        {"wav", "cp $in $out", true},
        {"lame.mp3", "lame --quiet $in $out", true},
        {"lavc.mp3", "ffmpeg -loglevel error -i $in -c:a libmp3lame $out", true},
        // No tag: the encoder's silence stays, the same at every seam.
        {"untagged.mp3", "lame --quiet -t $in $out", false},
        {"ogg", "ffmpeg -loglevel error -i $in -c:a libvorbis $out", true},
        {"flac", "sox $in $out", true},
    };
    std::string source = WriteSeamTone();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = File(std::string("seam.") + c.name);
        std::string command = "in=" + source + " out=" + file + "; " + c.encode;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<Pass> passes = PlayedInALoop(file);
        // A pass that starts while the last one's tail sounds goes on from
        // the frame after it; one whose replay came later starts when it
        // came. The first is what a replay within the capture's buffer does.
        int queued = 0;
        long encoderSilence = -1; // before an untagged pass's sound, once queued
        for (size_t i = 1; i < passes.size(); i++) {
            const Pass &last = passes[i - 1], &next = passes[i];
            bool behindTail = next.ranBy < last.end;
            queued += behindTail;
            if (c.trimmed) {
                EXPECT_EQ(last.sounded.second - last.sounded.first, (size_t)PASS_FRAMES) << "pass " << i << " whole";
                EXPECT_EQ(last.sounded.second, last.end) << "pass " << i << " sounds to its end";
                EXPECT_GE(next.sounded.first, std::max(last.end, next.ranFrom)) << "pass " << i + 1;
                EXPECT_LE(next.sounded.first, std::max(last.end, next.ranBy)) << "pass " << i + 1;
            } else if (behindTail) {
                long silence = (long)next.sounded.first - (long)last.end;
                EXPECT_GT(silence, 0) << "the encoder's silence at seam " << i;
                if (encoderSilence >= 0) {
                    EXPECT_NEAR(silence, encoderSilence, 1) << "seam " << i << " against the first queued";
                }
                encoderSilence = silence;
            }
        }
        EXPECT_GT(queued, 0) << "no replay came within the capture's buffer";
    }
}

TEST(LoopSeam, ASetKeepsItsDelaysToTheFrameFromPassToPass)
{
    const double seconds[] = {0.65, 0.4, 0.3}; // whole waves of 440 Hz each
    const DWORD delays[] = {0, 250, 125};
    std::string paths[3];
    for (int i = 0; i < 3; i++) {
        paths[i] = File("set" + std::to_string(i) + ".wav");
        WriteTone(paths[i], 440, seconds[i], 0.5, 48000, M_PI / 2);
    }
    const int passCount = 4;
    const size_t sleptFrames[] = {0, 12000, 18000}; // the delays before each track, summed
    std::vector<std::array<Pass, 3>> passes(passCount);
    for (auto &pass : passes) {
        std::unique_ptr<Graph> graphs[3];
        for (int i = 0; i < 3; i++) {
            if (delays[i] > 0)
                Sleep(delays[i]);
            graphs[i] = std::make_unique<Graph>();
            ASSERT_EQ(graphs[i]->Render(paths[i]), S_OK);
            pass[i].capture = graphs[i]->captures.at(0);
            pass[i].ranFrom = FrameNow();
            graphs[i]->control->Run();
            pass[i].runReturned = FrameNow() + 1;
            ASSERT_TRUE(AwaitWritten(pass[i].capture));
            pass[i].ranBy = FrameNow() + 1;
        }
        for (auto &graph : graphs)
            EXPECT_EQ(graph->NextEvent(3000), EC_COMPLETE);
        for (auto &graph : graphs)
            graph->control->Stop();
    }
    int onTimeStarts = 0;
    for (size_t p = 0; p < passes.size(); p++) {
        SCOPED_TRACE("pass " + std::to_string(p + 1));
        std::array<Pass, 3> &pass = passes[p];
        for (Pass &track : pass)
            track.sounded = Sounded(track.capture);
        for (int i = 1; i < 3; i++) {
            // As far after track 1 as the delays before it, to the frame,
            // when it ran before that; else as far as it ran (its graph's
            // clock started within these bounds).
            long apart = (long)pass[i].sounded.first - (long)pass[0].sounded.first;
            long delays = (long)sleptFrames[i];
            bool onTime = (long)pass[i].runReturned - (long)pass[0].ranFrom <= delays;
            if (onTime)
                EXPECT_EQ(apart, delays) << "track " << i + 1;
            onTimeStarts += onTime;
            EXPECT_GE(apart, std::max(delays, (long)pass[i].ranFrom - (long)pass[0].ranBy)) << "track " << i + 1;
            EXPECT_LE(apart, std::max(delays, (long)pass[i].ranBy - (long)pass[0].ranFrom)) << "track " << i + 1;
        }
        if (p > 0) {
            // Track 1 goes on from the longest-running track's end, or starts
            // when it ran if that was later.
            const std::array<Pass, 3> &last = passes[p - 1];
            size_t lastEnd = std::max({last[0].sounded.second, last[1].sounded.second, last[2].sounded.second});
            EXPECT_GE(pass[0].sounded.first, std::max(lastEnd, pass[0].ranFrom)) << "the seam";
            EXPECT_LE(pass[0].sounded.first, std::max(lastEnd, pass[0].ranBy)) << "the seam";
        }
    }
    EXPECT_GT(onTimeStarts, 0) << "no later track ran before it was due";
}

TEST(LoopSeam, AStopWhileTheLastPassSoundsSilencesItAndTheNext)
{
    std::string path = WriteSeamTone();
    auto last = std::make_unique<Graph>();
    ASSERT_EQ(last->Render(path), S_OK);
    last->control->Run();
    ASSERT_EQ(last->NextEvent(3000), EC_COMPLETE);
    last->control->Stop(); // its buffer still holds the pass's last frames
    Graph next;
    ASSERT_EQ(next.Render(path), S_OK);
    next.control->Run();
    ASSERT_TRUE(AwaitWritten(next.captures.at(0))) << "stopped once it plays, behind the tail";
    next.control->Stop();
    double stoppedAt = TimelineNow();

    auto stopFrame = (size_t)(stoppedAt * 48000);
    Span tail = Sounded(last->captures.at(0));
    Span replay = Sounded(next.captures.at(0));
    ASSERT_GT(tail.first + PASS_FRAMES, stopFrame) << "the Stop came while the last pass sounded";
    EXPECT_LE(tail.second, stopFrame) << "the last pass's tail is cut";
    EXPECT_EQ(replay.second, 0u) << "the next pass, queued behind it, never sounds";
}

} // namespace
