/*
 * Tests the ad service against a simulated SDK and network: its ids, its startup and single
 * instance, and its banner slots. The two fixture aliases name one class, AdsWorld, and only split
 * the tests into suites. Tests usually add the service, run frames or simulated time so that start
 * and loads can happen, then read the state of the service and the network side.
 */
#include <set>

#include "ads/AdsFixture.h"

using namespace ads_test;

namespace {

using AdmobStartup = AdsWorld;
using AdmobBanners = AdsWorld;

// Loaded under two scene names below, so that the second load brings in a duplicate of a service
// that has survived the first.
const char* kServiceScene = R"({"objects":[{"name":"AdService","components":[{"type":"AdmobScript"}]}]})";

}  // namespace

TEST(AdIdsConfig, SixDistinctWellFormedUnitsOfOnePublisherAndTheDeliveredLinks) {
    const std::vector<std::string> units = {
        AdIds::BannerId,   AdIds::NativeBannerId,         AdIds::InterstitialId,
        AdIds::RewardedId, AdIds::InterstitialRewardedId, AdIds::AppOpenId};
    // Sets drop repeats, so their sizes do the checking: six units must stay six, while the parts
    // before the slash must collapse to one.
    std::set<std::string> distinct(units.begin(), units.end()), publishers;
    for (const auto& u : units) {
        EXPECT_TRUE(AdsSdk::isWellFormedUnitId(u)) << u;
        publishers.insert(u.substr(0, u.find('/')));
    }
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_EQ(publishers.size(), 1u);
    EXPECT_EQ(AdIds::MoreGamesURL, "");
    EXPECT_EQ(AdIds::propertyID, "");
    // rfind with position 0 can only match at the start, which makes this a prefix test.
    EXPECT_EQ(AdIds::PrivacyURL.rfind("https://", 0), 0u);
}

TEST_F(AdmobStartup, RegistersSurvivesAndConfiguresTheSdkWithoutLoadingAnything) {
    AdmobScript& s = addService();
    EXPECT_EQ(AdmobScript::instance.get(), &s);
    EXPECT_TRUE(s.sceneObject().survivesLoads());
    EXPECT_EQ(AppStateNotifier::subscriberCount(), 1u) << "subscribed when enabled";
    EXPECT_EQ(AdsSdk::initializeCount(), 0) << "initialisation waits for start";
    EXPECT_EQ(s.interstitialUnitId(), AdIds::InterstitialId);
    EXPECT_TRUE(s.CanShowAppOpen);

    world->runFrames(3);
    // Initialisation adds 2 to the count for one service, not 1; the duplicate test below relies
    // on the same figure.
    EXPECT_EQ(AdsSdk::initializeCount(), 2);
    EXPECT_TRUE(AdsSdk::iosAppPauseOnBackground());
    RequestConfiguration c = AdsSdk::requestConfiguration();
    EXPECT_EQ(c.testDeviceIds, std::vector<std::string>{"SIMULATOR"});
    EXPECT_EQ(c.tagForChildDirectedTreatment, ChildDirectedTag::Unspecified);
    EXPECT_TRUE(net().loadRequests().empty()) << "the facade asks for the first loads, not the service";
    EXPECT_EQ(MainThreadExecutor::pendingCount(), 0u) << "the init handler's empty action was drained";

    // Switching off and on again must leave one subscription, so the two handlers have to balance.
    s.setEnabled(false);
    s.setEnabled(true);
    EXPECT_EQ(AppStateNotifier::subscriberCount(), 1u);
}

TEST_F(AdmobStartup, ASecondServiceInALaterSceneGoesBeforeItStarts) {
    world->assets().addScene("First", kServiceScene);
    world->assets().addScene("Second", kServiceScene);
    ASSERT_TRUE(world->loadSceneNow("First"));
    world->runFrames(2);
    AdmobScript* first = AdmobScript::instance.get();
    ASSERT_NE(first, nullptr);
    // Fixes the count before the second load, so that an unchanged 2 afterwards shows the
    // duplicate never reached its start.
    ASSERT_EQ(AdsSdk::initializeCount(), 2);

    ASSERT_TRUE(world->loadScene("Second"));
    world->runFrames(3);
    EXPECT_EQ(AdmobScript::instance.get(), first);
    EXPECT_EQ(AdsSdk::initializeCount(), 2) << "the SDK is initialised once";
    EXPECT_EQ(AppStateNotifier::subscriberCount(), 1u);
    EXPECT_EQ(world->findComponents<AdmobScript>(true).size(), 1u);
}

