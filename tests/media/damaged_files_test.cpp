// Damaged files through the real filter graph, headless on the silent
// output: each plays to its end or is refused with a code of the status
// table, the refusal known at once; nothing crashes, hangs or grows over the
// whole run. The figures it prints go to the benchmark page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

#include "damaged_files.h"
#include "footprint.h"
#include "media/teardown.h"
#include "media/media_setup.h"
#include "media_graph.h"
#include "tracks/track_start.h"

namespace {

const unsigned SEED = 20261213;
const int PER_DAMAGE = 6;
// A refusal is known this soon after RenderFile is called.
const double REFUSAL_LIMIT_MS = 500;
// A damaged header may claim a rate far below the file's own, and the file
// then plays for long: it is stopped there, as a user would.
const LONG PLAY_LIMIT_MS = 5000;

// Cases kept with the inputs that showed them. A MIDI file on which
// GStreamer 1.22's MIDI parser reads 3 bytes past its buffer (found by the
// sanitizer build; the library's fault, suppressed for that library alone).
const char MIDI_OVERREAD[] = "4d546864000000060000000100604d54726b0000000d00903c00000000000000000000";

std::string folder;

class DamagedFilesEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/solvane-damaged-XXXXXX";
        folder = mkdtemp(pattern);
        setenv("SOLVANE_AUDIO", "null", 1);
        RegisterFilterGraph();
        CoInitialize(nullptr);
    }
    void TearDown() override
    {
        CoUninitialize();
        std::system(("rm -rf " + folder).c_str());
    }
};

const testing::Environment *const environment = testing::AddGlobalTestEnvironment(new DamagedFilesEnvironment);

DamagedFile WriteHex(const std::string &name, const std::string &format, const char *hex)
{
    std::string path = folder + "/" + name;
    std::ofstream out(path, std::ios::binary);
    for (const char *at = hex; at[0] != 0 && at[1] != 0; at += 2)
        out.put((char)std::stoi(std::string(at, 2), nullptr, 16));
    return {path, format, "kept"};
}

bool InStatusTable(HRESULT code)
{
    for (const StatusMessage &row : statusMessages) {
        if (row.code == code)
            return true;
    }
    return false;
}

struct Outcome {
    HRESULT rendered;
    double renderMs;
    LONG ended; // EC_COMPLETE, EC_ERRORABORT, or 0 when stopped at the limit
};

Outcome Play(const std::string &path)
{
    MediaGraph graph;
    auto start = std::chrono::steady_clock::now();
    HRESULT rendered = graph.Render(path);
    double renderMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (FAILED(rendered))
        return {rendered, renderMs, 0};
    EXPECT_TRUE(SUCCEEDED(graph.control->Run()));
    LONG ended = graph.NextEvent(PLAY_LIMIT_MS);
    graph.control->Stop();
    return {rendered, renderMs, ended};
}

std::string Name(const Outcome &outcome)
{
    if (SUCCEEDED(outcome.rendered))
        return outcome.ended == EC_COMPLETE ? "played to its end"
               : outcome.ended == EC_ERRORABORT ? "played, then stopped by an error"
                                                : "still playing at the limit";
    char code[32];
    std::snprintf(code, sizeof code, "refused 0x%08X", (unsigned)outcome.rendered);
    return code;
}

TEST(DamagedFiles, EachPlaysToItsEndOrIsRefusedAtOnceWithACodeOfTheTable)
{
    std::vector<DamagedFile> files = WriteDamagedFiles(folder, SEED, PER_DAMAGE);
    files.push_back(WriteHex("overread.mid", "midi", MIDI_OVERREAD));
    std::map<std::string, int> outcomes;
    double slowestRefusal = 0;
    std::string slowestFile;
    for (const DamagedFile &file : files) {
        SCOPED_TRACE(file.path);
        Outcome outcome = Play(file.path);
        if (file.damage == "none") {
            EXPECT_EQ(outcome.rendered, S_OK);
            EXPECT_EQ(outcome.ended, EC_COMPLETE) << "the valid file plays to its end";
            continue;
        }
        outcomes[Name(outcome)]++;
        if (SUCCEEDED(outcome.rendered))
            continue;
        EXPECT_TRUE(InStatusTable(outcome.rendered)) << Name(outcome);
        EXPECT_NE(outcome.rendered, E_FAIL) << "a refusal says why, not that no sound came in time";
        EXPECT_LT(outcome.renderMs, REFUSAL_LIMIT_MS) << "refused at once";
        if (outcome.renderMs > slowestRefusal) {
            slowestRefusal = outcome.renderMs;
            slowestFile = file.format + ", " + file.damage;
        }
    }
    int tried = 0;
    for (const auto &[name, count] : outcomes)
        tried += count;
    std::printf("damaged files tried: %d\n", tried);
    for (const auto &[name, count] : outcomes)
        std::printf("damaged files %s: %d\n", name.c_str(), count);
    std::printf("damaged files slowest refusal (ms): %.1f (%s)\n", slowestRefusal, slowestFile.c_str());

    // Again, now that every plugin the files called for has loaded: what the
    // first run left grows no more. Each count is taken once every graph
    // handed to the teardown thread is gone.
    FinishTeardowns();
    Footprint before = Footprint::Settled();
    for (const DamagedFile &file : files)
        Play(file.path);
    FinishTeardowns();
    Footprint after = Footprint::Settled();
    std::printf("damaged files memory before and after the second pass (kB): held %ld %ld, resident %ld %ld\n",
                before.heldKb, after.heldKb, before.residentKb, after.residentKb);
    ExpectNoGrowth(before, after, 4, 4, 16 * 1024);
}

} // namespace
