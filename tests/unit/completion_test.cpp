// The end of playback: track events, the reset and Loop.
#include "panel_fixture.h"
#include "res/resource.h"
#include "tracks/track_graphs.h"

namespace {

// Runs with the panel open and state queries left out of the graph log, so expected logs list only
// event and transport calls.
class CompletionTest : public OpenPanelTest {
protected:
    void SetUp() override
    {
        OpenPanelTest::SetUp();
        graphScript.logStates = false;
    }
    void PlayTracks(std::initializer_list<int> tracks)
    {
        // Track n's file field is IDC_FILE1 + n and gets the name t<n>.wav.
        for (int track : tracks)
            SetText(IDC_FILE1 + track, "t" + std::to_string(track) + ".wav");
        Press(IDC_PLAY);
        // Clears Play's calls so each test sees only what follows.
        TakeLog();
    }
    // Graphs come in sets of three, one per track, and each reset adds a new set at the end, so
    // the current set is the last three. Created grows 3, 6, 9.
    GraphDouble *Current(int track) { return graphDoubles[graphDoubles.size() - 3 + track]; }
    size_t Created() { return graphDoubles.size(); }
};

TEST_F(CompletionTest, TheEndOfOneTrackStopsOnlyThatTrack)
{
    PlayTracks({0, 1});
    graphScript.logStates = true;
    QueueGraphEvent(Current(0), EC_COMPLETE);
    PumpMessages();
    // The ended graph is stopped, all three graphs are asked for their state, and the queue is
    // read again and found empty.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"g0.GetEvent(0)", "g0.FreeEventParams(1,11,22)", "g0.Stop",
                                                    "g0.GetState(1000)", "g1.GetState(1000)", "g2.GetState(1000)",
                                                    "g0.GetEvent(0)"}));
    EXPECT_EQ(Current(1)->state, State_Running);
    EXPECT_FALSE(Idle());
}

TEST_F(CompletionTest, TheEndOfTheLastTrackResetsThePanel)
{
    PlayTracks({0, 1});
    QueueGraphEvent(Current(0), EC_COMPLETE);
    QueueGraphEvent(Current(1), EC_COMPLETE);
    PumpMessages();
    EXPECT_TRUE(Idle());
    // Six graphs: the first set plus the one set made by the reset.
    EXPECT_EQ(Created(), 6u) << "the graphs were replaced once";
}

TEST_F(CompletionTest, EveryQueuedEventIsTakenAndFreedInOneCall)
{
    PlayTracks({2});
    GraphDouble *graph = Current(2);
    // All three events are queued at once. WM_APP + 3 is track 2's message, and one handler call
    // drains every event.
    graph->events = {EC_ERRORABORT, 0x0E, EC_COMPLETE};
    Send(WM_APP + 3, 0);
    std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 6),
              (std::vector<std::string>{"g2.GetEvent(0)", "g2.FreeEventParams(3,11,22)", "g2.GetEvent(0)",
                                        "g2.FreeEventParams(14,11,22)", "g2.GetEvent(0)",
                                        "g2.FreeEventParams(1,11,22)"}))
        << "other codes, errors included, are freed and ignored";
    EXPECT_TRUE(Idle());
}

TEST_F(CompletionTest, OtherCodesNeitherStopNorReset)
{
    PlayTracks({0});
    QueueGraphEvent(Current(0), EC_ERRORABORT);
    PumpMessages();
    EXPECT_EQ(Current(0)->state, State_Running);
    EXPECT_FALSE(Idle());
}

TEST_F(CompletionTest, AnEventForAnEmptyQueueDoesNothing)
{
    PlayTracks({0});
    // The handler reports the message handled even when the queue is empty.
    EXPECT_EQ(Send(WM_APP + 1, 0), TRUE);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"g0.GetEvent(0)"});
}

TEST_F(CompletionTest, EventsPostedBeforeStopFindTheNewGraphs)
{
    PlayTracks({0});
    QueueGraphEvent(Current(0), EC_COMPLETE);
    Press(IDC_STOP);
    TakeLog();
    PumpMessages();
    // Stop replaced the graphs, so the pumped track 0 message reads from the new g3.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"g3.GetEvent(0)"}) << "the old graph's event is gone with it";
    EXPECT_TRUE(Idle());
}

