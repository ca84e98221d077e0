/*
 * Checks how command options become a running world: the host takes its save folder and network
 * state from them, and startWorld picks the scenes folder and the starting scene. The tests share
 * a helper that fills the options with a temporary save folder, so saved values can pass from one
 * world to the next without touching real ones. When no world can be started, the result is empty
 * and the caller has to test for it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/GameWorld.h"
#include "platform/Log.h"
#include "support/TempDir.h"

namespace {
// The network is "mobile", which a started world reports as ViaCarrierDataNetwork. The TempDir has
// to outlive the options, which hold just its path.
app::Options optionsIn(const testing_support::TempDir& save,
                       std::string scenesDir = NANADAY_SOURCE_DIR "/scenes") {
    app::Options o;
    o.saveDir = save.path.string();
    o.scenesDir = std::move(scenesDir);
    o.network = "mobile";
    return o;
}
}  // namespace

TEST(GameWorld, BothHostsTakeTheSaveFolderAndTheNetworkFromTheOptions) {
    testing_support::TempDir save;
    app::Options o = optionsIn(save);
    o.network = "none";
    EXPECT_EQ(app::headlessHost(o)->saveDirectory(), save.path);
    EXPECT_EQ(app::headlessHost(o)->reachability(), engine::NetworkReachability::NotReachable);
    EXPECT_EQ(app::desktopHost(o)->saveDirectory(), save.path);
    EXPECT_EQ(app::desktopHost(o)->reachability(), engine::NetworkReachability::NotReachable);
    o.network = "wifi";
    EXPECT_EQ(app::desktopHost(o)->reachability(), engine::NetworkReachability::ViaLocalAreaNetwork);
}

TEST(GameWorld, StartsInTheFirstSceneOfTheBuildListOrTheNamedOne) {
    testing_support::TempDir save;
    app::Options o = optionsIn(save);
    {
        // This world ends with its block, before the second one opens the same folder. The flushed
        // Cash of 7 is then read back through the other kind of host.
        auto world = app::startWorld(o, "/nowhere/nanaday", app::headlessHost(o), true);
        ASSERT_TRUE(world);
        EXPECT_EQ(world->activeSceneName(), "Splash");
        EXPECT_EQ(world->host().reachability(), engine::NetworkReachability::ViaCarrierDataNetwork);
        world->settings().setInt("Cash", 7);
        world->settings().flush();
    }
    EXPECT_TRUE(std::filesystem::exists(save.path / "settings.json"));
    o.scene = "Main Menu";
    auto world = app::startWorld(o, "/nowhere/nanaday", app::desktopHost(o), false);
    ASSERT_TRUE(world);
    EXPECT_EQ(world->activeSceneName(), "Main Menu");
    EXPECT_EQ(world->settings().getInt("Cash"), 7);
}

TEST(GameWorld, NoWorldWithoutScenesOrWithAnUnknownScene) {
    testing_support::TempDir save, empty;
    engine::LogCapture log;
    app::Options o = optionsIn(save, empty.path.string());
    EXPECT_FALSE(app::startWorld(o, "/nowhere/nanaday", app::headlessHost(o), true));
    EXPECT_TRUE(log.contains(engine::LogLevel::Error, "No scenes found in " + empty.path.string()));
    // Back to the real scenes folder, so the unknown scene name is the one thing left that can
    // fail.
    o = optionsIn(save);
    o.scene = "Attic";
    EXPECT_FALSE(app::startWorld(o, "/nowhere/nanaday", app::headlessHost(o), true));
}
