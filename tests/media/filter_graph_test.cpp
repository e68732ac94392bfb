// The GStreamer filter graph, headless, with every graph's sound captured to
// WAV files and measured.
#include <gtest/gtest.h>
#include <gst/gst.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <numeric>

#include "media/capture.h"
#include "media/filter_graph.h"
#include "media/teardown.h"
#include "user/message_loop.h"
#include "captured_graph.h"
#include "footprint.h"
#include "panel_fixture.h"
#include "sound_files.h"

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Global because a dialog procedure is given no context of its own; once set it stays set for the
// rest of the run.
bool trackEventSeen;

INT_PTR CALLBACK SeeTrackEvent(HWND, UINT message, WPARAM, LPARAM)
{
    // Only the notify message the first test hands the graph counts; every message is reported as
    // not handled.
    trackEventSeen |= message == WM_APP + 2;
    return FALSE;
}

TEST(FilterGraph, AWavPlaysToItsEndAndPostsItsEvent)
{
    TestView view;
    SetView(&view);
    HWND window = CreateDialogFromTemplate(ProgramModule(), "SOLVANE", SeeTrackEvent, 0);
    WriteTone(File("half.wav"), 440, 0.5, 0.5);
    Graph graph;
    graph.events->SetNotifyWindow((OAHWND)window, WM_APP + 2, 0);
    OAFilterState state = -1;
    ASSERT_EQ(graph.Render(File("half.wav")), S_OK);
    graph.control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped) << "a rendered graph reports Stopped";
    LONG code;
    LONG_PTR p1, p2;
    // A zero timeout makes GetEvent return at once, and E_ABORT then means the queue is empty.
    EXPECT_EQ(graph.events->GetEvent(&code, &p1, &p2, 0), E_ABORT) << "nothing queued yet";

    // Taken just before Run so the first sounding frame can be checked against it on the captures'
    // timeline.
    double ranAt = TimelineNow();
    EXPECT_TRUE(SUCCEEDED(graph.control->Run()));
    graph.control->GetState(1000, &state);
    EXPECT_EQ(state, State_Running);
    EXPECT_EQ(graph.NextEvent(3000), EC_COMPLETE);
    double completedAt = TimelineNow();
    graph.control->Stop();
    graph.control->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped);

    ASSERT_EQ(graph.captures.size(), 1u);
    Capture capture = ReadCapture(graph.captures[0]);
    auto [first, last] = SoundingFrames(capture);
    // The captures are read as 48000 frames a second, so the half-second tone spans about 24000
    // sounding frames.
    EXPECT_NEAR((last - first) / 48000.0, 0.5, 0.02);
    // (In the frame it ran in, or later: a frame holds the clock's times
    // from its start on.)
    EXPECT_GE(first, (size_t)(ranAt * 48000)) << "the sound starts when the graph runs";
    // The capture takes a slice (12.5 ms) its buffer's length before it is
    // heard, and reports the end when it has taken the last.
    double buffer = (double)CAPTURE_BUFFER / GST_SECOND;
    EXPECT_GE(completedAt, last / 48000.0 - buffer - 0.0125) << "the end comes once the file is all in the buffer";
    // A sine of amplitude 0.5 has an RMS of 0.5/√2 ≈ 0.354, which is −9.03 dB.
    EXPECT_NEAR(LevelDb(capture.left, first, last), -9.03, 0.3);
    EXPECT_NEAR(ToneFrequency(capture.left, first, last, 48000), 440, 1);

    // The notify message is posted, so it reaches SeeTrackEvent only once the posted queue is
    // dispatched.
    DispatchPosted();
    EXPECT_TRUE(trackEventSeen) << "its notify message reaches the window through the queue";
    DestroyDialog(window);
}

