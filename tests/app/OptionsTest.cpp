#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "app/Options.h"
#include "app/Runner.h"
#include "support/Run.h"
#include "support/TempDir.h"

using app::parseOptions;

TEST(Options, ParsesEveryOption) {
    auto r = parseOptions({"--headless", "--scene", "Main Menu", "--frames", "120", "--save-dir", "/tmp/x", "--log", "l.txt"});
    ASSERT_TRUE(r.error.empty());
    EXPECT_TRUE(r.options.headless);
    EXPECT_EQ(r.options.scene, "Main Menu");
    EXPECT_EQ(r.options.frames, 120);
    EXPECT_EQ(r.options.saveDir, "/tmp/x");
    EXPECT_EQ(r.options.logFile, "l.txt");
    EXPECT_EQ(r.options.network, "auto");
    EXPECT_EQ(parseOptions({"--network", "none"}).options.network, "none");
    EXPECT_EQ(app::networkFromOption("mobile"), engine::NetworkReachability::ViaCarrierDataNetwork);
    EXPECT_EQ(app::networkFromOption("none"), engine::NetworkReachability::NotReachable);
}

TEST(Options, BadInputIsAUsageError) {
    for (auto args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "ten"}, {"--frames", "-3"}, {"--frames", "5x"}, {"--scene"}, {"--save-dir", ""}, {"--network", "cable"}}) {
        EXPECT_FALSE(parseOptions(args).error.empty()) << args[0];
    }
}

namespace {
int run(const std::string& args, std::string* out = nullptr) {
    std::string text;
    int status = testing_support::runCommand(std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday " + args, text);
    if (out) *out = text;
    return status;
}
}  // namespace

TEST(Program, ExitStatusAndMessages) {
    testing_support::TempDir dir;
    std::string out;
    EXPECT_EQ(run("--unknown", &out), 2);
    EXPECT_NE(out.find("Usage: nanaday"), std::string::npos);
    EXPECT_EQ(run("--frames nope", &out), 2);
    EXPECT_EQ(run("--version", &out), 0);
    EXPECT_NE(out.find("nanaday "), std::string::npos);
    EXPECT_EQ(run("--headless --frames 5 --save-dir " + dir.path.string() + " --log " + (dir.path / "log.txt").string(), &out), 0);
    EXPECT_NE(out.find("Ran 5 frames"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path / "log.txt"));
    EXPECT_EQ(run("--headless --script " + (dir.path / "none.json").string() + " --save-dir " + dir.path.string(), &out), 2);
    EXPECT_NE(out.find("none.json: cannot be read"), std::string::npos);
    {
        std::ofstream(dir.path / "ok.json") << R"({"steps": [{"wait": 1}, {"expect": {"scene": "Splash"}}]})";
        std::ofstream(dir.path / "bad.json") << R"({"steps": [{"expect": {"scene": "GamePlay"}}]})";
    }
    EXPECT_EQ(run("--headless --script " + (dir.path / "ok.json").string() + " --save-dir " + dir.path.string(), &out), 0);
    EXPECT_NE(out.find("2 steps, all held"), std::string::npos);
    EXPECT_EQ(run("--headless --script " + (dir.path / "bad.json").string() + " --save-dir " + dir.path.string(), &out), 1);
    EXPECT_NE(out.find("steps[0]: the scene is \"Splash\""), std::string::npos);
    EXPECT_EQ(run("--headless --frames 1 --scene Nowhere --save-dir " + dir.path.string(), &out), 1);
    EXPECT_NE(out.find("Cannot load scene \"Nowhere\""), std::string::npos);
    // Progress made before an interrupt is written on the way out.
    {
        std::ofstream(dir.path / "menu.json") << R"({"steps": [{"press": "UI/FreeCash"}, {"wait": 1}]})";
    }
    // The interrupt comes once the log says the steps are done (at most a minute later).
    std::string log = (dir.path / "menu.log").string();
    EXPECT_EQ(run("--headless --scene \"Main Menu\" --frames 100000000 --script " + (dir.path / "menu.json").string() +
                      " --save-dir " + dir.path.string() + " --log " + log + " 2>/dev/null & pid=$!; i=0; while [ $i -lt 1200 ]" +
                      " && ! grep -q 'steps done' " + log + " 2>/dev/null; do sleep 0.05; i=$((i+1)); done;" +
                      " kill -INT $pid; wait $pid",
                  &out),
              0);
    std::ifstream logged(log);
    std::string logText((std::istreambuf_iterator<char>(logged)), {});
    EXPECT_NE(logText.find("menu.json: steps done; running 100000000 more frames"), std::string::npos) << logText;
    std::ifstream saved(dir.path / "settings.json");
    std::string text((std::istreambuf_iterator<char>(saved)), {});
    EXPECT_NE(text.find("\"Cash\": 300"), std::string::npos) << text;
}
