// The shipped scenes played from the splash in a test world, through the front ends' gate: what a
// player meets around the game (ads over it, the app in the background).
#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "app/FrontEndGate.h"
#include "app/Script.h"
#include "app/UiInput.h"
#include "platform/Audio.h"
#include "platform/Ui.h"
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
    EXPECT_EQ(
        play(R"({"steps": [{"closeAd": true}, {"press": "HUD/PauseButton"}]})"),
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

namespace {

// The shipped front end, from the splash, with helpers that read what a player sees.
struct Screens : RealScenes {
    void SetUp() override {
        RealScenes::SetUp();
        engine::SoundListener::setVolume(1);
    }
    void TearDown() override {
        engine::SoundListener::setVolume(1);
        RealScenes::TearDown();
    }
    std::vector<std::string> toTheMenu() {
        return play(R"({"steps": [{"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5}]})");
    }
    std::vector<std::string> toTheLooks() {
        auto f = toTheMenu();
        auto g = play(
            R"({"steps": [{"press": "UI/Play"}, {"until": {"scene": "Character Selecton"}, "timeout": 6}]})");
        f.insert(f.end(), g.begin(), g.end());
        return f;
    }
    std::vector<std::string> toTheLevels() {
        auto f = toTheLooks();
        auto g = play(
            R"({"steps": [{"wait": 0.6}, {"press": "UI/Select"}, {"until": {"scene": "LevelSelection"}, "timeout": 6}]})");
        f.insert(f.end(), g.begin(), g.end());
        return f;
    }
    SceneObject& at(const std::string& path) {
        SceneObject* o = world->findByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    engine::Button& button(const std::string& path) { return *at(path).getComponent<engine::Button>(); }
    // A player could press it now: on top, pressable.
    bool pressable(const std::string& path) {
        engine::Button& b = button(path);
        return b.isPressable() && app::whyNotPressable(*world, b).empty();
    }
    // The level panel at the middle of the screen.
    std::string panelInView() {
        engine::Vec2 middle(world->host().screenWidth() / 2.0f, world->host().screenHeight() / 2.0f);
        for (SceneObject* o = app::pointerTarget(*world, middle).element; o; o = o->parent())
            if (o->name().rfind("Level", 0) == 0 && o->parent() && o->parent()->name() == "Levels")
                return o->name();
        return "";
    }
    // The look in the middle of the character selection; every other look is out of view.
    int lookInView() {
        int seen = -1;
        for (int i = 0; i < 3; ++i) {
            float x = at("Models/Nana" + std::to_string(i)).transform().position().x;
            if (std::abs(x) < 0.05f) {
                if (seen >= 0) return -2;  // two in view
                seen = i;
            } else if (std::abs(x) < 6.0f) {
                return -3;  // one half in view
            }
        }
        return seen;
    }
};

using Steps = std::vector<std::string>;

}  // namespace

TEST_F(Screens, LevelSelectionSlidesThroughEveryPanelAndStartsTheUnlockedLevelPressed) {
    world->settings().setInt("UnlockedLevel", 3);
    ASSERT_EQ(toTheLevels(), Steps{});
    EXPECT_FALSE(pressable("UI/Right")) << "the arrows wait for the first panel's entrance";
    ASSERT_EQ(play(R"({"steps": [{"wait": 1.5}]})"), Steps{});
    EXPECT_TRUE(pressable("UI/Right"));
    EXPECT_EQ(panelInView(), "Level0");
    for (int k = 0; k < 15; ++k) {
        std::string p = "UI/Levels/Level" + std::to_string(k);
        EXPECT_EQ(button(p).isPressable(), k <= 3) << p;
        EXPECT_EQ(at(p + "/Locked").activeSelf(), k > 3) << p << " reads Locked only when locked";
    }
    EXPECT_TRUE(at("UI/Dots/Dot0/On").activeInHierarchy());
    // The task line is readable: on the screen and clear of the panel.
    auto desc = at("UI/Description").getComponent<engine::RectLayout>()->screenRect();
    auto panel = at("UI/Levels/Level0").getComponent<engine::RectLayout>()->screenRect();
    EXPECT_GE(desc.y, panel.y + panel.height);
    EXPECT_LE(desc.y + desc.height, float(world->host().screenHeight()));

    for (int k = 1; k < 15; ++k) {
        ASSERT_EQ(play(R"({"steps": [{"press": "UI/Right"}, {"wait": 0.5}, {"expect": {"log": "Right   )" +
                       std::to_string(k) + R"("}}]})"),
                  Steps{});
        EXPECT_EQ(panelInView(), "Level" + std::to_string(k));
        EXPECT_TRUE(at("UI/Dots/Dot" + std::to_string(k) + "/On").activeInHierarchy());
        EXPECT_FALSE(at("UI/Dots/Dot" + std::to_string(k - 1) + "/On").activeInHierarchy());
    }
    ASSERT_EQ(play(R"({"steps": [{"press": "UI/Right"}, {"wait": 0.5}]})"), Steps{});
    EXPECT_EQ(panelInView(), "Level14") << "the last panel stays";
    EXPECT_EQ(play(R"({"steps": [{"press": "UI/Levels/Level14"}]})"),
              Steps{"test: steps[0]: the button UI/Levels/Level14 cannot be pressed now"});
    for (int k = 13; k >= 4; --k)
        ASSERT_EQ(play(R"({"steps": [{"press": "UI/Left"}, {"wait": 0.5}]})"), Steps{});
    ASSERT_EQ(play(R"({"steps": [{"press": "UI/Left"}, {"wait": 0.5}, {"expect": {"log": "Left   3"}}]})"),
              Steps{});
    EXPECT_EQ(panelInView(), "Level3");
    ASSERT_EQ(play(R"({"steps": [{"press": "UI/Levels/Level3"},
        {"expect": {"setting": ["CurentLevel", 3]}}, {"closeAd": true}, {"until": {"scene": "GamePlay"}, "timeout": 6},
        {"wait": 0.5}, {"expect": {"active": "Levels/3"}}]})"),
              Steps{});
}

