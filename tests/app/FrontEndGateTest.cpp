// The front ends' gate: no game time while a full-screen ad is open or the app is minimised, and
// background and foreground reported as a phone reports them.
#include "app/FrontEndGate.h"

#include <gtest/gtest.h>

#include "ads/AdsFixture.h"

using namespace ads_test;
using app::FrontEndGate;

namespace {

struct Gate : AdsWorld {
    std::vector<AppState> reports;
    int sub = -1;
    AdmobScript* svc = nullptr;
    Ads* facade = nullptr;

    void SetUp() override {
        AdsWorld::SetUp();
        std::tie(svc, facade) = startAds();  // the rate-us dialog is due 2.5 s after the start
        sub = AppStateNotifier::subscribe([this](AppState s) { reports.push_back(s); });
    }
    void TearDown() override {
        AppStateNotifier::unsubscribe(sub);
        AdsWorld::TearDown();
    }
    void frames(FrontEndGate& gate, int n) {
        for (int i = 0; i < n; ++i) gate.frame(1.0f / 60.0f);
    }
};

}  // namespace

TEST_F(Gate, AnOpenInterstitialStopsGameTimeUntilItClosesAndIsReportedAsBackgroundAndForeground) {
    FrontEndGate gate(*world);
    frames(gate, 6);
    ASSERT_TRUE(svc->ShowInterstitialAd());
    EXPECT_TRUE(reports.empty()) << "reported at the front end's next frame";
    double time = world->time(), unscaled = world->unscaledTime();
    uint64_t count = world->frameCount();
    size_t pending = world->pendingInvokeCount();

    frames(gate, 600);  // ten seconds with the ad on screen
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background}));
    EXPECT_EQ(world->frameCount(), count);
    EXPECT_EQ(world->time(), time);
    EXPECT_EQ(world->unscaledTime(), unscaled);
    EXPECT_EQ(world->pendingInvokeCount(), pending) << "the reload and the rate-us dialog wait";
    EXPECT_TRUE(popups().openPopups().empty());
    EXPECT_EQ(gate.heldFrames(), 600u);

    ASSERT_TRUE(net().closeAd());
    frames(gate, 1);
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
    EXPECT_EQ(world->frameCount(), count + 1);
    EXPECT_FALSE(svc->CanShowAppOpen) << "the foreground came within three seconds of the close";
    EXPECT_TRUE(net().openAds().empty()) << "so no app-open ad";

    // Everything resumes where it stood: the dialog 2.5 s of game time after the start (0.72 s
    // have passed), the app-open gate 3 s after the close.
    world->runFor(1.6);
    EXPECT_TRUE(popups().openPopups().empty());
    world->runFor(0.3);
    EXPECT_EQ(popups().openPopups().size(), 1u);
    world->runFor(3.0);
    EXPECT_TRUE(svc->CanShowAppOpen);
}

TEST_F(Gate, MinimisingHoldsTheGameAndTheReturnShowsAnAppOpenAdWhichHoldsItAgain) {
    FrontEndGate gate(*world);
    frames(gate, 2);
    uint64_t count = world->frameCount();
    gate.setMinimised(true);
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background})) << "at once";
    frames(gate, 120);
    EXPECT_EQ(world->frameCount(), count);

    gate.setMinimised(false);
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
    frames(gate, 1);  // the ad service's foreground work runs in this frame and shows the ad
    ASSERT_EQ(net().openAds().size(), 1u);
    EXPECT_EQ(net().openAds()[0]->format(), AdFormat::AppOpen);
    frames(gate, 60);
    EXPECT_EQ(world->frameCount(), count + 1);
    EXPECT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports.back(), AppState::Background);

    net().closeAd();
    frames(gate, 2);
    EXPECT_EQ(reports.back(), AppState::Foreground);
    EXPECT_TRUE(net().openAds().empty()) << "the gate stays closed after an app-open ad";
    EXPECT_EQ(world->frameCount(), count + 3);
}

TEST_F(Gate, AMinimisedWindowWithAnAdOpenReportsOnceAndRunsOnlyWhenBothAreGone) {
    FrontEndGate gate(*world);
    svc->ShowInterstitialAd();
    gate.setMinimised(true);
    frames(gate, 10);
    net().closeAd();
    uint64_t count = world->frameCount();
    frames(gate, 10);
    EXPECT_EQ(world->frameCount(), count) << "still minimised";
    gate.setMinimised(false);
    frames(gate, 1);
    EXPECT_EQ(world->frameCount(), count + 1);
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
}

TEST_F(Gate, WithNothingInTheWayFramesRunAsWithoutTheGate) {
    FrontEndGate gate(*world);
    double before = world->time();
    frames(gate, 90);
    EXPECT_NEAR(world->time() - before, 1.5, 1e-4);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(gate.heldFrames(), 0u);
}