TEST(FilterGraph, VolumeBalanceAndRateChangeTheSound)
{
    WriteTone(File("one.wav"), 440, 1.0, 0.5);
    Graph quieter, right, leftish, faster;
    // Volume is in hundredths of a decibel, so −600 lowers the expected level by 6 dB.
    EXPECT_EQ(quieter.audio->put_Volume(-600), S_OK);
    // Full right balance, 10000, leaves the left channel silent.
    EXPECT_EQ(right.audio->put_Balance(10000), S_OK);
    EXPECT_EQ(leftish.audio->put_Volume(-300), S_OK);
    // A negative balance lowers the right channel, here by 6 dB on top of the 3 dB the volume
    // takes from both.
    EXPECT_EQ(leftish.audio->put_Balance(-600), S_OK);
    for (Graph *g : {&quieter, &right, &leftish, &faster})
        ASSERT_EQ(g->Render(File("one.wav")), S_OK);
    // At rate 2 the one-second file plays in half a second and its 440 Hz tone comes out at 880
    // Hz.
    EXPECT_EQ(faster.seeking->SetRate(2.0), S_OK) << "set after rendering, before Run";
    for (Graph *g : {&quieter, &right, &leftish, &faster})
        g->control->Run();
    for (Graph *g : {&quieter, &right, &leftish, &faster})
        EXPECT_EQ(g->NextEvent(3000), EC_COMPLETE);

    Capture q = ReadCapture(quieter.captures.at(0));
    auto [qFirst, qLast] = SoundingFrames(q);
    EXPECT_NEAR(LevelDb(q.left, qFirst, qLast), -9.03 - 6, 0.3);

    Capture r = ReadCapture(right.captures.at(0));
    auto [rFirst, rLast] = SoundingFrames(r);
    EXPECT_LT(LevelDb(r.left, rFirst, rLast), -90) << "the left channel is silent";
    EXPECT_NEAR(LevelDb(r.right, rFirst, rLast), -9.03, 0.3);

    Capture l = ReadCapture(leftish.captures.at(0));
    auto [lFirst, lLast] = SoundingFrames(l);
    EXPECT_NEAR(LevelDb(l.left, lFirst, lLast), -9.03 - 3, 0.3) << "the volume alone";
    EXPECT_NEAR(LevelDb(l.right, lFirst, lLast), -9.03 - 3 - 6, 0.3) << "the volume and the balance";

    Capture f = ReadCapture(faster.captures.at(0));
    auto [fFirst, fLast] = SoundingFrames(f);
    EXPECT_NEAR((fLast - fFirst) / 48000.0, 0.5, 0.03);
    EXPECT_NEAR(ToneFrequency(f.left, fFirst, fLast, 48000), 880, 2);
}

// Renders a one-second tone into the graph and lets it play for 0.3 s.
void PlayToneAWhile(Graph &graph, const std::string &name)
{
    WriteTone(File(name), 440, 1.0, 0.5);
    ASSERT_EQ(graph.Render(File(name)), S_OK);
    graph.control->Run();
    EXPECT_EQ(graph.NextEvent(300), 0) << "still playing";
}

TEST(FilterGraph, RateChangesWhilePlayingWithoutAClick)
{
    Graph graph;
    ASSERT_NO_FATAL_FAILURE(PlayToneAWhile(graph, "long.wav"));
    // A semitone's ratio times two, 2^(1/12) × 2 ≈ 2.119, which takes 440 Hz to about 932 Hz.
    EXPECT_EQ(graph.seeking->SetRate(1.0594630943592953 * 2), S_OK);
    EXPECT_EQ(graph.NextEvent(3000), EC_COMPLETE);

    Capture c = ReadCapture(graph.captures.at(0));
    auto [first, last] = SoundingFrames(c);
    int waves = 0;
    // Counts upward zero crossings; the one-second file holds 440 waves at any rate, so audio
    // dropped or repeated at the rate change would change the count.
    for (size_t i = first + 1; i < last; i++)
        waves += c.left[i - 1] < 0 && c.left[i] >= 0;
    EXPECT_NEAR(waves, 440, 2) << "every wave of the file, once";
    EXPECT_LT((last - first) / 48000.0, 0.9) << "the end played faster";
    // The tail runs from 0.1 s (4800 frames) to 10 ms (480 frames) before the end, well after the
    // rate change.
    size_t tail = last - 4800;
    EXPECT_NEAR(ToneFrequency(c.left, tail, last - 480, 48000), 440 * 2.119, 4);
    // A 932 Hz sine of amplitude 0.5 moves at most 0.061 between samples.
    float largestStep = 0;
    // (The file's own end, cut mid-wave, is left out.)
    for (size_t i = first + 1; i < last - 480; i++)
        largestStep = std::max(largestStep, std::fabs(c.left[i] - c.left[i - 1]));
    EXPECT_LT(largestStep, 0.08f) << "no click and no jump";
}