TEST_F(Screens, TheMenuSoundSwitchMutesAndUnmutesAsOftenAsThePlayerLikesAndReadsRightOnReturn) {
    ASSERT_EQ(toTheMenu(), Steps{});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(play(R"({"steps": [{"press": "UI/SoundOff"}, {"expect": {"active": "UI/Muted"}}]})"),
                  Steps{});
        EXPECT_EQ(engine::SoundListener::volume(), 0.0f);
        EXPECT_TRUE(pressable("UI/Muted/SoundOn"));
        EXPECT_EQ(at("UI/Muted/SoundOn").getComponent<engine::Text>()->text, "Sound: off");
        ASSERT_EQ(play(R"({"steps": [{"press": "UI/Muted/SoundOn"}, {"expect": {"inactive": "UI/Muted"}}]})"),
                  Steps{});
        EXPECT_EQ(engine::SoundListener::volume(), 1.0f);
        EXPECT_TRUE(pressable("UI/SoundOff"));
        EXPECT_EQ(at("UI/SoundOff").getComponent<engine::Text>()->text, "Sound: on");
    }
    // Muted, away and back: the menu starts showing the sound as off, and it turns on again.
    ASSERT_EQ(play(R"({"steps": [{"press": "UI/SoundOff"}, {"press": "UI/Play"},
        {"until": {"scene": "Character Selecton"}, "timeout": 6}, {"press": "UI/Back"},
        {"until": {"scene": "Main Menu"}, "timeout": 6}, {"frames": 2}, {"expect": {"active": "UI/Muted"}}]})"),
              Steps{});
    EXPECT_FALSE(pressable("UI/SoundOff")) << "the marker covers the switch that would mute again";
    ASSERT_EQ(play(R"({"steps": [{"press": "UI/Muted/SoundOn"}]})"), Steps{});
    EXPECT_EQ(engine::SoundListener::volume(), 1.0f);
}

TEST_F(Screens, CharacterSelectionBringsEveryLookIntoViewOnePerPressAndStoresTheOneSelected) {
    ASSERT_EQ(toTheLooks(), Steps{});
    ASSERT_EQ(play(R"({"steps": [{"wait": 0.6}]})"), Steps{});
    EXPECT_EQ(lookInView(), 0) << "look 0 in view at the start";
    // Each slide makes both arrows pressable again when it ends; an arrow pressed at its end of
    // the row slides nothing and stays unpressable until the other one is used.
    struct Press {
        const char* arrow;
        int look;
        bool left, right;
    };
    const Press presses[] = {{"Right", 1, true, true}, {"Right", 2, true, true}, {"Right", 2, true, false},
                             {"Left", 1, true, true},  {"Right", 2, true, true}, {"Left", 1, true, true},
                             {"Left", 0, true, true},  {"Left", 0, false, true}, {"Right", 1, true, true}};
    for (const Press& p : presses) {
        SCOPED_TRACE(p.arrow + std::string(" to ") + std::to_string(p.look));
        ASSERT_EQ(play(std::string(R"({"steps": [{"press": "UI/)") + p.arrow + R"("}, {"wait": 0.6}]})"),
                  Steps{});
        EXPECT_EQ(lookInView(), p.look);
        EXPECT_EQ(pressable("UI/Left"), p.left);
        EXPECT_EQ(pressable("UI/Right"), p.right);
    }
    // One look per press: a second press during the slide is not taken.
    EXPECT_EQ(play(R"({"steps": [{"press": "UI/Right"}, {"press": "UI/Right"}, {"wait": 0.6}]})"),
              Steps{"test: steps[1]: the button UI/Right cannot be pressed now"});
    EXPECT_EQ(lookInView(), 2);
    EXPECT_EQ(play(R"({"steps": [{"press": "UI/Select"}, {"expect": {"setting": ["Skin_", 2]}},
        {"until": {"scene": "LevelSelection"}, "timeout": 4}]})"),
              Steps{});
}

