// The shipped scenes played from the splash in a test world, through the front ends' gate: what a
// player meets around the game (ads over it, the app in the background).
#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "app/FrontEndGate.h"
#include "app/Script.h"
#include "platform/World.h"

using namespace engine;

namespace {

struct RealScenes : ::testing::Test {
    std::unique_ptr<World> world;
    std::unique_ptr<app::FrontEndGate> gate;
    std::vector<AppState> reports;
    int sub = -1;

    void SetUp() override {
        ads_test::resetAdsState();
        World::Options o;
        o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        world = std::make_unique<World>(std::move(o));
        gate = std::make_unique<app::FrontEndGate>(*world);
        sub = AppStateNotifier::subscribe([this](AppState s) { reports.push_back(s); });
        ASSERT_TRUE(world->loadSceneNow(world->assets().buildList().at(0)->name));
    }
    void TearDown() override {
        AppStateNotifier::unsubscribe(sub);
        gate.reset();
        world.reset();
        ads_test::resetAdsState();
    }
    // The failures of the steps, empty when all held.
    std::vector<std::string> play(const std::string& steps) {
        std::string error;
        auto script = app::Script::parse(Json::parse(steps), "test", error);
        if (!script) return {error};
        return script->run(*gate).failures;
    }
    // From the splash to level 0 on a fresh store, closing the level button's interstitial.
    std::vector<std::string> toTheFirstLevel() {
        return play(
            R"({"steps": [{"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5}, {"press": "UI/Play"},
            {"until": {"scene": "Character Selecton"}, "timeout": 6}, {"wait": 0.5}, {"press": "UI/Select"},
            {"until": {"scene": "LevelSelection"}, "timeout": 6}, {"wait": 1.5}, {"press": "UI/Levels/Level0"},
            {"expect": {"adOpen": true}}, {"wait": 5}, {"expect": {"scene": "LevelSelection"}}, {"closeAd": true},
            {"until": {"scene": "GamePlay"}, "timeout": 6}]})");
    }
};

}  // namespace

TEST_F(RealScenes, NoGameTimePassesUnderAFullScreenAdOrWhileMinimisedAndEverythingResumes) {
    ASSERT_EQ(toTheFirstLevel(), std::vector<std::string>{});
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background, AppState::Foreground}))
        << "the level button's interstitial sent the app away and back";

    // The opening cutscene stands while the app is away, then plays to its end.
    ASSERT_EQ(
        play(R"({"steps": [{"until": {"active": "AllCutscenesAssets/DareveFirstTimeline"}, "timeout": 2},
        {"minimise": true}, {"wait": 20}, {"expect": {"active": "AllCutscenesAssets/DareveFirstTimeline"}},
        {"minimise": false}, {"until": {"inactive": "AllCutscenesAssets/DareveFirstTimeline"}, "timeout": 6}]})"),
        std::vector<std::string>{});

    // The countdown stands while minimised. Back more than three seconds after the last
    // interstitial closed, the app shows its app-open ad, which holds the game in turn; then the
    // countdown runs on.
    ASSERT_EQ(play(R"({"steps": [{"wait": 1}, {"minimise": true}, {"wait": 60},
        {"expect": {"countdownAtLeast": ["HUD/Timer", 98]}}, {"minimise": false}, {"expect": {"adOpen": true}},
        {"wait": 10}, {"expect": {"countdownAtLeast": ["HUD/Timer", 98]}}, {"closeAd": true},
        {"until": {"text": ["HUD/Timer", "1:30"]}, "timeout": 12}]})"),
              std::vector<std::string>{});

    // The time-out's interstitial covers the fail panel; nothing under it moves or takes a press.
    double before = world->time();
    ASSERT_EQ(
        play(
            R"({"steps": [{"until": {"adOpen": true}, "timeout": 100}, {"expect": {"active": "HUD/Fail"}}]})"),
        std::vector<std::string>{});
    double atFail = world->time();
    EXPECT_GT(atFail, before + 80);
    EXPECT_EQ(play(R"({"steps": [{"wait": 30}, {"press": "HUD/Fail/Restart"}]})"),
              (std::vector<std::string>{"test: steps[1]: the button HUD/Fail/Restart cannot be pressed: a "
                                        "full-screen ad covers the screen"}));
    EXPECT_EQ(world->time(), atFail);
    // Closed, the fail panel takes every press on the screen: the HUD under it is not live.
    EXPECT_EQ(play(R"({"steps": [{"closeAd": true}, {"press": "HUD/PauseButton"}]})"),
              (std::vector<std::string>{
                  "test: steps[1]: the button HUD/PauseButton cannot be pressed: it is covered by HUD/Fail"}));
    // The extra-time offer replaces the fail panel instead of stacking on it, and is made once. (No
    // interstitial at the pause: the reload after the last one was a second of game time away at
    // the fail panel's time scale.)
    EXPECT_EQ(play(R"({"steps": [{"press": "HUD/Fail/ExtraTime"},
        {"expect": {"all": [{"active": "HUD/Extra"}, {"inactive": "HUD/Fail"}]}}, {"press": "HUD/Extra/Yes"},
        {"expect": {"all": [{"inactive": "HUD/Extra"}, {"inactive": "HUD/Fail"}]}}, {"wait": 1},
        {"press": "HUD/PauseButton"}, {"expect": {"active": "HUD/Pause"}}, {"press": "HUD/Pause/Resume"},
        {"until": {"adOpen": true}, "timeout": 40}, {"closeAd": true},
        {"expect": {"all": [{"active": "HUD/Fail"}, {"inactive": "HUD/Fail/ExtraTime"}]}}]})"),
              std::vector<std::string>{});
    // (The next interstitial is a second of game time after the last, which at the fail panel's
    // time scale is a long wait: the retry shows none.)
    EXPECT_EQ(play(R"({"steps": [{"press": "HUD/Fail/Restart"}, {"expect": {"adOpen": false}}, {"wait": 0.5},
        {"expect": {"scene": "GamePlay"}}, {"expect": {"inactive": "HUD/Fail"}}]})"),
              std::vector<std::string>{});
}