TEST(FilterGraph, StopSilencesAtOnceAndTheNextRunPlaysFromTheStart)
{
    Graph graph;
    ASSERT_NO_FATAL_FAILURE(PlayToneAWhile(graph, "second.wav"));
    graph.control->Stop();
    // A fresh read's frame count is how much the capture holds at the moment of Stop.
    size_t atStop = ReadCapture(graph.captures.at(0)).Frames();
    EXPECT_EQ(graph.NextEvent(200), 0) << "no end after a Stop";
    size_t later = ReadCapture(graph.captures.at(0)).Frames();
    // 600 frames is 12.5 ms at 48000 frames a second.
    EXPECT_LE(later, atStop + 600) << "nothing after the 12.5 ms slice that was playing";

    graph.control->Run();
    EXPECT_EQ(graph.NextEvent(3000), EC_COMPLETE);
    Capture c = ReadCapture(graph.captures.at(0));
    size_t sounding = 0;
    // Counts only frames written after the stop, taking any sample above 0.001 in size as sound.
    for (size_t i = later; i < c.Frames(); i++)
        sounding += std::fabs(c.left[i]) > 0.001f;
    EXPECT_NEAR(sounding / 48000.0, 1.0, 0.02) << "the whole second again";
}

TEST(FilterGraph, TeardownsRunInOrderAndCanBeWaitedFor)
{
    std::vector<int> done;
    for (int i = 0; i < 20; i++) {
        // done is read only after FinishTeardowns returns, when every task has run; the 1 ms sleep
        // gives a task run out of turn time to show.
        TearDownLater([&done, i] {
            usleep(1000);
            done.push_back(i);
        });
    }
    FinishTeardowns();
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    // Equal to 0..19 only if the tasks ran one after another in the order they were handed over.
    EXPECT_EQ(done, expected);
}

TEST(FilterGraph, LevelsAndRatesOutsideTheirRangesAreRefused)
{
    Graph graph;
    // Zero, negative, not-a-number, infinite, very large and very small rates are each refused,
    // while 0.5 is taken.
    for (double rate : {0.0, -1.0, (double)NAN, HUGE_VAL, 1000.0, 1e-9})
        EXPECT_EQ(graph.seeking->SetRate(rate), E_INVALIDARG) << rate;
    EXPECT_EQ(graph.seeking->SetRate(0.5), S_OK);
    // Volume runs from −10000 to 0 and balance from −10000 to 10000; one step past either end is
    // refused.
    EXPECT_EQ(graph.audio->put_Volume(1), E_INVALIDARG);
    EXPECT_EQ(graph.audio->put_Volume(-10001), E_INVALIDARG);
    EXPECT_EQ(graph.audio->put_Volume(-10000), S_OK);
    EXPECT_EQ(graph.audio->put_Balance(10001), E_INVALIDARG);
    EXPECT_EQ(graph.audio->put_Balance(-10000), S_OK);
    // none points at itself, so the failing query below passes only if it overwrites it with null.
    void *none = &none;
    EXPECT_EQ(graph.builder->QueryInterface(IID_IUnknown, &none), S_OK);
    static_cast<IUnknown *>(none)->Release();
    // An IID the graph is not expected to know.
    const IID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(graph.builder->QueryInterface(unknown, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr) << "a failed query leaves the pointer null";
}

TEST(FilterGraph, BadFilesGetTheirCodeWithoutHanging)
{
    std::ofstream(File("empty.wav"));
    {
        std::ofstream random(File("random.mp3"), std::ios::binary);
        // A fixed byte pattern, the same on every run, that is no sound format.
        for (int i = 0; i < 20000; i++)
            random.put((char)(i * 7919 % 251));
    }
    std::ofstream(File("text.mp3")) << "This is not a sound file.\nJust some words.\n";
    WriteTone(File("whole.wav"), 440, 0.2, 0.5);
    {
        std::ifstream whole(File("whole.wav"), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(whole)), {});
        // Keeps only the first 30 bytes, which end before a WAV file's header is complete.
        std::ofstream(File("cut.wav"), std::ios::binary) << bytes.substr(0, 30);
    }
    // A folder under a sound file's name, so the failure comes when the source is opened.
    mkdir(File("folder.wav").c_str(), 0700);
    ASSERT_TRUE(RunPipeline("videotestsrc num-buffers=5 ! jpegenc ! avimux ! filesink location=" + File("video.avi")));
    ASSERT_TRUE(RunPipeline("videotestsrc num-buffers=1 ! pngenc ! filesink location=" + File("image.png")));

    const std::pair<const char *, HRESULT> rows[] = {
        {"missing.wav", VFW_E_NOT_FOUND},
        {"folder.wav", VFW_E_CANNOT_LOAD_SOURCE_FILTER},
        {"empty.wav", VFW_E_UNKNOWN_FILE_TYPE},
        {"random.mp3", VFW_E_UNKNOWN_FILE_TYPE},
        {"text.mp3", VFW_E_UNKNOWN_FILE_TYPE},
        {"cut.wav", VFW_E_INVALID_FILE_FORMAT},
        {"video.avi", VFW_E_CANNOT_RENDER},
        {"image.png", VFW_E_CANNOT_RENDER},
    };
    for (const auto &[name, code] : rows) {
        SCOPED_TRACE(name);
        Graph graph;
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(graph.Render(File(name)), code);
        // Each refusal must come within the render timeout plus half a second of slack, so none
        // hangs.
        EXPECT_LT(Seconds(std::chrono::steady_clock::now() - start), RENDER_TIMEOUT_MS / 1000.0 + 0.5);
        OAFilterState state;
        graph.control->GetState(0, &state);
        // A graph whose rendering was refused is still left Stopped.
        EXPECT_EQ(state, State_Stopped);
    }
}

