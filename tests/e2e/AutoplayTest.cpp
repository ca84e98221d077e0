// Whole-level runs of the real mission scene: the headless runner plays a level from a stored
// "CurentLevel" with the inputs a player would give (tests/e2e/scripts/levelNN.json) and checks
// the outcome.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/Run.h"
#include "support/TempDir.h"

namespace {

using testing_support::runCommand;

class Autoplay : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(Autoplay, PlaysTheLevelToItsEnd) {
    int level = GetParam();
    testing_support::TempDir dir;
    std::ofstream(dir.path / "settings.json")
        << R"({"format": "nanaday-settings", "version": 1, "values": {"CurentLevel": )" << level << "}}";
    char name[32];
    std::snprintf(name, sizeof name, "level%02d.json", level);
    std::string cmd = std::string(NANADAY_TEST_BINARY_DIR) +
                      "/app/nanaday --headless --scene GamePlay --save-dir " + dir.path.string() +
                      " --script " + NANADAY_SOURCE_DIR + "/tests/e2e/scripts/" + name;
    std::string out;
    EXPECT_EQ(runCommand(cmd, out), 0) << out;
    EXPECT_NE(out.find("all held"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Levels, Autoplay, ::testing::Range(0, 15));

// The acceptance run: from the splash through the menu, character and level selection, then all
// fifteen levels, each won and followed by Next, on a fresh store.
TEST(AutoplayDay, FromTheSplashToTheLastLevel) {
    testing_support::TempDir dir;
    std::string cmd = std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday --headless --save-dir " +
                      dir.path.string() + " --script " + NANADAY_SOURCE_DIR +
                      "/tests/e2e/scripts/whole_day.json";
    std::string out;
    EXPECT_EQ(runCommand(cmd, out), 0) << out;
    EXPECT_NE(out.find("all held"), std::string::npos) << out;
}
