/*
 * Tests loading, showing, reloading and the app-open gate directly on the service, without a
 * facade, so no load starts unless a test causes it. A show call, successful or not, schedules a
 * reload one second of game time later, and a load takes the host's latency on top. Many checks
 * therefore step the clock to just before and just after such a moment. The gate, CanShowAppOpen,
 * closes when an ad opens and reopens three seconds after it closes or fails to show.
 */
#include "ads/AdsFixture.h"

using namespace ads_test;

namespace {

struct FullScreen : AdsWorld {
    AdmobScript* svc = nullptr;
    void SetUp() override {
        AdsWorld::SetUp();
        svc = &addService();
        world->runFrames(1);
    }
    // Fills the three slots the tests use, leaving out the app-open ad. The 0.6 s cover the
    // fixture's latency of 0.5 s, so a test with a longer latency cannot rely on it.
    void loadAll() {
        svc->LoadInterstitialAd();
        svc->LoadRewardedAd();
        svc->LoadRewardedInterstitialAd();
        world->runFor(0.6);
    }
};

}  // namespace

TEST_F(FullScreen, LoadsLogAndFillTheirSlots) {
    LogCapture log;
    loadAll();
    ASSERT_TRUE(svc->interstitialAd);
    ASSERT_TRUE(AdmobScript::rewardedAd);
    ASSERT_TRUE(svc->loadedRewardedInterstitialAd());
    EXPECT_EQ(loadOrder(), (std::vector<AdFormat>{AdFormat::Interstitial, AdFormat::Rewarded,
                                                  AdFormat::RewardedInterstitial}));
    for (auto& l : net().loadRequests()) EXPECT_TRUE(l.keywords.empty()) << "plain requests";
    EXPECT_EQ(net().loadRequests()[0].unitId, AdIds::InterstitialId);
    EXPECT_EQ(net().loadRequests()[1].unitId, AdIds::RewardedId);
    EXPECT_EQ(net().loadRequests()[2].unitId, AdIds::InterstitialRewardedId);
    // The exact list also proves what is silent: the rewarded ad logs neither its request nor its
    // arrival, and the rewarded interstitial only its request.
    EXPECT_EQ(log.texts(LogLevel::Info),
              (std::vector<std::string>{
                  "Loading the interstitial ad.", "Loading the rewarded interstitial ad.",
                  "Interstitial ad loaded with response : " + svc->interstitialAd->responseInfo()}));
}

TEST_F(FullScreen, FailedLoadsLogAtErrorLevelExceptTheSilentRewarded) {
    // SetUp has already made a world whose loads fill. The fill rate is configured while a world
    // is made, so this one replaces it, and svc must be reassigned because the old service went
    // with the old world.
    resetAdsState();
    makeWorld([](HeadlessHost& h) { h.ads.fillRate = 0; });
    svc = &addService();
    world->runFrames(1);
    LogCapture log;
    loadAll();
    EXPECT_FALSE(svc->interstitialAd);
    EXPECT_FALSE(AdmobScript::rewardedAd);
    EXPECT_FALSE(svc->loadedRewardedInterstitialAd());
    EXPECT_EQ(log.texts(LogLevel::Error),
              (std::vector<std::string>{
                  "interstitial failed : No fill. (code 3)",
                  "rewarded interstitial ad failed to load an ad with error : No fill. (code 3)"}));
}

TEST_F(FullScreen, ShowBeforeAnyLoadFailsLoudlyAndStartsASecondLoadWhileTheFirstIsInFlight) {
    // Sets up two overlapping loads: the first is due at 3 s, and the failed show requests another
    // at 1 s, due at 4 s.
    host->ads.latencySeconds = 3;
    svc->LoadInterstitialAd();
    LogCapture log;
    EXPECT_FALSE(svc->ShowInterstitialAd());
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"Interstitial ad is not ready yet."});
    world->runFor(0.95);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), 1u);
    world->runFor(0.1);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), 2u);
    EXPECT_EQ(net().loadsInFlight(), 2);

    // Neither load is cancelled: each fills the slot as it completes, and the first ad, overwritten
    // by the second, is not destroyed.
    world->runFor(2.0);
    // About 3.05 s have passed, so only the first load has completed. One second later the second
    // has too.
    auto first = svc->interstitialAd;
    ASSERT_TRUE(first);
    world->runFor(1.0);
    ASSERT_TRUE(svc->interstitialAd);
    EXPECT_NE(svc->interstitialAd, first);
    EXPECT_FALSE(first->isDestroyed());
    EXPECT_TRUE(first->canShowAd());
}

TEST_F(FullScreen, TwoShowsWithinASecondShowOnceAndReloadTwice) {
    loadAll();
    auto shownAd = svc->interstitialAd;
    LogCapture log;
    EXPECT_TRUE(svc->ShowInterstitialAd());
    EXPECT_TRUE(log.contains(LogLevel::Info, "Showing interstitial ad."));
    // This failed call still schedules its own reload, which is why two new loads are counted
    // below.
    EXPECT_FALSE(svc->ShowInterstitialAd()) << "the ad was already shown";
    EXPECT_EQ(log.texts(LogLevel::Error), std::vector<std::string>{"Interstitial ad is not ready yet."});
    EXPECT_EQ(net().openAds().size(), 1u);

    size_t before = loadsOf(AdFormat::Interstitial);
    world->runFor(1.05);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), before + 2);
    EXPECT_TRUE(shownAd->isDestroyed()) << "the reload released the ad on screen";
    // Destroying the ad object does not take the ad off the screen; it stays open until the
    // network closes it.
    EXPECT_TRUE(shownAd->isOpen());
}

