// The shipped scenes played with only the keyboard, and with only a gamepad: the menus by their
// focus, the dialogs by back and confirm, a level by walking keys or the stick and the action key,
// the car by the drive key, the pedal keys or the triggers, and quitting from the main menu,
// which writes the progress.
#include <gtest/gtest.h>

#include <fstream>

#include "ads/AdsFixture.h"
#include "app/Controls.h"
#include "app/FrontEndGate.h"
#include "app/Script.h"
#include "platform/Input.h"
#include "platform/Popups.h"
#include "platform/Ui.h"
#include "platform/World.h"
#include "support/Run.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

using Steps = std::vector<std::string>;

// Level 0's walk from its spawn point to the children's bed (as the level script walks it).
const char* kWalkToBed = R"({"walk": {"object": "Player", "to": "Levels/0/1", "within": 0.4, "timeout": 40,
    "via": [[-8.6, -1.4], [-8.6, -0.2], [-9.0, 0.4], [-9.2, 4.6]]}})";

struct OnlyKeysOrPad : ::testing::Test {
    std::unique_ptr<World> world;
    std::unique_ptr<app::FrontEndGate> gate;
    std::unique_ptr<app::Controls> controls;

    void SetUp() override {
        ads_test::resetAdsState();
        Input::reset();
        World::Options o;
        o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        auto host = std::make_unique<HeadlessHost>();
        host->defaultPopupAnswer = std::nullopt;  // the player answers the popups, as in the window
        o.host = std::move(host);
        world = std::make_unique<World>(std::move(o));
        gate = std::make_unique<app::FrontEndGate>(*world);
        controls = std::make_unique<app::Controls>(*gate);
        ASSERT_TRUE(world->loadSceneNow(world->assets().buildList().at(0)->name));
    }
    void TearDown() override {
        controls.reset();
        gate.reset();
        world.reset();
        Input::reset();
        ads_test::resetAdsState();
    }
    app::ScriptResult run(const std::string& steps) {
        std::string error;
        auto script = app::Script::parse(Json::parse("{\"steps\": [" + steps + "]}"), "test", error);
        if (!script) {
            app::ScriptResult r;
            r.ok = false;
            r.failures = {error};
            return r;
        }
        return script->run(*gate, *controls);
    }
    Steps play(const std::string& steps) { return run(steps).failures; }
    Vec3 player() { return world->findByPath("Player")->transform().position(); }
};

}  // namespace