TEST(FilterGraph, PlaysTheFormatsUsersBring)
{
    const std::string tone = "audiotestsrc num-buffers=20 ! audioconvert ! ";
    const std::pair<const char *, std::string> encoders[] = {
        {"tone.mp3", "lamemp3enc"},
        {"tone.ogg", "vorbisenc ! oggmux"},
        {"tone.opus", "audioresample ! opusenc ! oggmux"},
        {"tone.flac", "flacenc"},
        {"tone.wma", "avenc_wmav2 ! asfmux"},
        {"tone.m4a", "avenc_aac ! mp4mux"},
    };
    std::vector<std::string> names;
    for (const auto &[name, encoder] : encoders) {
        ASSERT_TRUE(RunPipeline(tone + encoder + " ! filesink location=" + File(name))) << name;
        names.push_back(name);
    }
    WriteMidi(File("note.mid"));
    names.push_back("note.mid");
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        Graph graph;
        // Only the rendering is checked here, not the sound.
        EXPECT_EQ(graph.Render(File(name)), S_OK);
    }

    ASSERT_TRUE(RunPipeline("videotestsrc num-buffers=10 ! jpegenc ! avimux name=mux ! filesink location=" +
                            File("film.avi") + " audiotestsrc num-buffers=10 ! audioconvert ! mux."));
    Graph film;
    // A success code: the audio stream is rendered and the video stream is not.
    EXPECT_EQ(film.Render(File("film.avi")), VFW_S_VIDEO_NOT_RENDERED) << "the sound plays, the picture is left out";
}

TEST(FilterGraph, ASecondFileInOneGraphPlaysAlongside)
{
    WriteTone(File("low.wav"), 220, 0.3, 0.25);
    WriteTone(File("high.wav"), 880, 0.3, 0.25);
    Graph graph;
    ASSERT_EQ(graph.Render(File("low.wav")), S_OK);
    // The second Render adds a second source to the same graph, so two capture files appear and
    // one EC_COMPLETE covers both.
    ASSERT_EQ(graph.Render(File("high.wav")), S_OK);
    graph.control->Run();
    EXPECT_EQ(graph.NextEvent(3000), EC_COMPLETE);
    ASSERT_EQ(graph.captures.size(), 2u);
    for (const std::string &path : graph.captures) {
        Capture c = ReadCapture(path);
        auto [first, last] = SoundingFrames(c);
        EXPECT_NEAR((last - first) / 48000.0, 0.3, 0.02) << path;
    }
}

TEST(FilterGraph, CreateRenderReleaseCyclesDoNotGrow)
{
    WriteTone(File("short.wav"), 440, 0.05, 0.5);
    auto cycle = [] {
        Graph graph;
        EXPECT_EQ(graph.Render(File("short.wav")), S_OK);
        // Removing each capture keeps the capture folder, and so every later before-and-after
        // listing, from growing over the 220 cycles.
        for (const std::string &path : graph.captures)
            unlink(path.c_str());
    };
    // Twenty warm-up cycles load whatever the first renderings load once, so the measurement below
    // sees only what repeated cycles add.
    for (int i = 0; i < 20; i++)
        cycle();
    // Graphs are released on the teardown thread, so each footprint is taken only after every
    // queued teardown has finished.
    FinishTeardowns();
    Footprint before = Footprint::Settled();
    for (int i = 0; i < 200; i++)
        cycle();
    FinishTeardowns();
    ExpectNoGrowth(before, Footprint::Settled(), 2, 2, 8 * 1024);
}

} // namespace