TEST_F(AdmobBanners, TopBannerRequestsReplaceTheSlotAndKeepEveryEntry) {
    AdmobScript& s = addService();
    world->runFrames(1);
    EXPECT_TRUE(s.RequestBannerAd(AdSize::banner(), AdPosition::Top));
    // Holds the first banner by its own handle, since the next request points the slot at another
    // one.
    auto first = s.bannerView;
    EXPECT_TRUE(s.RequestBannerAd(AdSize::smartBanner(), AdPosition::Top));
    // Loads finish in simulated time, and 0.6 s is long enough for them here.
    world->runFor(0.6);
    EXPECT_TRUE(first->isDestroyed());
    ASSERT_EQ(net().liveBanners().size(), 1u);
    EXPECT_EQ(net().liveBanners()[0], s.bannerView);
    EXPECT_TRUE(s.bannerView->isVisible()) << "shown by itself once loaded";
    EXPECT_EQ(s.bannerView->adUnitId(), AdIds::BannerId);
    EXPECT_EQ(s.bannerView->anchor(), AdPosition::Top);
    ASSERT_EQ(s.banners.size(), 2u);

    // Without destroying, the previous banner stays on screen.
    EXPECT_TRUE(s.CreateNewBanner(AdSize::banner(), AdPosition::Top));
    world->runFor(0.6);
    // CreateNewBanner moves the slot on without destroying, so the smart banner and the new one
    // are both visible, while the list also holds the first, destroyed one.
    EXPECT_EQ(net().visibleBanners().size(), 2u);
    EXPECT_EQ(s.banners.size(), 3u);

    s.DestroyAllBanners();
    EXPECT_TRUE(net().liveBanners().empty());
    EXPECT_EQ(s.banners.size(), 3u) << "the list is never emptied";
    EXPECT_TRUE(s.bannerView) << "the slot still names the destroyed banner";
    s.DestroyAllBanners();  // twice is harmless
    // The slot is not empty but names a destroyed banner, and showing that must not bring it back.
    s.ShowBanner();
    EXPECT_TRUE(net().visibleBanners().empty());
}

TEST_F(AdmobBanners, EveryBannerLoadCarriesTheOneSampleKeyword) {
    AdmobScript& s = addService();
    world->runFrames(1);
    s.RequestBannerAd(AdSize::banner(), AdPosition::Top);
    s.CreateNewBanner(AdSize::banner(), AdPosition::Top);
    s.RequestCustomBanner();
    // One load for each of the three ways to ask for a banner; the size is asserted first because
    // the loop reads entry 0.
    ASSERT_EQ(net().loadRequests().size(), 3u);
    for (auto& l : net().loadRequests()) {
        EXPECT_EQ(l.format, AdFormat::Banner);
        ASSERT_EQ(l.keywords.size(), 1u);
        EXPECT_EQ(l.keywords[0], net().loadRequests()[0].keywords[0]);
        EXPECT_EQ(l.keywords[0].size(), 18u);
    }
    // The keyword is added on the banner path, as a plain request carries none.
    EXPECT_TRUE(s.CreateRequest().keywords.empty());
}

TEST_F(AdmobBanners, CustomBannersStackAndTheEarlierKeepsItsVisibility) {
    AdmobScript& s = addService();
    world->runFrames(1);
    s.RequestCustomBanner();
    world->runFor(0.6);
    auto first = s.customBannerView;
    // Hidden before the second request, to show that a new custom banner neither reveals nor
    // destroys the earlier one.
    s.HideCustomBanner();
    s.RequestCustomBanner();
    world->runFor(0.6);
    EXPECT_EQ(net().liveBanners().size(), 2u);
    EXPECT_TRUE(first->isHidden());
    EXPECT_TRUE(s.customBannerView->isVisible());
    EXPECT_NE(first, s.customBannerView);
    EXPECT_EQ(s.customBannerView->size(), AdSize::mediumRectangle());

    // Acts on the slot's current banner alone; the earlier one is out of its reach and stays
    // alive.
    s.DestroyCustomBanner();
    EXPECT_TRUE(s.customBannerView->isDestroyed());
    EXPECT_FALSE(first->isDestroyed());
}

TEST_F(AdmobBanners, CustomBannerSitsAtAThirteenthOfTheScreenHeight) {
    struct Case {
        int height, y;
    };
    // The offset is the height divided by 13 with the fraction dropped: 1920 / 13 = 147.7 gives
    // 147, 13 gives exactly 1 and 12 gives 0.
    for (Case c : {Case{1920, 147}, Case{1080, 83}, Case{720, 55}, Case{13, 1}, Case{12, 0}}) {
        // Each height needs its own host, so the state is cleared and the world rebuilt before
        // every case.
        resetAdsState();
        makeWorld([&](HeadlessHost& h) { h.height = c.height; });
        AdmobScript& s = addService();
        s.RequestCustomBanner();
        // Read without running a frame: the position is settled by the request, not by the load.
        Banner::Rect r = s.customBannerView->rect();
        EXPECT_EQ(r.y, c.y) << "height " << c.height;
        EXPECT_EQ(r.x, 5);
        EXPECT_EQ(r.width, 300);
        EXPECT_EQ(r.height, 250);
    }
}

TEST_F(AdmobBanners, SlotsThatNeverHeldABannerIgnoreEveryOperation) {
    AdmobScript& s = addService();
    // No frame has run, so these calls also have to work before the service has started.
    s.HideBanner();
    s.ShowBanner();
    s.HideCustomBanner();
    s.ShowCustomBanner();
    s.DestroyBanner();
    s.DestroyCustomBanner();
    s.DestroyAllBanners();
    EXPECT_FALSE(s.bannerView);
    EXPECT_FALSE(s.customBannerView);
    EXPECT_TRUE(s.banners.empty());
}

TEST_F(AdmobBanners, CleanSpaceCollectsThenUnloads) {
    AdmobScript& s = addService();
    // Compared with readings taken just before, so the test does not depend on the counters
    // starting at 0.
    int gc = Device::garbageCollections(), unloads = Device::assetUnloads();
    s.CleanSpace();
    EXPECT_EQ(Device::garbageCollections(), gc + 1);
    EXPECT_EQ(Device::assetUnloads(), unloads + 1);
}