TEST_F(OnlyKeysOrPad, TheKeyboardAloneAnswersTheDialogsWorksTheMenusAndPlaysALevel) {
    ASSERT_EQ(play(R"(
        {"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5},
        {"expect": {"log": "Native popup: \"Like this game?\""}},
        {"key": "escape"}, {"expect": {"log": "Remind Button pressed"}},
        {"key": "escape"}, {"expect": {"log": "Native popup: \"Quit?\""}}, {"key": "escape"},
        {"key": "tab"}, {"expect": {"focused": "UI/Play"}},
        {"key": "tab"}, {"key": "tab", "holding": ["left shift"]}, {"expect": {"focused": "UI/Play"}},
        {"key": "return"}, {"until": {"scene": "Character Selecton"}, "timeout": 6}, {"wait": 0.6},
        {"key": "right"}, {"expect": {"focused": "UI/Select"}}, {"key": "return"},
        {"until": {"scene": "LevelSelection"}, "timeout": 6}, {"wait": 1.5},
        {"key": "down"}, {"expect": {"focused": "UI/Levels/Level0"}}, {"key": "return"},
        {"expect": {"adOpen": true}}, {"key": "escape"}, {"expect": {"adOpen": false}},
        {"until": {"scene": "GamePlay"}, "timeout": 6}, {"wait": 0.5},
        {"expect": {"active": "HUD/SkipButton"}}, {"key": "escape"}, {"until": {"active": "HUD/JoystickBase"}, "timeout": 2})"),
              Steps{})
        << "Escape skips the opening cutscene";
    EXPECT_FALSE(controls->quitRequested());

    // The walking keys move the on-screen knob, and Nana with it.
    Vec3 before = player();
    controls->keyDown("a");
    ASSERT_EQ(play(R"({"frames": 30})"), Steps{});
    auto* stick = world->findByPath("HUD/JoystickBase/Joystick")->getComponent<Joystick>();
    EXPECT_EQ(stick->direction(), Vec2(-1, 0)) << "the knob follows the key";
    controls->keyUp("a");
    ASSERT_EQ(play(R"({"frames": 1})"), Steps{});
    EXPECT_GT(glm::length(player() - before), 0.5f);
    EXPECT_EQ(stick->direction(), Vec2(0, 0));

    // Escape pauses (and the pause's interstitial comes up: Escape closes it), and resumes; then
    // the action key does the level's step and Enter takes the win panel's next level.
    ASSERT_EQ(play(std::string(R"(
        {"key": "escape"}, {"expect": {"active": "HUD/Pause"}}, {"expect": {"adOpen": true}},
        {"key": "escape"}, {"expect": {"adOpen": false}}, {"key": "escape"}, {"expect": {"inactive": "HUD/Pause"}},
        )") + kWalkToBed +
                   R"(, {"until": {"active": "HUD/ActionBtn"}, "timeout": 3}, {"key": "e"},
        {"until": {"active": "HUD/Win"}, "timeout": 15}, {"expect": {"setting": ["Cash", 600]}},
        {"key": "return"}, {"expect": {"setting": ["CurentLevel", 1]}})"),
              Steps{});
}

TEST_F(OnlyKeysOrPad, AGamepadAloneDoesTheSame) {
    ASSERT_EQ(play(R"(
        {"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5},
        {"pad": "b"}, {"expect": {"log": "Remind Button pressed"}},
        {"pad": "b"}, {"expect": {"log": "Native popup: \"Quit?\""}}, {"pad": "b"},
        {"pad": "dpdown"}, {"expect": {"focused": "UI/Play"}}, {"pad": "a"},
        {"until": {"scene": "Character Selecton"}, "timeout": 6}, {"wait": 0.6},
        {"padHold": {"leftStick": [0.9, 0], "seconds": 0.1}}, {"expect": {"focused": "UI/Select"}}, {"pad": "a"},
        {"until": {"scene": "LevelSelection"}, "timeout": 6}, {"wait": 1.5},
        {"pad": "a"}, {"expect": {"adOpen": true}}, {"pad": "b"},
        {"until": {"scene": "GamePlay"}, "timeout": 6}, {"wait": 0.5},
        {"expect": {"active": "HUD/SkipButton"}}, {"pad": "b"}, {"until": {"active": "HUD/JoystickBase"}, "timeout": 2})"),
              Steps{})
        << "B skips the opening cutscene";
    EXPECT_EQ(controls->padName(), "Script pad");

    Vec3 before = player();
    ASSERT_EQ(play(R"({"padHold": {"leftStick": [-1, 0], "seconds": 0.5}})"), Steps{});
    EXPECT_GT(glm::length(player() - before), 0.5f) << "the left stick walks";

    ASSERT_EQ(play(std::string(R"(
        {"pad": "start"}, {"expect": {"active": "HUD/Pause"}}, {"expect": {"adOpen": true}},
        {"pad": "b"}, {"expect": {"adOpen": false}}, {"pad": "start"}, {"expect": {"inactive": "HUD/Pause"}},
        )") + kWalkToBed +
                   R"(, {"until": {"active": "HUD/ActionBtn"}, "timeout": 3}, {"pad": "a"},
        {"until": {"active": "HUD/Win"}, "timeout": 15}, {"expect": {"setting": ["Cash", 600]}},
        {"pad": "a"}, {"expect": {"setting": ["CurentLevel", 1]}})"),
              Steps{});
}

TEST(QuitFromTheMenu, AsksThenEndsTheRunCleanlyWithTheProgressWritten) {
    testing_support::TempDir dir;
    std::ofstream(dir.path / "quit.json") << R"({"steps": [
        {"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5}, {"press": "UI/FreeCash"},
        {"key": "escape"}, {"key": "escape"}, {"expect": {"log": "Native popup: \"Quit?\""}}, {"key": "return"},
        {"note": "not reached: the player quit"}]})";
    std::string out;
    int status = testing_support::runCommand(
        std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday --headless --scenes-dir " + NANADAY_SOURCE_DIR +
            "/scenes --save-dir " + dir.path.string() + " --script " + (dir.path / "quit.json").string() +
            " --frames 600",
        out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("The player quit the game"), std::string::npos) << out;
    EXPECT_NE(out.find("7 steps, all held; the player quit"), std::string::npos) << out;
    EXPECT_EQ(out.find("not reached"), std::string::npos) << "the steps after the quit did not run";
    std::ifstream settings(dir.path / "settings.json");
    std::string text((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(text.find("\"Cash\": 300"), std::string::npos) << text;
}

// Level 6 from Nana's first step: to the car, in by the drive key or Y, off down the drive with W or
// the right trigger, steered by A/D or the stick, braked, and out again; she stays at the wheel
// while the car moves and the pads show what is held.
struct DriveWithKeysOrPad : OnlyKeysOrPad {
    void SetUp() override {
        OnlyKeysOrPad::SetUp();
        world->settings().setInt("CurentLevel", 6);
        world->frame(1.0f / 60);  // the first scene's services start, as in play
        ASSERT_TRUE(world->loadSceneNow("GamePlay"));
        ASSERT_EQ(play(R"({"wait": 0.2}, {"until": {"active": "Player"}, "timeout": 10},
            {"walk": {"object": "Player", "to": "Car/Handle", "within": 0.3, "timeout": 40, "via": [[13.8, -5.8]]}},
            {"until": {"active": "HUD/DriveButton"}, "timeout": 3})"),
                  Steps{});
        // The rating question the first start asks: "Later", as a player would say with Escape.
        for (int i = 0; i < 3 && !world->module<PopupModule>().openPopups().empty(); ++i) {
            controls->keyDown("escape");
            controls->keyUp("escape");
        }
        ASSERT_TRUE(world->module<PopupModule>().openPopups().empty());
    }
    Vec3 car() { return world->findByPath("Car")->transform().position(); }
    CarControls& pads() { return *world->findByPath("HUD/CarControls")->getComponent<CarControls>(); }
};

TEST_F(DriveWithKeysOrPad, TheKeyboardAloneGetsInDrivesSteersBrakesAndGetsOut) {
    ASSERT_EQ(play(R"({"key": "f"}, {"until": {"active": "HUD/CarControls"}, "timeout": 20}, {"wait": 3.2})"),
              Steps{});
    Vec3 start = car();
    controls->keyDown("w");
    controls->keyDown("a");
    ASSERT_EQ(play(R"({"frames": 20})"), Steps{});
    EXPECT_EQ(pads().throttle(), 1.0f) << "W holds the gas pad";
    EXPECT_EQ(pads().steering(), -1.0f) << "A holds the left pad";
    ASSERT_EQ(play(R"({"frames": 60})"), Steps{});
    controls->keyUp("a");
    controls->keyUp("w");
    EXPECT_GT(glm::length(car() - start), 1.0f) << "the car drove off";
    EXPECT_EQ(play(R"({"expect": {"active": "HUD/CarControls"}})"), Steps{}) << "Nana is still at the wheel";
    controls->keyDown("s");
    ASSERT_EQ(play(R"({"frames": 5})"), Steps{});
    EXPECT_EQ(pads().brake(), 1.0f) << "S holds the brake";
    controls->keyUp("s");
    ASSERT_EQ(play(R"({"frames": 90}, {"until": {"active": "HUD/DriveButton"}, "timeout": 5}, {"key": "f"},
        {"until": {"inactive": "HUD/CarControls"}, "timeout": 20})"),
              Steps{})
        << "F gets her out again";
    EXPECT_EQ(pads().throttle(), 0.0f);
}

TEST_F(DriveWithKeysOrPad, AGamepadAloneDoesTheSame) {
    ASSERT_EQ(play(R"({"pad": "y"}, {"until": {"active": "HUD/CarControls"}, "timeout": 20}, {"wait": 3.2})"),
              Steps{});
    Vec3 start = car();
    ASSERT_EQ(play(R"({"padHold": {"rightTrigger": 1, "leftStick": [0.5, 0], "seconds": 1.2}})"), Steps{});
    EXPECT_GT(glm::length(car() - start), 1.0f) << "the right trigger drives";
    EXPECT_EQ(play(R"({"expect": {"active": "HUD/CarControls"}})"), Steps{});
    ASSERT_EQ(
        play(
            R"({"padHold": {"leftTrigger": 1, "seconds": 1.5}}, {"until": {"active": "HUD/DriveButton"}, "timeout": 5},
        {"pad": "y"}, {"until": {"inactive": "HUD/CarControls"}, "timeout": 20})"),
        Steps{})
        << "the left trigger brakes and Y gets her out";
}

// The same layer in the real window: SDL's key events under a virtual X server open the options
// overlay with F1, turn the master volume down with Left, close it with Escape, and then Escape
// asks "Quit?" on the main menu and Enter ends the game, the options and the progress written.
TEST(WindowKeys, OpenTheOptionsChangeAVolumeAndQuitFromTheMenu) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run and xdotool are needed";
    testing_support::TempDir dir;
    // Rated already: no rating question comes up to take the keys.
    std::ofstream(dir.path / "settings.json")
        << R"({"format": "nanaday-settings", "version": 1, "values": {"MGRU": 1, "Cash": 50}})";
    std::ofstream(dir.path / "session.sh")
        << "#!/bin/sh\n"
        << "\"$1\" --scene \"Main Menu\" --antialiasing off --save-dir \"$2\" > \"$2/window.out\" 2>&1 &\n"
        << "game=$!\n"
        << "xdotool search --sync --name \"Nana's Day\" > /dev/null\n"
        << "sleep 2\n"
        << "xdotool mousemove 640 40; sleep 0.2\n"
        << "for k in F1 Left Left Escape Escape Return; do xdotool key $k; sleep 0.7; done\n"
        << "for i in 1 2 3 4 5 6 7 8 9 10; do kill -0 $game 2>/dev/null || break; sleep 1; done\n"
        << "kill -TERM $game 2>/dev/null; wait $game; echo $? > \"$2/status\"\n";
    std::string out;
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -s '-screen 0 1280x720x24' sh " +
                      (dir.path / "session.sh").string() + " " + std::string(NANADAY_TEST_BINARY_DIR) +
                      "/app/nanaday " + dir.path.string();
    ASSERT_EQ(testing_support::runCommand(cmd, out), 0) << out;
    std::ifstream log(dir.path / "window.out");
    std::string window((std::istreambuf_iterator<char>(log)), {});
    std::ifstream status(dir.path / "status");
    std::string code((std::istreambuf_iterator<char>(status)), {});
    EXPECT_EQ(code, "0\n") << "the player's quit ends the game by itself, cleanly\n" << window;
    EXPECT_NE(window.find("Native popup: \"Quit?\""), std::string::npos) << window;
    EXPECT_NE(window.find("The player quit the game"), std::string::npos) << window;
    std::ifstream options(dir.path / "options.json");
    std::string text((std::istreambuf_iterator<char>(options)), {});
    EXPECT_NE(text.find("\"masterVolume\": 80"), std::string::npos) << text << "\n" << window;
    std::ifstream settings(dir.path / "settings.json");
    std::string stored((std::istreambuf_iterator<char>(settings)), {});
    EXPECT_NE(stored.find("\"Cash\": 50"), std::string::npos) << stored;
}
