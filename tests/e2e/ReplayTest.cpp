// Replays of real play: a recorded whole day and a recorded window session (walking, then a press
// on the pause button, under a virtual X server with real key and mouse events) replay headless to
// the same state, stored progress and log; a changed recording is caught where it parts; a file
// that is damaged, cut off, from another version or other scenes is refused and nothing plays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "app/ReplayFile.h"
#include "game/RegisterAll.h"
#include "platform/Ui.h"
#include "platform/World.h"
#include "support/Run.h"
#include "support/Spawn.h"
#include "support/TempDir.h"

using testing_support::readText;
using testing_support::runCommand;
using testing_support::TempDir;

namespace {

std::string nanaday() {
    return std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday";
}
std::string wholeDay() {
    return std::string(NANADAY_SOURCE_DIR) + "/tests/e2e/scripts/whole_day.json";
}

std::string digestIn(const std::string& out) {
    std::smatch m;
    return std::regex_search(out, m, std::regex("World digest: ([0-9a-f]{16})")) ? m[1].str() : "";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The game's lines of a log file: without the lines a script or a replay writes about itself.
std::vector<std::string> gameLines(const std::filesystem::path& log) {
    std::vector<std::string> out;
    for (auto& l : lines(readText(log)))
        if (l.rfind("[info] Script ", 0) != 0 && l.find("Replay ") == std::string::npos) out.push_back(l);
    return out;
}

// Rewrites a recording's events through fn (which may change or drop them) with a new checksum.
void rewrite(const std::filesystem::path& from, const std::filesystem::path& to,
             const std::function<bool(app::ReplayEvent&)>& keep,
             const std::function<void(app::ReplayHeader&)>& header = {}) {
    std::string error;
    auto file = app::ReplayFile::load(from, error);
    ASSERT_TRUE(file) << error;
    app::ReplayHeader h = file->header();
    if (header) header(h);
    auto w = app::ReplayWriter::create(to, error);
    ASSERT_TRUE(w) << error;
    w->header(h);
    auto cursor = file->events();
    app::ReplayEvent e;
    while (cursor.next(e))
        if (keep(e)) w->event(e);
    ASSERT_TRUE(w->finish(file->end(), error)) << error;
}

// Where the pause button of the mission scene lies on a 1280 x 720 screen (the window fills the
// virtual screen from its top left corner).
engine::Vec2 pauseButtonAt() {
    game::registerAll();
    engine::World::Options o;
    o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
    auto host = std::make_unique<engine::HeadlessHost>();
    host->width = 1280;
    host->height = 720;
    o.host = std::move(host);
    engine::World world(std::move(o));
    world.settings().setInt("CurentLevel", 1);
    EXPECT_TRUE(world.loadSceneNow("GamePlay"));
    engine::SceneObject* button = world.findByPath("HUD/PauseButton");
    auto* layout = button ? button->getComponent<engine::RectLayout>() : nullptr;
    EXPECT_NE(layout, nullptr);
    if (!layout) return {0, 0};
    engine::ScreenRect r = layout->screenRect();
    return {r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace

TEST(Replay, ARecordedDayReplaysToTheSameStateProgressAndLog) {
    TempDir dir;
    auto rec = dir.path / "rec", rep = dir.path / "rep";
    std::filesystem::create_directories(rec);
    std::string out;
    ASSERT_EQ(runCommand(nanaday() + " --headless --save-dir " + rec.string() + " --script " + wholeDay() +
                             " --record " + (dir.path / "day.rep").string() + " --digest --log " +
                             (dir.path / "rec.log").string(),
                         out),
              0)
        << out;
    std::string recorded = digestIn(out);
    ASSERT_FALSE(recorded.empty()) << out;

    ASSERT_EQ(
        runCommand(nanaday() + " --headless --replay " + (dir.path / "day.rep").string() + " --save-dir " +
                       rep.string() + " --digest --log " + (dir.path / "rep.log").string(),
                   out),
        0)
        << out;
    EXPECT_EQ(digestIn(out), recorded);
    EXPECT_NE(out.find("; ended in the recorded state"), std::string::npos) << out;
    EXPECT_EQ(readText(rep / "settings.json"), readText(rec / "settings.json"));
    auto a = gameLines(dir.path / "rec.log"), b = gameLines(dir.path / "rep.log");
    EXPECT_GT(a.size(), 500u);
    EXPECT_EQ(a, b);

    // A replay starts from the recorded progress and never writes over a player's.
    std::string before = readText(rec / "settings.json");
    EXPECT_EQ(runCommand(nanaday() + " --headless --replay " + (dir.path / "day.rep").string() +
                             " --save-dir " + rec.string(),
                         out),
              2);
    EXPECT_NE(out.find("it holds stored progress already"), std::string::npos) << out;
    EXPECT_EQ(readText(rec / "settings.json"), before);

    // Without the presses on the level selection's panels, the replay parts from the recording where
    // the first of them was, and says so.
    bool dropped = false;
    rewrite(dir.path / "day.rep", dir.path / "changed.rep", [&](app::ReplayEvent& e) {
        if (e.tag != app::ReplayTag::Press || dropped) return true;
        dropped = true;
        return false;
    });
    EXPECT_EQ(runCommand(nanaday() + " --headless --replay " + (dir.path / "changed.rep").string(), out), 1);
    EXPECT_TRUE(
        std::regex_search(out, std::regex("Replay .*changed.rep: left the recording at frame [0-9]+: ")))
        << out;
    EXPECT_NE(out.find("; it did not end in the recorded state"), std::string::npos) << out;
}

// Without a script the headless host answers the rate-us popup itself, which opens the store's
// page: the host's answers come back from the recording, and its own lines are not the game's. The
// replay's sound is the recording's, sample for sample.
TEST(Replay, ARunWhoseHostAnswersAPopupAndOpensALinkReplays) {
    TempDir dir;
    std::string out;
    auto file = (dir.path / "splash.rep").string();
    ASSERT_EQ(runCommand(nanaday() + " --headless --frames 900 --digest --save-dir " + dir.path.string() +
                             " --record " + file + " --audio-out " + (dir.path / "recorded.wav").string(),
                         out),
              0)
        << out;
    ASSERT_NE(out.find("Open URL: https://"), std::string::npos) << out;
    std::string recorded = digestIn(out);
    ASSERT_EQ(runCommand(nanaday() + " --headless --replay " + file + " --digest --audio-out " +
                             (dir.path / "replayed.wav").string(),
                         out),
              0)
        << out;
    EXPECT_EQ(digestIn(out), recorded);
    EXPECT_TRUE(readText(dir.path / "replayed.wav") == readText(dir.path / "recorded.wav"))
        << "the same sound";
    EXPECT_NE(out.find("(a replay opens nothing)"), std::string::npos) << out;
    EXPECT_NE(out.find("splash.rep: 900 frames; ended in the recorded state"), std::string::npos) << out;
}

// What the keyboard and a gamepad do reaches the game through the controls, and the recording
// with it: the menus by the pad's focus, walking by the stick and held keys, the pad pulled out
// while its stick is held, and the front end's own "Quit?" asked by back and answered by Enter.
TEST(Replay, KeysAPadAndTheQuitQuestionReplayToTheSameState) {
    struct Case {
        const char* name;
        const char* steps;
    };
    const Case cases[] = {
        {"pad", R"({"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5},
            {"pad": "b"}, {"pad": "dpdown"}, {"pad": "a"},
            {"until": {"scene": "Character Selecton"}, "timeout": 6}, {"wait": 0.6},
            {"padHold": {"leftStick": [0.9, 0], "seconds": 0.1}}, {"pad": "a"},
            {"until": {"scene": "LevelSelection"}, "timeout": 6}, {"wait": 1.5},
            {"pad": "a"}, {"expect": {"adOpen": true}}, {"pad": "b"},
            {"until": {"scene": "GamePlay"}, "timeout": 6}, {"wait": 0.5}, {"pad": "b"},
            {"until": {"active": "HUD/JoystickBase"}, "timeout": 2},
            {"padHold": {"leftStick": [-1, 0.3], "rightStick": [0.5, 0], "seconds": 0.8}},
            {"hold": {"keys": ["w", "d"], "seconds": 0.6}},
            {"padHold": {"leftStick": [0, -1], "buttons": ["a"], "seconds": 0.3}}, {"padConnected": false},
            {"wait": 0.5}, {"padConnected": true}, {"pad": "start"}, {"wait": 0.5})"},
        {"quit", R"({"until": {"scene": "Main Menu"}, "timeout": 8}, {"wait": 0.5}, {"press": "UI/FreeCash"},
            {"key": "escape"}, {"key": "escape"}, {"expect": {"log": "Native popup: \"Quit?\""}},
            {"key": "return"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto rec = dir.path / "rec", rep = dir.path / "rep";
        std::filesystem::create_directories(rec);
        std::ofstream(dir.path / "steps.json") << "{\"steps\": [" << c.steps << "]}";
        auto file = (dir.path / "run.rep").string();
        std::string out;
        ASSERT_EQ(runCommand(nanaday() + " --headless --save-dir " + rec.string() + " --script " +
                                 (dir.path / "steps.json").string() + " --record " + file + " --digest",
                             out),
                  0)
            << out;
        ASSERT_NE(out.find("all held"), std::string::npos) << out;
        std::string recorded = digestIn(out);
        ASSERT_EQ(runCommand(nanaday() + " --headless --replay " + file + " --save-dir " + rep.string() +
                                 " --digest",
                             out),
                  0)
            << out;
        EXPECT_EQ(digestIn(out), recorded);
        EXPECT_NE(out.find("; ended in the recorded state"), std::string::npos) << out;
        EXPECT_EQ(readText(rep / "settings.json"), readText(rec / "settings.json"));
    }
}

// The player's volumes (options.json beside the progress) are the front end's, not the game's, but
// the mix follows them: the recording carries them, so the replay's mix is the recording's.
TEST(Replay, ThePlayersVolumesReachTheReplaysMix) {
    TempDir dir;
    std::ofstream(dir.path / "menu.json") << R"({"steps": [{"until": {"scene": "Main Menu"}, "timeout": 8},
        {"wait": 2}]})";
    auto run = [&](const std::string& name, const char* options, const std::string& extra) {
        auto save = dir.path / name;
        std::filesystem::create_directories(save);
        if (options)
            std::ofstream(save / "options.json")
                << R"({"format": "nanaday-options", "version": 1, "values": )" << options << "}";
        std::string out;
        EXPECT_EQ(runCommand(nanaday() + " --headless --save-dir " + save.string() + " --audio-out " +
                                 (save / "mix.wav").string() + " " + extra,
                             out),
                  0)
            << out;
        return readText(save / "mix.wav");
    };
    std::string script = "--script " + (dir.path / "menu.json").string();
    std::string quiet = run("quiet", R"({"masterVolume": 60, "musicVolume": 30})",
                            script + " --record " + (dir.path / "quiet.rep").string());
    std::string loud = run("loud", nullptr, script);
    ASSERT_GT(quiet.size(), 1000u);
    EXPECT_NE(quiet, loud) << "the volumes change the mix";
    EXPECT_TRUE(run("replayed", nullptr, "--replay " + (dir.path / "quiet.rep").string()) == quiet)
        << "the replay mixes at the recorded volumes";
}

TEST(Replay, AFileThatCannotBePlayedWholeIsRefusedAndNothingPlays) {
    TempDir dir;
    std::string out;
    auto good = dir.path / "good.rep";
    ASSERT_EQ(runCommand(nanaday() + " --headless --frames 30 --save-dir " + dir.path.string() +
                             " --record " + good.string(),
                         out),
              0)
        << out;
    std::string bytes = readText(good);
    auto write = [&](const char* name, const std::string& content) {
        std::ofstream(dir.path / name, std::ios::binary) << content;
        return (dir.path / name).string();
    };
    std::string flipped = bytes;
    flipped[bytes.size() / 2] ^= 0x40;
    rewrite(
        good, dir.path / "old.rep", [](app::ReplayEvent&) { return true; },
        [](app::ReplayHeader& h) { h.version = "0.0.9"; });
    // The same scenes but for one changed file.
    auto scenes = dir.path / "scenes";
    std::filesystem::copy(std::string(NANADAY_SOURCE_DIR) + "/scenes", scenes,
                          std::filesystem::copy_options::recursive);
    std::ofstream(scenes / "Splash.json", std::ios::app) << "\n";

    const std::tuple<std::string, std::string, std::string> cases[] = {
        {write("cut.rep", bytes.substr(0, bytes.size() - 9)), "", "cut.rep: cut off after frame "},
        {write("flipped.rep", flipped), "", "flipped.rep: damaged"},
        {write("script.json", "{\"steps\": []}"), "", "script.json: not a replay of this game"},
        {(dir.path / "old.rep").string(), "",
         "old.rep: it was recorded by nanaday 0.0.9, and this is nanaday " NANADAY_VERSION},
        {good.string(), " --scenes-dir " + scenes.string(),
         "good.rep: it was recorded with other scenes than those in"},
        {(dir.path / "none.rep").string(), "", "none.rep: "},
    };
    for (auto& [file, extra, message] : cases) {
        EXPECT_EQ(runCommand(nanaday() + " --headless --replay " + file + extra, out), 2) << out;
        EXPECT_NE(out.find("Cannot replay "), std::string::npos) << out;
        EXPECT_NE(out.find(message), std::string::npos) << out;
        EXPECT_EQ(out.find("Ads test network"), std::string::npos) << "nothing of the game ran:\n" << out;
    }
}

TEST(Replay, AWindowSessionWithRealKeysAndClicksReplaysHeadlessToTheSameDigest) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run and xdotool are needed";
    TempDir dir;
    std::ofstream(dir.path / "settings.json")
        << R"({"format": "nanaday-settings", "version": 1, "values": {"CurentLevel": 1}})";
    engine::Vec2 pause = pauseButtonAt();
    // Walk forward and to the right with the keys, then click the pause button; the window records
    // until it is told to stop.
    std::ofstream(dir.path / "session.sh")
        << "#!/bin/sh\n"
        << "\"$1\" --scene GamePlay --antialiasing off --save-dir \"$2\" --record \"$2/window.rep\" "
           "--digest > "
           "\"$2/window.out\" 2>&1 &\n"
        << "game=$!\n"
        << "xdotool search --sync --name \"Nana's Day\" > /dev/null\n"
        // The window is up before its world has loaded (slow in a sanitizer build): input waits.
        << "n=0; until grep -q 'Window: the game runs' \"$2/window.out\" || [ $n -ge 1200 ]; do "
           "sleep 0.1; n=$((n+1)); done\n"
        << "sleep 1\n"
        // Real key and button events (XTEST) go where the pointer is: the window fills the screen.
        << "xdotool mousemove 640 300; sleep 0.2\n"
        << "xdotool keydown w; sleep 3; xdotool keyup w\n"
        << "xdotool keydown d; sleep 1; xdotool keyup d\n"
        << "xdotool mousemove " << int(pause.x) << " " << int(pause.y) << "; sleep 0.3\n"
        << "xdotool click 1; sleep 0.5\n"
        << "kill -TERM $game; wait $game; echo $? > \"$2/status\"\n";
    std::string out;
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 240 xvfb-run -a -s '-screen 0 1280x720x24' sh " +
                      (dir.path / "session.sh").string() + " " + nanaday() + " " + dir.path.string();
    ASSERT_EQ(runCommand(cmd, out), 0) << out;
    std::string window = readText(dir.path / "window.out");
    EXPECT_EQ(readText(dir.path / "status"), "143\n") << "stopped by the signal, its recording finished\n"
                                                      << window;
    std::string recorded = digestIn(window);
    ASSERT_FALSE(recorded.empty()) << window;

    ASSERT_EQ(runCommand(nanaday() + " --headless --replay " + (dir.path / "window.rep").string() +
                             " --digest --world-state " + (dir.path / "state.txt").string(),
                         out),
              0)
        << out << "\nthe window's run:\n"
        << window;
    EXPECT_EQ(digestIn(out), recorded);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex("window.rep: ([0-9]+) frames, ([0-9]+) inputs?, 1 press[,;]")))
        << out;
    long frames = std::stol(m[1]);
    // A software renderer under the virtual display draws some 15 frames a second, fewer on a
    // loaded machine: only enough frames for the walk are asked for.
    EXPECT_GE(frames, 10) << out;
    EXPECT_GE(std::stol(m[2]), 5) << "the keys down and up, the pointer\n" << out;
    EXPECT_NE(out.find("; ended in the recorded state"), std::string::npos) << out;
    std::string state = readText(dir.path / "state.txt");
    EXPECT_NE(state.find("\ntime scale 0\n"), std::string::npos) << "the pause button was pressed";

    // Nana stood elsewhere after as many frames without the keys.
    TempDir still;
    std::ofstream(still.path / "settings.json")
        << R"({"format": "nanaday-settings", "version": 1, "values": {"CurentLevel": 1}})";
    ASSERT_EQ(runCommand(nanaday() + " --headless --scene GamePlay --frames " + std::to_string(frames) +
                             " --save-dir " + still.path.string() + " --world-state " +
                             (still.path / "state.txt").string(),
                         out),
              0)
        << out;
    auto player = [](const std::string& s) {
        std::smatch p;
        return std::regex_search(s, p, std::regex("\nPlayer tag \"Player\" at (\\[[^\\]]*\\])"))
                   ? p[1].str()
                   : std::string();
    };
    ASSERT_FALSE(player(state).empty()) << state.substr(0, 2000);
    EXPECT_NE(player(state), player(readText(still.path / "state.txt"))) << "she walked";
}
