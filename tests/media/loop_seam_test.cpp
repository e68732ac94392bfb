// Loop's replays as the panel makes them (a pass's end, its graph stopped
// and released, a new graph rendered and run), captured: the next pass
// starts on the frame after the last one's, in every format whose encoder's
// silence is trimmed; a set of three keeps its timeline; and a Stop while the
// last pass's tail sounds silences it too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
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
bool AwaitWritten(const std::string &capture)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (ReadCapture(capture).Frames() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The panel's end of a pass: the graph that ended is stopped and released.
void EndPass(std::unique_ptr<Graph> &graph, std::vector<Span> &passes)
{
    EXPECT_EQ(graph->NextEvent(3000), EC_COMPLETE);
    graph->control->Stop();
    for (const std::string &capture : graph->captures)
        passes.push_back(Sounded(capture));
    graph.reset();
}

std::vector<Span> PlayedInALoop(const std::string &path)
{
    std::vector<Span> passes;
    std::unique_ptr<Graph> graph;
    for (int pass = 0; pass < PASSES; pass++) {
        if (graph != nullptr)
            EndPass(graph, passes);
        graph = std::make_unique<Graph>();
        EXPECT_EQ(graph->Render(path), S_OK);
        graph->control->Run();
    }
    EndPass(graph, passes);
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
        std::vector<Span> passes = PlayedInALoop(file);
        ASSERT_EQ(passes.size(), (size_t)PASSES);
        long firstGap = (long)passes[1].first - (long)passes[0].second;
        for (size_t i = 1; i < passes.size(); i++) {
            long gap = (long)passes[i].first - (long)passes[i - 1].second;
            if (c.trimmed) {
                EXPECT_EQ(passes[i - 1].second - passes[i - 1].first, (size_t)PASS_FRAMES) << "pass " << i;
                EXPECT_EQ(gap, 0) << "frames between pass " << i << " and the next";
            } else {
                EXPECT_GT(gap, 0) << "the encoder's silence at seam " << i;
                EXPECT_NEAR(gap, firstGap, 1) << "seam " << i << " against the first";
            }
        }
    }
}

// A set of three tracks of different lengths, tracks 2 and 3 after their
// delays, played again and again as the panel plays them.
TEST(LoopSeam, ASetKeepsTheTimelineItsStartsGiveItFromPassToPass)
{
    const double seconds[] = {0.65, 0.4, 0.3}; // whole waves of 440 Hz each
    const DWORD delays[] = {0, 250, 125};
    std::string paths[3];
    for (int i = 0; i < 3; i++) {
        paths[i] = File("set" + std::to_string(i) + ".wav");
        WriteTone(paths[i], 440, seconds[i], 0.5, 48000, M_PI / 2);
    }
    size_t lastEnd = 0; // of the pass before, its longest-running track's
    for (int pass = 0; pass < 4; pass++) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        std::unique_ptr<Graph> graphs[3];
        // From each Run to its first frame written, on the captures'
        // timeline: the graph's clock starts in between.
        double before[3], after[3];
        for (int i = 0; i < 3; i++) {
            if (delays[i] > 0)
                Sleep(delays[i]);
            graphs[i] = std::make_unique<Graph>();
            ASSERT_EQ(graphs[i]->Render(paths[i]), S_OK);
            before[i] = TimelineNow();
            graphs[i]->control->Run();
            ASSERT_TRUE(AwaitWritten(graphs[i]->captures.at(0)));
            after[i] = TimelineNow();
        }
        for (auto &graph : graphs)
            EXPECT_EQ(graph->NextEvent(3000), EC_COMPLETE);
        Span sounded[3];
        for (int i = 0; i < 3; i++) {
            graphs[i]->control->Stop();
            sounded[i] = Sounded(graphs[i]->captures.at(0));
            graphs[i].reset();
        }
        for (int i = 1; i < 3; i++) {
            double apart = ((double)sounded[i].first - (double)sounded[0].first) / 48000;
            EXPECT_GE(apart, before[i] - after[0]) << "track " << i + 1 << " as long after track 1 as it ran";
            EXPECT_LE(apart, after[i] - before[0]) << "track " << i + 1 << " as long after track 1 as it ran";
        }
        if (pass > 0) {
            EXPECT_EQ(sounded[0].first, lastEnd) << "the seam: track 1 after the longest-running track's end";
        }
        lastEnd = std::max({sounded[0].second, sounded[1].second, sounded[2].second});
    }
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
