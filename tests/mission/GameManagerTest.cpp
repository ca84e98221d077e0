// The mission controller in a small mission scene built in code: the level table, the countdown,
// stored progress, time scale and the interstitial requests.
#include <gtest/gtest.h>

#include <limits>

#include "MissionFixture.h"
#include "platform/Log.h"
#include "platform/Rendering.h"

using namespace mission_test;

// Each row plays its level in a scene of its own. The journal copies the mission text at the
// moment a cutscene's probe object is switched on, so it records the order of the two steps. An
// empty text in the journal with a filled one afterwards (levels 0, 2, 3 and 6) means the cutscene
// started first; the full sentence in the journal means the text was set first. Swapping those
// steps in the controller breaks the row even though the final text stays the same.
TEST(GameManagerLevels, EachLevelShowsItsTextAndCutsceneInOrder) {
    struct Row {
        int level;
        std::vector<std::string> journal;  // cutscenes with the text shown when each started
        const char* text;                  // the mission text afterwards
    };
    // Cutscene numbers don't follow level numbers (level 4 plays cut3), and the empty journal of
    // level 1 asserts that no cutscene starts there.
    const Row rows[] = {
        {0, {"cutscene cut24 | text: "}, "Go and wake Varuv and Vivov Up!"},
        {1, {}, "Go in the Kitchen and Ask Vora Zur to ready the BreakFast for Children!"},
        {2, {"cutscene cut21 | text: "}, "Go and Dress Up Varuv and zire with school Uniforms"},
        {3, {"cutscene cut22 | text: "}, "kids are waiting for BreakFast,Go in Kitchen and serve them. "},
        {4,
         {"cutscene cut3 | text: School Bus Has Arrived, Walk to the bus to drop your kids."},
         "School Bus Has Arrived, Walk to the bus to drop your kids."},
        {5,
         {"cutscene cut7 | text: Pick the dirty clothes from cupboard and wash them in the machine."},
         "Pick the dirty clothes from cupboard and wash them in the machine."},
        {6, {"cutscene cut23 | text: "}, "Take your car and go to the super market to buy some food."},
        {7,
         {"cutscene cut5 | text: Kids are returned to home, Take your Items and get Back to Home."},
         "Kids are returned to home, Take your Items and get Back to Home."},
        {8,
         {"cutscene cut8 | text: Its Time to Watering the Plants , Take the Water Pot."},
         "Its Time to Watering the Plants , Take the Water Pot."},
        {9,
         {"cutscene cut10 | text: Kids are waiting in the Car , Take them to the Park."},
         "Kids are waiting in the Car , Take them to the Park."},
        {10,
         {"cutscene cut12 | text: Parents are at home now , Take kids back to home and have some family "
          "Time."},
         "Parents are at home now , Take kids back to home and have some family Time."},
        {11,
         {"cutscene cut14 | text: Your Family is getting Bored,Lets On Tv and have fun."},
         "Your Family is getting Bored,Lets On Tv and have fun."},
        {12,
         {"cutscene cut16 | text: Help the Kids to solve their HomeWork."},
         "Help the Kids to solve their HomeWork."},
        {13,
         {"cutscene cut17 | text: It's a dinner time, Your Maid is done with Cooking, Take and serve the "
          "dinner."},
         "It's a dinner time, Your Maid is done with Cooking, Take and serve the dinner."},
        {14,
         {"cutscene cut19 | text: Kids are sleeping in their room, Go and sleep with them."},
         "Kids are sleeping in their room, Go and sleep with them."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("level " + std::to_string(row.level));
        Mission m(row.level);
        m.begin();
        EXPECT_EQ(m.journal, row.journal);
        EXPECT_EQ(m.brief->text, row.text);
        EXPECT_EQ(m.gm->currentLevel, row.level);
        EXPECT_TRUE(m.levels->child(row.level)->activeSelf());
        EXPECT_EQ(m.box->activeSelf(), row.level != 0) << "level 0 leaves the text box off";
        // Comparing with the flag tests both directions: levels 13 and 14 must get the night sky
        // and the blue light, and the other levels must not.
        bool night = row.level == 13 || row.level == 14;
        EXPECT_EQ(Sky::material().get() == m.nightSky, night);
        EXPECT_EQ(m.light->color() == Color::blue(), night);
        EXPECT_EQ(m.kids->activeSelf(), row.level == 9 || row.level == 10);
        Vec3 spawn = m.levels->child(row.level)->child(0)->transform().position();
        // Level 0 leaves the player where the fixture put it. The other levels move the player to
        // the first child of their content, so level 3 gives (3, 0, 1).
        EXPECT_EQ(m.player->transform().position(), row.level == 0 ? Vec3(-5, 0, -5) : spawn);
        // At level 7 the car is sent to the same first child as the player, (7, 0, 1). At level 10
        // it gets the second child instead, (10, 0, 2), one unit away from the player.
        if (row.level == 7) {
            EXPECT_EQ(m.car->transform().position(), spawn);
        }
        if (row.level == 10) {
            EXPECT_EQ(m.car->transform().position(), m.levels->child(10)->child(1)->transform().position());
        }
    }
}

TEST(GameManagerLevels, TheTimeLimitIsShownInShortFormAtStart) {
    Mission m(3);
    // Activated by hand instead of through begin(), whose 1/60 s frame would leave 92.483 and show
    // 1:32. The zero-length frame keeps the remainder at exactly 32.5, the value where the
    // rounding rule matters.
    m.gm->sceneObject().setActive(true);
    m.world.frame(0.0f);  // start, then the first update with no time passing
    EXPECT_FLOAT_EQ(m.gm->Timer, 92.5f);
    EXPECT_EQ(m.timer->text, "1:33") << "32.5 rounds away from zero";
}

TEST(GameManagerLevels, ABrokenStoredLevelPlaysLevelZeroWithAWarning) {
    // Constructed before the mission so that it is already listening when the stored level is
    // read.
    LogCapture log;
    Mission m(27);
    m.begin();
    EXPECT_EQ(m.gm->currentLevel, 0);
    EXPECT_TRUE(m.levels->child(0)->activeSelf());
    EXPECT_TRUE(
        log.contains(LogLevel::Warning, "Stored \"CurentLevel\" is 27, outside 0 to 14; playing level 0"));
}

TEST(GameManagerCountdown, CountsDownShowsRedBelowTenAndTimesOutOnce) {
    Mission m(1);
    // Must be set before begin(), because the countdown takes its limit from this table when the
    // controller starts.
    m.gm->times[1] = 10.5f;
    m.begin();
    EXPECT_EQ(m.timer->text, "0:10");  // 10.5 - 1/60 rounds to 10
    EXPECT_FALSE(m.timer->color == Color::red());
    // 10.5 less one frame and 0.6 s is about 9.88. That still rounds to 10 in the text but is
    // below 10 as a number, so the red colour is shown to depend on the unrounded time.
    m.world.runFor(0.6);
    EXPECT_EQ(m.timer->text, "0:10");
    EXPECT_TRUE(m.timer->color == Color::red()) << "below 10";
    // 10.5 s is 630 frames at 1/60 s. One went by in begin() and 36 in the 0.6 s run, which leaves
    // 593, and the next one takes the timer past zero. The tolerance absorbs float accumulation,
    // and the bound of 1000 ends the loop if the panel doesn't open.
    int frames = 0;
    while (!m.fail->activeSelf() && frames++ < 1000) m.world.frame(1.0f / 60);
    EXPECT_NEAR(frames, 594, 2) << "10.5 s after the start";
    EXPECT_EQ(m.timer->text, "0:0");
    EXPECT_FLOAT_EQ(m.world.timeScale(), 0.001f);
    // The recorded state shows that time was already slowed and the fail panel already open when
    // the ad was asked for.
    EXPECT_EQ(m.adsAt, std::vector<std::string>{"scale 0.001 fail"});
    // The scale is 0.001 and not zero, so the timer still creeps below zero. These frames give a
    // repeated time-out many chances to happen while the overrun stays small enough to round to 0.
    m.world.runFrames(600);
    EXPECT_EQ(m.timer->text, "0:0") << "the small overrun shows afterwards, never as -0";
    EXPECT_LT(m.gm->Timer, 0.0f);
    EXPECT_EQ(m.ads->interstitialRequests, 1) << "exactly one time-out";
    EXPECT_TRUE(m.timer->color == Color::red());
}

TEST(GameManagerCountdown, TheWinPanelAndTimerStopHoldTheCount) {
    Mission m(1);
    m.begin();
    float t = m.gm->Timer;
    m.gm->Timer_Stop();
    m.world.runFor(1);
    EXPECT_FLOAT_EQ(m.gm->Timer, t);
    m.gm->Timer_Start();
    m.world.runFor(1);
    EXPECT_LT(m.gm->Timer, t);
    // A win leaves the time scale at 1, so the count has to be held by the win itself and not by
    // stopped time.
    m.gm->LevelCompletefunction();
    t = m.gm->Timer;
    m.world.runFor(1);
    EXPECT_FLOAT_EQ(m.gm->Timer, t);
}

TEST(GameManagerProgress, FirstWinGivesSixHundredAndUnlocksReplaysUnlockNothing) {
    // No level is stored here, which has to play as level 0. The unlock of level 1 below depends
    // on that.
    Mission m(0, false);
    m.begin();
    m.gm->LevelCompletefunction();
    EXPECT_EQ(m.stored("Cash"), 600);
    EXPECT_EQ(m.stored("UnlockedLevel"), 1);
    EXPECT_TRUE(m.win->activeSelf());
    EXPECT_FLOAT_EQ(m.world.timeScale(), 1.0f);
    // Winning again in the same scene counts as a replay, since level 0 is now below the unlocked
    // level 1. It pays 300 instead of 600, hence 900.
    m.gm->LevelCompletefunction();
    EXPECT_EQ(m.stored("Cash"), 900);
    EXPECT_EQ(m.stored("UnlockedLevel"), 1);
}

TEST(GameManagerProgress, WinningLevelFourteenWrapsAndNextPlaysLevelOne) {
    Mission m(14);
    m.world.settings().setInt("UnlockedLevel", 14);
    m.begin();
    m.gm->LevelCompletefunction();
    EXPECT_EQ(m.stored("UnlockedLevel"), 15);
    // There is no level 15 to go on to, so the stored level returns to 0. Next then adds one to
    // it, which is why play resumes at level 1 and not at level 0.
    EXPECT_EQ(m.stored("CurentLevel"), 0);
    m.gm->Next();
    EXPECT_EQ(m.stored("CurentLevel"), 1);
    // One request covers the win and Next together. The record names just the fail, pause and
    // loading panels, so the open win panel doesn't appear in it.
    EXPECT_EQ(m.adsAt, std::vector<std::string>{"scale 1"});
    // A scene change takes effect in a later frame, not inside the call, so the name is read after
    // one more frame.
    m.world.frame(1.0f / 60);
    EXPECT_EQ(m.world.activeSceneName(), "GamePlay");
}

TEST(GameManagerProgress, SkipsAndFreeCash) {
    Mission m(3);
    m.world.settings().setInt("UnlockedLevel", 9);
    m.begin();
    m.gm->SkipYes();
    EXPECT_EQ(m.stored("CurentLevel"), 4);
    // A skip raises the unlocked level by one even when the level skipped lies far below it, here
    // 3 against 9. A win in that position would unlock nothing.
    EXPECT_EQ(m.stored("UnlockedLevel"), 10);
    EXPECT_EQ(m.adsAt, std::vector<std::string>{"scale 1 loading"});
    m.gm->FreeCash_Fun();
    EXPECT_EQ(m.stored("Cash"), 300);
    EXPECT_EQ(m.earnings->text, "300");

    // Building a second mission resets the shared instances and redirects the probe journal, so
    // `m` must not be driven after this point.
    Mission last(14);
    last.begin();
    last.gm->SkipYes();
    EXPECT_EQ(last.stored("CurentLevel"), 14) << "a skip at level 14 replays it";
    EXPECT_EQ(last.stored("UnlockedLevel"), 0);
}

// Near the top of the 32-bit range the cash and the unlocked level stop at the maximum instead of
// wrapping negative.
TEST(GameManagerProgress, CashAndUnlocksSaturateAtTheMaximum) {
    const int32_t max = std::numeric_limits<int32_t>::max();
    Mission m(3);
    // The first-win reward of 600 would overshoot the maximum by 500. The unlocked level equals
    // the level played, so this counts as a first win and also unlocks level 4.
    m.world.settings().setInt("Cash", max - 100);
    m.world.settings().setInt("UnlockedLevel", 3);
    m.begin();
    m.gm->LevelCompletefunction();
    EXPECT_EQ(m.stored("Cash"), max);
    EXPECT_EQ(m.stored("UnlockedLevel"), 4);
    m.gm->FreeCash_Fun();
    EXPECT_EQ(m.stored("Cash"), max);
    EXPECT_EQ(m.earnings->text, std::to_string(max));

    Mission skip(5);
    // The unlocked level has no room to grow, yet the skip must still move the current level from
    // 5 to 6.
    skip.world.settings().setInt("UnlockedLevel", max);
    skip.begin();
    skip.gm->SkipYes();
    EXPECT_EQ(skip.stored("UnlockedLevel"), max);
    EXPECT_EQ(skip.stored("CurentLevel"), 6);
}

// A stored level outside 0 to 14 is played as level 0, and it is level 0 that a win or a skip
// counts: it unlocks level 1 and Next goes on to it (not to 28, which would play level 0 again).
TEST(GameManagerProgress, WinsAndSkipsCountTheLevelPlayedNotABrokenStoredOne) {
    Mission m(27);
    m.begin();
    m.gm->LevelCompletefunction();
    EXPECT_EQ(m.stored("UnlockedLevel"), 1);
    EXPECT_EQ(m.stored("CurentLevel"), 0);
    m.gm->Next();
    EXPECT_EQ(m.stored("CurentLevel"), 1);

    // The same rule below the range: the skip counts from level 0 and stores 1, not -3.
    Mission skip(-4);
    skip.world.settings().setInt("UnlockedLevel", 2);
    skip.begin();
    skip.gm->SkipYes();
    EXPECT_EQ(skip.stored("CurentLevel"), 1);
    EXPECT_EQ(skip.stored("UnlockedLevel"), 3);
}

TEST(GameManagerTime, PauseFailAndExtraTimeOfferedOncePerScene) {
    Mission m(1);
    m.begin();
    m.gm->Pause();
    EXPECT_FLOAT_EQ(m.world.timeScale(), 0.0f);
    float t = m.gm->Timer;
    m.world.runFor(2);
    EXPECT_FLOAT_EQ(m.gm->Timer, t);
    m.gm->Resume();
    EXPECT_FALSE(m.pause->activeSelf());
    EXPECT_FLOAT_EQ(m.world.timeScale(), 1.0f);

    // Less than one frame of 1/60 s, so the next frame ends the countdown at about -0.007.
    m.gm->Timer = 0.01f;
    m.world.frame(1.0f / 60);
    EXPECT_TRUE(m.fail->activeSelf());
    m.gm->ExtraTimeFunction();
    EXPECT_TRUE(m.extra->activeSelf());
    m.gm->ExtraTimeYes();
    EXPECT_FALSE(m.extra->activeSelf());
    // The tolerance tells setting from adding: 30 added to the overrun would give about 29.993 and
    // fail, so the timer has to be set to 30.
    EXPECT_NEAR(m.gm->Timer, 30.0f, 0.001f);
    EXPECT_FLOAT_EQ(m.world.timeScale(), 1.0f);
    m.gm->Timer = 0.01f;
    m.world.frame(1.0f / 60);
    EXPECT_EQ(m.ads->interstitialRequests, 4) << "pause, time-out, extra time, second time-out";
    size_t before = m.adsAt.size();
    m.gm->ExtraTimeFunction();
    EXPECT_EQ(m.adsAt.size(), before + 1) << "a second offer goes straight to the fail panel";
    EXPECT_EQ(m.adsAt.back(), "scale 0.001 fail");
    EXPECT_EQ(m.adsAt[0], "scale 0 pause") << "the ad comes last, after the panel";
}

TEST(GameManagerTime, MenuAndLoadingSequence) {
    Mission m(1);
    m.begin();
    // Half speed is set first so that the return to 1 by Loading is visible.
    m.gm->time(0.5f);
    EXPECT_FLOAT_EQ(m.world.timeScale(), 0.5f);
    m.gm->Loading("Main Menu");
    EXPECT_TRUE(m.loading->activeSelf());
    EXPECT_FLOAT_EQ(m.world.timeScale(), 1.0f);
    // The two runs bracket the delay: no scene change after 2.4 s, but one by 2.6 s.
    m.world.runFor(2.4);
    EXPECT_EQ(m.world.activeSceneName(), "");
    m.world.runFor(0.2);
    EXPECT_EQ(m.world.activeSceneName(), "Main Menu");
    EXPECT_TRUE(m.adsAt.empty()) << "the loading sequence asks for no ad";
}

TEST(GameManagerTime, MenuAndRestartAskForTheAdLast) {
    Mission m(2);
    m.begin();
    m.gm->Pause();
    m.gm->Menu();
    // The pause panel is still open at this point, because Menu doesn't close it.
    EXPECT_EQ(m.adsAt.back(), "scale 1 pause loading")
        << "time scale 1 and the loading overlay before the ad";
    m.gm->Restart();
    // One request each for Pause, Menu and Restart.
    EXPECT_EQ(m.ads->interstitialRequests, 3);
    m.world.frame(1.0f / 60);
    EXPECT_EQ(m.world.activeSceneName(), "GamePlay") << "the last request wins";
}
