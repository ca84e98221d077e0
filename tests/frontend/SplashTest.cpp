/*
 * Follows a splash scene that holds for five seconds once a connection is found and then moves on
 * to the main menu, showing a notice while there is none. Tests set the host's network state and
 * step the world's clock, then look at the notice, the load flag and the active scene. The last
 * test checks the percentage text for loading progress on its own, without a world.
 */
#include "FrontendFixture.h"
#include "frontend/ProgressLoading.h"
#include "frontend/Splash.h"

using namespace frontend_test;

namespace {

struct SplashScreen : FrontendWorld {
    void SetUp() override {
        FrontendWorld::SetUp();
        addMarkerScenes();
        addScene(
            "Splash",
            json::array({inactive("NoInternet"),
                         {{"name", "Splash"},
                          {"components", json::array({{{"type", "Splash"},
                                                       {"fields", {{"internetcheck", "NoInternet"}}}}})}}}));
    }
    bool noticeShown() { return object("NoInternet").activeSelf(); }
};

TEST_F(SplashScreen, WithAConnectionTheMenuFollowsFiveSecondsAfterStartAndTheNoticeNeverShows) {
    host->network = NetworkReachability::ViaCarrierDataNetwork;
    loadNow("Splash");
    world->runFrames(1);
    EXPECT_TRUE(component<game::Splash>("Splash").loadStarted());
    bool everShown = false;
    // The notice is sampled after each frame, so even a short flash would be caught. The wait
    // stops just before the 5 s, and the next 0.2 s carry it past them.
    while (world->time() < 4.9) {
        world->runFrames(1);
        everShown = everShown || noticeShown();
    }
    EXPECT_FALSE(everShown);
    EXPECT_EQ(world->activeSceneName(), "Splash");
    world->runFor(0.2);
    EXPECT_TRUE(inMarkerScene(game::scenes::MainMenu));
}

TEST_F(SplashScreen, WithoutAConnectionItWaitsAndADropDuringTheHoldDoesNotStopIt) {
    host->network = NetworkReachability::NotReachable;
    loadNow("Splash");
    world->runFor(3.0);
    EXPECT_TRUE(noticeShown());
    EXPECT_FALSE(component<game::Splash>("Splash").loadStarted());
    EXPECT_EQ(world->activeSceneName(), "Splash");

    host->network = NetworkReachability::ViaLocalAreaNetwork;
    world->runFrames(1);
    // The five seconds count from here and not from the scene's start, so the 3 s spent waiting
    // offline shorten nothing.
    double connectedAt = world->time();
    EXPECT_FALSE(noticeShown());
    host->network = NetworkReachability::NotReachable;  // lost again during the hold
    while (world->time() < connectedAt + 4.9) world->runFrames(1);
    EXPECT_EQ(world->activeSceneName(), "Splash");
    EXPECT_FALSE(noticeShown());
    world->runFor(0.2);
    EXPECT_TRUE(inMarkerScene(game::scenes::MainMenu));
}

TEST_F(SplashScreen, RestartReloadsTheSplashByItsBuildPosition) {
    // Restart() loads by position in the build list, so the scene needs an entry there besides
    // being registered by name.
    world->assets().buildList().add("Splash", "Splash.json");
    host->network = NetworkReachability::NotReachable;
    loadNow("Splash");
    world->runFrames(2);
    // Old and new splash share scene name and path. The reference turning false is what proves
    // that the first one was destroyed and replaced.
    Ref<game::Splash> first(&component<game::Splash>("Splash"));
    first->Restart();
    world->runFrames(2);  // the swap ends the first frame; the new splash starts in the next
    EXPECT_FALSE(first);
    EXPECT_EQ(world->activeSceneName(), "Splash");
    EXPECT_TRUE(noticeShown());
}

TEST(ProgressReadout, IsAWholePercentOfTheLoadingProperThatEndsAtNinetyPercent) {
    struct Case {
        float progress;
        const char* shown;
    };
    // The progress is divided by 0.9, rounded and kept within 0 to 100. So 0.3 gives 33.3 and
    // shows 33%, 0.6 gives 66.7 and shows 67%, 1.0 is cut to 100% and -0.1 is raised to 0%.
    for (Case c : {Case{0.0f, "0%"}, Case{0.45f, "50%"}, Case{0.9f, "100%"}, Case{1.0f, "100%"},
                   Case{0.3f, "33%"}, Case{0.6f, "67%"}, Case{-0.1f, "0%"}})
        EXPECT_EQ(game::loadingReadout(c.progress), c.shown) << c.progress;
}

}  // namespace