TEST_F(FullScreen, TheSecondReloadDestroysTheAdTheFirstReloadBrought) {
    loadAll();
    // Loads from here on take 0.1 s, so each reload completes before the next one starts.
    host->ads.latencySeconds = 0.1;
    svc->ShowInterstitialAd();
    world->runFor(0.5);
    svc->ShowInterstitialAd();  // reloads at 1.0 s and 1.5 s
    world->runFor(0.7);         // the first reload has completed
    auto firstReload = svc->interstitialAd;
    ASSERT_TRUE(firstReload);
    // This reaches 1.7 s. The second reload began at 1.5 s, destroyed the ad that arrived at about
    // 1.1 s, and was filled at about 1.6 s.
    world->runFor(0.5);
    EXPECT_TRUE(firstReload->isDestroyed());
    ASSERT_TRUE(svc->interstitialAd);
    EXPECT_NE(svc->interstitialAd, firstReload);
}

TEST_F(FullScreen, RewardedFallsBackToTheRewardedInterstitialAndReloadsBoth) {
    loadAll();
    // Emptying the slot by hand forces the fallback while the rewarded interstitial is still
    // loaded.
    AdmobScript::rewardedAd.reset();
    EXPECT_TRUE(svc->ShowRewardedAd());
    ASSERT_EQ(net().openAds().size(), 1u);
    EXPECT_EQ(net().openAds()[0]->format(), AdFormat::RewardedInterstitial);
    size_t rw = loadsOf(AdFormat::Rewarded), ri = loadsOf(AdFormat::RewardedInterstitial);
    world->runFor(1.05);
    EXPECT_EQ(loadsOf(AdFormat::Rewarded), rw + 1);
    EXPECT_EQ(loadsOf(AdFormat::RewardedInterstitial), ri + 1);
}

TEST_F(FullScreen, NothingRewardedLoadedReturnsFalseQuietlyAndStillReloadsBoth) {
    LogCapture log;
    EXPECT_FALSE(svc->ShowRewardedAd());
    EXPECT_FALSE(svc->ShowRewardedInterstitialAd());
    EXPECT_TRUE(log.lines().empty());
    world->runFor(1.05);
    EXPECT_EQ(loadsOf(AdFormat::Rewarded), 1u);
    // One of the two comes from ShowRewardedAd, which falls through to the rewarded interstitial,
    // and the other from the direct call.
    EXPECT_EQ(loadsOf(AdFormat::RewardedInterstitial), 2u);
}

TEST_F(FullScreen, ARewardOnlyWritesItsLine) {
    loadAll();
    // Gives the settings some values a reward might change. Comparing the whole map afterwards
    // catches a change to any key, not just these two.
    world->settings().setInt("Cash", 300);
    world->settings().setInt("UnlockedLevel", 4);
    auto before = world->settings().values();
    float timeScale = world->timeScale();
    net().reward = Reward{"Coins", 2.5};
    LogCapture log;
    ASSERT_TRUE(svc->ShowRewardedAd());
    ASSERT_EQ(net().openAds()[0]->format(), AdFormat::Rewarded);
    net().closeAd(true);
    EXPECT_TRUE(log.contains(LogLevel::Info, "Rewarded ad rewarded the user. Type: Coins, amount: 2.5."));
    EXPECT_EQ(world->settings().values(), before);
    EXPECT_EQ(world->timeScale(), timeScale);

    // One second until the reload plus 0.5 s of latency makes 1.5 s, so the slot is filled again
    // for the second show.
    world->runFor(1.7);  // the rewarded reload, filled
    net().reward = Reward{"Reward", 10};
    ASSERT_TRUE(svc->ShowRewardedAd());
    net().closeAd(true);
    EXPECT_TRUE(log.contains(LogLevel::Info, "Rewarded ad rewarded the user. Type: Reward, amount: 10."));
}

TEST_F(FullScreen, ReloadsStandStillWhileTheGameIsPaused) {
    // The reload delay runs on scaled time, so five seconds at scale 0 use up none of it. Once the
    // scale is 1 again the full second is still to go.
    world->setTimeScale(0);
    svc->ShowInterstitialAd();
    world->runFor(5);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), 0u);
    world->setTimeScale(1);
    world->runFor(1.05);
    EXPECT_EQ(loadsOf(AdFormat::Interstitial), 1u);
}

TEST_F(FullScreen, TheGateClosesOnOpenAndReopensThreeSecondsAfterCloseEvenWhenTheAdWasReleased) {
    loadAll();
    svc->ShowInterstitialAd();
    EXPECT_FALSE(svc->CanShowAppOpen);
    world->runFor(2);  // the 1 s reload destroyed the ad on screen
    ASSERT_TRUE(net().closeAd());
    // 2.9 s after the close is still too early and 3.1 s is past the three seconds, counted from
    // the close and not from the show.
    world->runFor(2.9);
    EXPECT_FALSE(svc->CanShowAppOpen);
    world->runFor(0.2);
    EXPECT_TRUE(svc->CanShowAppOpen);
}

TEST_F(FullScreen, AFailedShowReopensTheGateLikeAClose) {
    loadAll();
    // Raw pointers are enough: nothing is shown in this test, so no reload replaces the ads in
    // their slots while the loop runs.
    for (FullScreenAd* ad :
         std::initializer_list<FullScreenAd*>{svc->interstitialAd.get(), AdmobScript::rewardedAd.get(),
                                              svc->loadedRewardedInterstitialAd().get()}) {
        // Closed by hand because no ad opens here, and again in each round because the previous
        // one left the gate open.
        svc->CanShowAppOpen = false;
        ad->failedToShow(AdError{7, "Could not show."});
        world->runFor(2.9);
        EXPECT_FALSE(svc->CanShowAppOpen) << toString(ad->format());
        world->runFor(0.2);
        EXPECT_TRUE(svc->CanShowAppOpen) << toString(ad->format());
    }
}