TEST_F(CompletionTest, LoopIsReadAtTheResetAndPlaysAgainWithTheFieldsAsTheyStand)
{
    PlayTracks({0, 1});
    // These edits come after Play but before the reset, and the replay uses them: field 2 is now
    // empty and a rate of 200 becomes SetRate(2).
    SetChecked(panel, IDC_LOOP, true);
    SetText(IDC_FILE2, "");
    SetText(IDC_RATE1, "200");
    // The ends arrive out of track order; the reset waits for the last one.
    QueueGraphEvent(Current(1), EC_COMPLETE);
    QueueGraphEvent(Current(0), EC_COMPLETE);
    PumpMessages();
    EXPECT_EQ(Created(), 6u);
    EXPECT_EQ(Current(0)->state, State_Running) << "replayed";
    EXPECT_EQ(Current(1)->state, State_Stopped) << "its field was emptied";
    std::vector<std::string> log = TakeLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "g3.SetRate(2)"), log.end());
    EXPECT_FALSE(Idle());

    SetChecked(panel, IDC_LOOP, false);
    QueueGraphEvent(Current(0), EC_COMPLETE);
    PumpMessages();
    // Nine graphs: a third set, with no replay started on it.
    EXPECT_EQ(Created(), 9u);
    EXPECT_TRUE(Idle()) << "unticked before the reset: no replay";
}

TEST_F(CompletionTest, LoopWithNothingLeftToPlayStaysIdle)
{
    PlayTracks({0});
    SetChecked(panel, IDC_LOOP, true);
    SetText(IDC_FILE1, "");
    QueueGraphEvent(Current(0), EC_COMPLETE);
    PumpMessages();
    EXPECT_TRUE(Idle());
}

TEST_F(CompletionTest, ALoopOfTracksThatEndAtOnceGivesTheMessageLoopATurn)
{
    // Each replayed graph already holds its end when the replay returns, for
    // the first four sets of graphs.
    graphScript.runResult = [](int serial) {
        // Serials 0 to 11 are the first four sets; the fifth set (12 to 14) does not end, so the
        // loop stops at 15 graphs.
        if (serial < 12)
            QueueGraphEvent(graphDoubles[serial], EC_COMPLETE);
        return S_OK;
    };
    PlayTracks({0});
    SetChecked(panel, IDC_LOOP, true);
    QueueGraphEvent(Current(0), EC_COMPLETE);
    TakeLog();
    // A single handler call does one reset and replay and leaves the new graph's end queued.
    Send(WM_APP + 1, 0);
    EXPECT_EQ(Created(), 6u) << "one reset and replay per handler call";
    PumpMessages();
    EXPECT_EQ(Created(), 15u) << "the loop goes on on the new graph from the message loop";
}

TEST_F(CompletionTest, AnEndDuringADelayWaitsForThePlayToReturn)
{
    // Track 1 ends while Play sleeps before track 2: its message stays queued.
    graphScript.runResult = [](int serial) {
        // Serial 0 is track 1's graph in the first set.
        if (serial == 0)
            QueueGraphEvent(graphDoubles[0], EC_COMPLETE);
        return S_OK;
    };
    // The delay makes Play sleep before track 2, and track 1's end is queued during that sleep.
    SetText(IDC_DELAY2, "1");
    PlayTracks({0, 1});
    EXPECT_EQ(Current(0)->state, State_Running) << "not handled inside Play";
    PumpMessages();
    EXPECT_EQ(Current(0)->state, State_Stopped);
    EXPECT_EQ(Current(1)->state, State_Running);
    EXPECT_FALSE(Idle()) << "track 2 still plays";
}

TEST_F(CompletionTest, EndsAreHandledInsideAFailureBoxsLoop)
{
    // Track 1 plays and ends; track 2 fails, and its box's loop handles the
    // end of track 1, which resets the panel nested inside Play.
    graphScript.runResult = [](int serial) {
        if (serial == 0)
            QueueGraphEvent(graphDoubles[0], EC_COMPLETE);
        return S_OK;
    };
    // Rendering serial 1 fails, which opens a box, and the box's loop pumps the queued end.
    graphScript.renderResult = [](int serial) { return serial == 1 ? VFW_E_NOT_FOUND : S_OK; };
    view.whileBoxOpen = [this] { PumpMessages(); };
    PlayTracks({0, 1});
    ASSERT_EQ(view.boxes.size(), 1u);
    EXPECT_EQ(Created(), 6u) << "the reset ran inside the box's loop";
    EXPECT_FALSE(Idle()) << "Play's own flags still decide: track 1 had started";
}

TEST_F(CompletionTest, AGraphThatGivesNoStateHoldsTheResetBack)
{
    PlayTracks({0});
    // With GetState failing, the end stops the graph but no reset follows and no new set is made.
    graphScript.getStateFails = true;
    QueueGraphEvent(Current(0), EC_COMPLETE);
    PumpMessages();
    EXPECT_FALSE(Idle());
    EXPECT_EQ(Created(), 3u);
}

} // namespace