TEST_F(Screens, TheAdsTestScreenIsReachedFromTheMenuByItsEntryAndByAKeyAndShowsEveryKind) {
    ASSERT_EQ(toTheMenu(), Steps{});
    size_t popupsBefore = world->module<PopupModule>().openPopups().size();
    ASSERT_EQ(play(R"({"steps": [{"key": "t"}, {"until": {"scene": "Demo"}, "timeout": 2}, {"wait": 3},
        {"expect": {"text": ["UI/BuildName", "Android"]}},
        {"select": {"list": "UI/IndividualDropDown", "index": 1}}, {"expect": {"adOpen": true}}, {"closeAd": true},
        {"wait": 1.6}, {"select": {"list": "UI/IndividualDropDown", "index": 1}}, {"expect": {"adOpen": true}},
        {"closeAd": true}, {"select": {"list": "UI/BannerDropDown", "index": 3}}, {"wait": 0.6}]})"),
              Steps{})
        << "the list goes back to its first entry, so the same ad can be chosen again";
    EXPECT_EQ(world->findComponents<game::AdmobScript>().size(), 1u) << "the screen's own ad service went";
    EXPECT_EQ(world->module<PopupModule>().openPopups().size(), popupsBefore) << "no second rate-us dialog";
    bool custom = false;
    for (auto& b : world->module<AdsTestNetwork>().visibleBanners())
        custom = custom || b->size() == AdSize::mediumRectangle();
    EXPECT_TRUE(custom) << "the custom banner is up";
    ASSERT_EQ(play(R"({"steps": [{"select": {"list": "UI/BannerDropDown", "index": 0}}, {"press": "UI/Back"},
        {"until": {"scene": "Main Menu"}, "timeout": 2}, {"wait": 0.5}, {"press": "UI/AdsTest"},
        {"until": {"scene": "Demo"}, "timeout": 2}]})"),
              Steps{});
}

TEST_F(Screens, BannersShowOnTheMenusAndThePanelsAndNoneOverThePlay) {
    auto banners = [&] { return world->module<AdsTestNetwork>().visibleBanners(); };
    ASSERT_EQ(toTheMenu(), Steps{});
    ASSERT_EQ(banners().size(), 1u);
    EXPECT_EQ(banners()[0]->anchor(), AdPosition::Top);
    ASSERT_EQ(
        play(R"({"steps": [{"press": "UI/Play"}, {"until": {"scene": "Character Selecton"}, "timeout": 6},
        {"wait": 0.6}]})"),
        Steps{});
    EXPECT_EQ(banners().size(), 1u);
    ASSERT_EQ(play(R"({"steps": [{"press": "UI/Select"}, {"until": {"scene": "LevelSelection"}, "timeout": 6},
        {"wait": 0.6}]})"),
              Steps{});
    EXPECT_EQ(banners().size(), 1u);
    ASSERT_EQ(play(R"({"steps": [{"wait": 1.5}, {"press": "UI/Levels/Level0"}, {"closeAd": true},
        {"until": {"scene": "GamePlay"}, "timeout": 6}, {"wait": 6}]})"),
              Steps{});
    EXPECT_TRUE(banners().empty()) << "nothing over the HUD while playing";
    ASSERT_EQ(play(R"({"steps": [{"press": "HUD/PauseButton"}, {"closeAd": true}, {"wait": 0.6}]})"),
              Steps{});
    EXPECT_EQ(banners().size(), 1u) << "the pause panel's custom banner (the top one went with the ad)";
    ASSERT_EQ(play(R"({"steps": [{"press": "HUD/Pause/Resume"}, {"frames": 2}]})"), Steps{});
    EXPECT_TRUE(banners().empty());
}

TEST(AdsTestScreen, RunsOnItsOwnByItsSceneName) {
    ads_test::resetAdsState();
    {
        World::Options o;
        o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        World world(std::move(o));
        ASSERT_TRUE(world.loadSceneNow("Demo"));
        std::string error;
        auto script = app::Script::parse(Json::parse(R"({"steps": [{"wait": 1},
            {"expect": {"text": ["UI/BuildName", "Android"]}}, {"select": {"list": "UI/RewardedvideoDropDown", "index": 3}},
            {"expect": {"adOpen": true}}, {"closeAd": true}, {"expect": {"log": "Rewarded ad rewarded the user. Type: Reward, amount: 10."}}]})"),
                                         "demo", error);
        ASSERT_NE(script, nullptr) << error;
        EXPECT_EQ(script->run(world).failures, Steps{});
    }
    ads_test::resetAdsState();
}
