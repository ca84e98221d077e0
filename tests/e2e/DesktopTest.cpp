// The desktop front end in a real window under a virtual X server: it draws the scene and the UI
// model, and exits after --frames with a screenshot.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/Run.h"
#include "support/TempDir.h"

namespace {
using testing_support::runCommand;
}  // namespace

TEST(Desktop, DrawsTheSceneAndTheInterfaceInAWindow) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    std::string shot = (dir.path / "shot.png").string();
    // The system's GL and D-Bus libraries keep allocations to the end of the process; leak checks of
    // our own code run in every other test.
    std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 120 xvfb-run -a -s '-screen 0 1280x720x24' " +
                      std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday --scenes-dir " +
                      NANADAY_SOURCE_DIR + "/tests/e2e/data/desktop --frames 5 --screenshot " + shot +
                      " --save-dir " + dir.path.string();
    std::string out;
    ASSERT_EQ(runCommand(cmd, out), 0) << out;
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(shot.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << "no picture at " << shot << "\n" << out;
    auto at = [&](int x, int y) {
        const unsigned char* p = px + (size_t(y) * size_t(w) + size_t(x)) * 3;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);
    auto sky = at(20, 200);
    EXPECT_GT(sky[2], sky[0]) << "blue sky above the horizon";
    auto ground = at(640, 550);
    EXPECT_GT(ground[1], ground[0]) << "the green ground plane";
    EXPECT_GT(ground[1], ground[2]);
    auto box = at(480, 400);
    EXPECT_GT(box[0], box[1] + 40) << "the red box";
    auto button = at(600, 660);
    EXPECT_GT(button[1], button[0]) << "the green play button of the UI model";
    stbi_image_free(px);
}
