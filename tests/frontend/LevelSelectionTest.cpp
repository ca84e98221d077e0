/*
 * Drives a level selection screen with one panel, button and indicator dot per level, all
 * generated into a JSON scene. The tests cover how the unlocked level and cash settings appear at
 * start, how panels slide by arrow, and how a level press saves its number and leads to the
 * mission. Timing matters in two places: panel 0 makes its entrance about a second after the
 * start, and loading is followed frame by frame. Tests that make a new world must register the
 * clip and the scenes again before opening.
 */
#include <fstream>
#include <sstream>

#include "FrontendFixture.h"
#include "frontend/LevelSelection.h"
#include "support/TempDir.h"

using namespace frontend_test;
using game::LevelSelection;

namespace {

constexpr int kLevels = game::kLevelCount;

// The screen's scene replaces the marker scene of the same name, so addSelectionScene() has to
// come after addMarkerScenes().
struct LevelScreen : FrontendWorld {
    void SetUp() override {
        FrontendWorld::SetUp();
        addMarkerScenes();
        addClip("Click");
        addSelectionScene();
    }
    // Kept apart from SetUp() because some tests call makeWorld() and then need the scene in the
    // new world too.
    void addSelectionScene() {
        json panels = json::array(), indicators = json::array(), buttons = json::array(),
             sprites = json::array(), tasks = json::array();
        for (int k = 0; k < kLevels; ++k) {
            std::string n = std::to_string(k);
            // Buttons start unusable and dots inactive, so a usable button or a lit dot is the
            // screen's own doing. Both slide tweens sit on the same panel and are told apart by
            // their ids.
            panels.push_back(
                {{"name", "Panel" + n},
                 {"components", json::array({{{"type", "Button"}, {"fields", {{"interactable", false}}}},
                                             tween("PanelIn"),
                                             tween("PanelOut")})}});
            indicators.push_back(inactive("Dot" + n));
            buttons.push_back("Levels/Panel" + n);
            sprites.push_back("Dots/Dot" + n);
            tasks.push_back("Task " + n);
        }
        json objects = json::array({inactive("Loading"),
                                    text("LoadingText", "Loading..."),
                                    text("CashText"),
                                    text("Description", "Pick a level"),
                                    {{"name", "Levels"}, {"children", panels}},
                                    {{"name", "Dots"}, {"children", indicators}},
                                    {{"name", "Screen"},
                                     {"components", json::array({{{"type", "SoundSource"}},
                                                                 {{"type", "LevelSelection"},
                                                                  {"fields",
                                                                   {{"loading", "Loading"},
                                                                    {"LoadingText", "LoadingText"},
                                                                    {"CashText", "CashText"},
                                                                    {"description", "Description"},
                                                                    {"levels", "Levels"},
                                                                    {"tasks", tasks},
                                                                    {"Level", buttons},
                                                                    {"whiteSprite", sprites},
                                                                    {"Clip", "Click"}}}}})}}});
        addScene(game::scenes::LevelSelection, objects);
    }
    void open() {
        loadNow(game::scenes::LevelSelection);
        world->runFrames(1);
    }
    LevelSelection& screen() { return component<LevelSelection>("Screen"); }
    // Counts the usable buttons. Together with a check of the last usable panel it tells whether
    // the right number was opened and whether the run reaches as far as it should.
    int usableButtons() {
        int n = 0;
        for (int k = 0; k < kLevels; ++k)
            n += component<Button>("Levels/Panel" + std::to_string(k)).interactable;
        return n;
    }
    bool dot(int k) { return object("Dots/Dot" + std::to_string(k)).activeSelf(); }
    std::string panel(int k) { return "Levels/Panel" + std::to_string(k); }
};

TEST_F(LevelScreen, StartOpensTheUnlockedLevelsAndShowsTheCash) {
    struct Case {
        std::optional<int> unlocked;
        int usable;
        const char* description;
    };
    // A stored level n opens n + 1 buttons, limited to the 15 that exist: 3 gives 4, 14 gives 15
    // and 15 still gives 15, while -1 gives none. Without a stored value one button opens and the
    // description shows the first task; with any of the stored values tried here, it keeps the
    // scene's own text.
    for (Case c : {Case{std::nullopt, 1, "Task 0"}, Case{3, 4, "Pick a level"}, Case{14, 15, "Pick a level"},
                   Case{15, 15, "Pick a level"}, Case{-1, 0, "Pick a level"}}) {
        // 99 is only the trace label for the case without a stored value.
        SCOPED_TRACE(c.unlocked ? *c.unlocked : 99);
        // A new world per case keeps the settings of one case out of the next. Marker scenes are
        // not needed because no case leaves the screen.
        makeWorld();
        addClip("Click");
        addSelectionScene();
        if (c.unlocked) world->settings().setInt(game::keys::UnlockedLevel, *c.unlocked);
        world->settings().setInt(game::keys::Cash, 900);
        open();
        EXPECT_EQ(usableButtons(), c.usable);
        // With nothing usable the index would be -1, so the check is left out for that case.
        if (c.usable > 0) {
            EXPECT_TRUE(component<Button>(panel(c.usable - 1)).interactable);
        }
        EXPECT_EQ(component<Text>("Description").text, c.description);
        EXPECT_EQ(component<Text>("CashText").text, "900");
        EXPECT_EQ(screen().panel(), 0);
    }
}

TEST_F(LevelScreen, ArrowsSlideOnePanelAtATimeAndStopAtTheEnds) {
    open();
    // The entrance comes about 1 s after the start and its tween takes 0.2 s. Without the wait it
    // would start in the middle of the arrow checks and light dot 0 again.
    world->runFor(1.5);  // the entrance of panel 0 is over
    LogCapture cap;
    // On panel 0 there is nothing to the left: the index stays and not even a log line is written.
    screen().Left();
    EXPECT_EQ(screen().panel(), 0);
    EXPECT_TRUE(cap.lines().empty());

    // One press plays "PanelOut" on the old panel and "PanelIn" on the new one, and moves the lit
    // dot with them.
    screen().Right();
    EXPECT_EQ(screen().panel(), 1);
    EXPECT_TRUE(tweenPlaying(panel(0), "PanelOut"));
    EXPECT_TRUE(tweenPlaying(panel(1), "PanelIn"));
    EXPECT_FALSE(tweenPlaying(panel(0), "PanelIn"));
    EXPECT_FALSE(dot(0));
    EXPECT_TRUE(dot(1));
    EXPECT_EQ(cap.texts(LogLevel::Info), std::vector<std::string>{"Right   1"});

    screen().Left();
    EXPECT_EQ(screen().panel(), 0);
    EXPECT_TRUE(tweenPlaying(panel(1), "PanelOut"));
    EXPECT_TRUE(tweenPlaying(panel(0), "PanelIn"));
    EXPECT_TRUE(dot(0));
    EXPECT_FALSE(dot(1));
    EXPECT_EQ(cap.texts(LogLevel::Info).back(), "Left   0");

    // Fourteen presses without a pause lead from panel 0 to panel 14, so a slide in progress does
    // not block the next press.
    for (int k = 0; k < kLevels - 1; ++k) screen().Right();
    EXPECT_EQ(screen().panel(), kLevels - 1);
    EXPECT_EQ(cap.texts(LogLevel::Info).back(), "Right   14");
    // The last slide must be over first; only then does a resting "PanelIn" show that the extra
    // press started nothing.
    world->runFor(0.5);
    cap.clear();
    screen().Right();
    EXPECT_EQ(screen().panel(), kLevels - 1);
    EXPECT_TRUE(cap.lines().empty());
    EXPECT_FALSE(tweenPlaying(panel(kLevels - 1), "PanelIn"));
    EXPECT_TRUE(dot(kLevels - 1));
}

TEST_F(LevelScreen, TheDelayedEntranceOfPanelZeroHappensEvenAfterAnEarlyRight) {
    open();
    // The press comes before the delayed entrance, which is not cancelled by it. When the entrance
    // runs, panel 0 slides in and its dot lights beside dot 1, while the current panel stays 1.
    screen().Right();
    world->runFor(0.5);
    EXPECT_FALSE(dot(0));
    EXPECT_FALSE(tweenPlaying(panel(0), "PanelIn"));
    // This brings the time to just over 1.05 s after opening, late enough for the entrance to have
    // begun and early enough for its 0.2 s tween to be still running.
    world->runFor(0.55);
    EXPECT_TRUE(tweenPlaying(panel(0), "PanelIn"));
    EXPECT_TRUE(dot(0));
    EXPECT_TRUE(dot(1));
    EXPECT_EQ(screen().panel(), 1);
}

TEST_F(LevelScreen, ALevelButtonStoresAndSavesTheLevelAndLoadsTheMissionWithAReadoutAndAnAd) {
    testing_support::TempDir dir;
    // The save directory has to be given when the world is made, so the world from SetUp() is
    // replaced and its scenes and clip are registered anew.
    makeWorld([&](HeadlessHost& h) { h.saveDir = dir.path; });
    ASSERT_TRUE(world->settings().open(dir.path));
    addMarkerScenes();
    addClip("Click");
    addSelectionScene();
    auto [service, ads] = startAds();
    open();

    screen().PlayLevel(5);
    EXPECT_EQ(world->settings().getInt(game::keys::CurentLevel), 5);
    EXPECT_EQ(component<Text>("Description").text, "Task 5");
    EXPECT_TRUE(object("Loading").activeSelf());
    EXPECT_EQ(component<Text>("LoadingText").text, "0%");  // from the first frame on
    EXPECT_EQ(ads->interstitialRequests, 1);
    // Reading the file itself proves that the level was written to disk during PlayLevel(), before
    // a frame has run, and not merely kept in memory.
    std::ifstream file(dir.path / StoredSettings::kFileName);
    std::stringstream saved;
    saved << file.rdbuf();
    EXPECT_NE(saved.str().find("\"CurentLevel\": 5"), std::string::npos) << saved.str();

    // Loading proper ends after the first frame; "100%" is then drawn for one frame on this screen
    // before the mission takes over.
    world->runFrames(1);
    EXPECT_EQ(component<Text>("LoadingText").text, "0%");
    world->runFrames(1);
    // Stops here if the swap came too early, because the text looked up next exists only on this
    // screen.
    ASSERT_EQ(world->activeSceneName(), game::scenes::LevelSelection);
    EXPECT_EQ(component<Text>("LoadingText").text, "100%");
    world->runFrames(1);
    EXPECT_TRUE(inMarkerScene(game::scenes::GamePlay));
}

TEST_F(LevelScreen, BackGoesToTheMenuWithoutAnAd) {
    // The ads facade is running, so the count of 0 means that going back does not ask for an ad,
    // not that none could be asked for.
    auto [service, ads] = startAds();
    open();
    screen().BackButton();
    EXPECT_TRUE(object("Loading").activeSelf());
    world->runFrames(3);
    EXPECT_TRUE(inMarkerScene(game::scenes::MainMenu));
    EXPECT_EQ(ads->interstitialRequests, 0);
}

TEST_F(LevelScreen, FreeCashAndClick) {
    world->settings().setInt(game::keys::Cash, 600);
    open();
    screen().FreeCash_Fun();
    EXPECT_EQ(component<Text>("CashText").text, "900");
    // The start value is 2147483348. Adding 300 would give 2147483648, one more than a 32-bit int
    // holds, so this is the smallest overflow.
    world->settings().setInt(game::keys::Cash, 2147483647 - 299);
    screen().FreeCash_Fun();
    EXPECT_EQ(component<Text>("CashText").text, "2147483647") << "saturates, never wraps";
    screen().PressButton();
    EXPECT_EQ(playedClips(), std::vector<std::string>{"Click"});
}

TEST_F(LevelScreen, ASceneWithTooFewPanelsIsRefused) {
    // The component has no fields at all. Both errors are expected from one load attempt, so
    // checking continues after the first problem is found.
    addScene(
        "Broken",
        json::array({{{"name", "Screen"}, {"components", json::array({{{"type", "LevelSelection"}}})}}}));
    LogCapture cap;
    EXPECT_FALSE(world->loadSceneNow("Broken"));
    EXPECT_TRUE(cap.contains(LogLevel::Error,
                             "<scene Broken>: Screen: LevelSelection: Level holds 0 entries, needs 15"));
    EXPECT_TRUE(
        cap.contains(LogLevel::Error, "<scene Broken>: Screen: LevelSelection: LoadingText is not set"));
}

}  // namespace
