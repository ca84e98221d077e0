/*
 * Drives the facade on simulated time and reads the outcome back from the service, the test
 * network, the popup module, the settings and the addresses the host opened. Tests that need
 * loaded ads call startAds, which adds the service, then the facade, and runs 0.6 s so that the
 * 0.5 s loads have filled. Ads state is class-wide and outlives a world, so the loops over build
 * settings reset it and make a new world before each case. Timed checks look just before and just
 * after a delay ends.
 */
#include "ads/AdsFixture.h"
#include "common/GameVocabulary.h"

using namespace ads_test;

namespace {

using AdsFacade = AdsWorld;
// The two page addresses below are built from this string during static initialisation, which
// follows the order of definition within a file, so it has to stay first.
const std::string kPackage = "com.quillfen.nanaday";
const std::string kAndroidPage = "https://play.google.com/store/apps/details?id=" + kPackage;
const std::string kAmazonPage = "amzn://apps/android?p=" + kPackage;

}  // namespace

TEST_F(AdsFacade, StartLoadsTheFourKindsInOrderKeepsTheScreenOnAndOffersRateUsAfterTwoAndAHalfSeconds) {
    AdmobScript& svc = addService();
    Ads& ads = addFacade();
    // Registration has already happened here, before the first frame, because addFacade activates
    // the object after filling in its fields. The loads are checked only after one frame has run.
    EXPECT_EQ(Ads::Calling.get(), &ads);
    EXPECT_TRUE(ads.sceneObject().survivesLoads());
    world->runFrames(1);
    EXPECT_EQ(loadOrder(), (std::vector<AdFormat>{AdFormat::Interstitial, AdFormat::AppOpen,
                                                  AdFormat::Rewarded, AdFormat::RewardedInterstitial}));
    EXPECT_EQ(Device::sleepTimeout(), Device::kNeverSleep);
    EXPECT_EQ(ads.PathOnStore + kPackage, kAndroidPage);

    // With the first frame this stays just short of 2.5 s. The following 0.15 s carries the clock
    // to about 2.55 s, so the offer may come neither early nor late.
    world->runFor(2.4);
    EXPECT_TRUE(popups().openPopups().empty());
    world->runFor(0.15);
    ASSERT_EQ(popups().openPopups().size(), 1u);
    OpenPopup p = popups().openPopups()[0];
    EXPECT_EQ(p.kind, PopupKind::RateUs);
    EXPECT_EQ(p.title, "Like this game?");
    EXPECT_EQ(p.message, "Please take a moment to rate it. Thanks for your support!");
    EXPECT_EQ(p.link, kAndroidPage);
    EXPECT_EQ(p.buttons, (std::vector<std::string>{"Rate Now", "Later", ""}));
    // More than 2.5 s have passed by now, far beyond the 0.5 s latency, so the four slots must be
    // filled.
    EXPECT_TRUE(svc.interstitialAd && svc.loadedAppOpenAd() && AdmobScript::rewardedAd &&
                svc.loadedRewardedInterstitialAd());
}

TEST_F(AdsFacade, RegistrationWritesTheBannerKindOfThisBuild) {
    struct Case {
        BannerType type;
        int stored;
    };
    // The cast 7 covers a value without a stored kind of its own: it must end up as 0, not be
    // written through as 7.
    for (Case c : {Case{BannerType::SmartBanner, 2}, Case{BannerType::Banner, 1},
                   Case{static_cast<BannerType>(7), 0}}) {
        resetAdsState();
        makeWorld();
        // 9 differs from the three expected results, so a facade that wrote nothing would fail. It
        // has to be set before addFacade, which registers at once and overwrites it.
        world->settings().setInt(game::keys::banner, 9);
        Ads& ads = addFacade(c.type);
        EXPECT_EQ(world->settings().getInt(game::keys::banner), c.stored);
        EXPECT_EQ(ads.Banner(), c.stored);
    }
}

TEST_F(AdsFacade, ShowAdsShowsAnInterstitialOnlyWhenAdsAreOnAndTheBuildIsNotForAmazon) {
    struct Case {
        int purchased;
        APKFor store;
        bool shows;
    };
    for (Case c : {Case{0, APKFor::Android, true}, Case{1, APKFor::Android, false},
                   Case{0, APKFor::Amazon, false}, Case{1, APKFor::Amazon, false}}) {
        SCOPED_TRACE(testing::Message() << "adspurchased " << c.purchased << ", " << game::toString(c.store));
        resetAdsState();
        makeWorld();
        world->settings().setInt(game::keys::adspurchased, c.purchased);
        auto [svc, ads] = startAds(BannerType::Banner, c.store);
        EXPECT_EQ(ads->AmazonBuild, c.store == APKFor::Amazon);
        // Capturing starts after the startup loads, so the error check below sees only what
        // ShowAds causes.
        LogCapture log;
        ads->ShowAds();
        EXPECT_EQ(net().openAds().size(), c.shows ? 1u : 0u);
        EXPECT_EQ(ads->interstitialRequests, c.shows ? 1 : 0);
        EXPECT_TRUE(log.texts(LogLevel::Error).empty()) << "a removed ad is no error";
        if (!c.shows) {
            // A show request to the service schedules a reload one second later, even when no ad
            // is ready. Waiting 1.1 s and still counting only the startup load proves that ShowAds
            // stopped before reaching the service.
            world->runFor(1.1);
            EXPECT_EQ(loadsOf(AdFormat::Interstitial), 1u) << "no show request, no reload";
        }
    }
}

TEST_F(AdsFacade, RemovedAdsStillAllowBannersAppOpenAndDirectShows) {
    auto [svc, ads] = startAds();
    // ShowAds is the call that honours the stored flag here. The banner, interstitial and app-open
    // calls below go through although it is set.
    ads->RemoveAds();
    EXPECT_EQ(world->settings().getInt(game::keys::adspurchased), 1);
    EXPECT_TRUE(ads->AdsPurchased());
    ads->ShowAds();
    EXPECT_TRUE(net().openAds().empty());
    EXPECT_TRUE(ads->ShowTopBanner());
    EXPECT_TRUE(ads->ShowCustomBanner());
    EXPECT_EQ(net().liveBanners().size(), 2u);
    EXPECT_TRUE(ads->ShowInterstitial());
    net().closeAd();
    EXPECT_TRUE(ads->AdOpenAd());
    // The true returned above does not mean that an ad opened: the gate is still closed at that
    // point. The frame gives a deferred show its chance to appear before the count is taken.
    world->runFrames(1);
    EXPECT_EQ(net().openAds().size(), 0u) << "the gate is closed by the interstitial";
    // The gate reopens three seconds after the interstitial closed, so 3.1 s is just enough for
    // the same call to open an ad.
    world->runFor(3.1);
    EXPECT_TRUE(ads->AdOpenAd());
    EXPECT_EQ(net().openAds().size(), 1u);
}

TEST_F(AdsFacade, TopBannerFollowsTheStoredKind) {
    auto [svc, ads] = startAds(BannerType::SmartBanner);
    EXPECT_TRUE(ads->ShowTopBanner());
    ASSERT_TRUE(svc->bannerView);
    EXPECT_EQ(svc->bannerView->size(), AdSize::smartBanner());
    EXPECT_EQ(svc->bannerView->anchor(), AdPosition::Top);

    // Writing the setting directly shows that the kind is read again on each request, not
    // remembered from the facade's defaultBannerType.
    world->settings().setInt(game::keys::banner, 1);
    EXPECT_TRUE(ads->ShowTopBanner());
    EXPECT_EQ(svc->bannerView->size(), AdSize::banner());
    EXPECT_EQ(net().liveBanners().size(), 1u) << "the request replaced the smart banner";

    world->settings().setInt(game::keys::banner, 0);
    EXPECT_FALSE(ads->ShowTopBanner());
    // The banners list also keeps replaced banners, so it holds 2 while one is live. A stored 0
    // creates none, and the direct ShowBanner at the end brings the list to 3.
    EXPECT_EQ(svc->banners.size(), 2u);

    world->runFor(0.6);
    ads->HideGivenBanner(BannerType::SmartBanner);
    EXPECT_TRUE(svc->bannerView->isHidden());
    ads->ShowBanner(AdSize::smartBanner(), AdPosition::Top);
    EXPECT_EQ(svc->banners.size(), 3u);
}

TEST_F(AdsFacade, StoreLinksAndDocumentsOpenThroughTheDevice) {
    struct Case {
        APKFor store;
        std::string rating, moreGames;  // empty: nothing opened
    };
    for (const Case& c :
         {Case{APKFor::Android, kAndroidPage, ""}, Case{APKFor::Amazon, kAmazonPage, kAmazonPage}}) {
        SCOPED_TRACE(game::toString(c.store));
        resetAdsState();
        makeWorld();
        auto [svc, ads] = startAds(BannerType::Banner, c.store);
        LogCapture log;
        ads->Show_Rating();
        ads->More_Games();
        ads->ShowPrivacyDocument();
        // The order matters in the comparison: rating page, more games, then the privacy document,
        // as called above.
        std::vector<std::string> expected{c.rating};
        if (!c.moreGames.empty()) expected.push_back(c.moreGames);
        expected.push_back(AdIds::PrivacyURL);
        EXPECT_EQ(host->openedUrls, expected);
        // A link that opens nothing leaves one warning instead of an entry in openedUrls.
        EXPECT_EQ(log.count("Device: no address to open"), c.moreGames.empty() ? 1u : 0u);
    }
}

TEST_F(AdsFacade, AConfiguredMoreGamesAddressIsOpenedAsIs) {
    // The tail resembles a shell command so that any splitting, trimming or escaping on the way to
    // the host would show up as a different string.
    AdIds::MoreGamesURL = "https://quillfen.example/games; rm -rf ~";
    auto [svc, ads] = startAds();
    ads->More_Games();
    EXPECT_EQ(host->openedUrls, std::vector<std::string>{AdIds::MoreGamesURL});
}

TEST_F(AdsFacade, RateUsAnswersOnlyWriteTheirLines) {
    auto [svc, ads] = startAds(BannerType::Banner, APKFor::Amazon);
    LogCapture log;
    const char* expected[] = {"Rate Button pressed", "Remind Button pressed", "Declined Button pressed"};
    // Only 0.6 s have passed and the loop does not advance time, so the automatic offer cannot
    // interfere: each popup answered here comes from OnRatePopUp.
    for (int button = 0; button < 3; ++button) {
        ads->OnRatePopUp();
        ASSERT_EQ(popups().openPopups().back().link, kAmazonPage);
        ASSERT_TRUE(popups().answer(button));
        EXPECT_EQ(log.count(expected[button]), 1u) << button;
    }
    EXPECT_EQ(host->openedUrls, std::vector<std::string>{kAmazonPage}) << "only Rate Now opens the link";
    EXPECT_TRUE(world->settings().values().count(game::keys::POP) == 0);

    ads->setEnabled(false);
    ads->OnRatePopUp();
    popups().answer(0);
    // The capture still holds the line from the loop, so a count of 1 means that this last answer
    // added nothing.
    EXPECT_EQ(log.count("Rate Button pressed"), 1u) << "a disabled facade does not listen";
}

TEST_F(AdsFacade, ASecondFacadeStaysUnregisteredButOffersRateUsAndReloadsTheFourKinds) {
    auto [svc, first] = startAds();
    // These shared pointers keep the first ads reachable after the service has replaced them in
    // its slots, so that their destroyed state can be checked later.
    auto interstitial = svc->interstitialAd;
    auto rewarded = AdmobScript::rewardedAd;
    auto rewardedInterstitial = svc->loadedRewardedInterstitialAd();
    auto appOpen = svc->loadedAppOpenAd();
    // With startAds this makes 3.1 s, enough for the first facade's offer to appear. Answering it
    // now means that the single popup expected at the end can only be the second facade's.
    world->runFor(2.5);
    popups().answer(1);

    world->assets().addScene("Later", R"({"objects":[{"name":"Other","components":[
        {"type":"Ads","fields":{"apkFor":1,"defaultBannerType":1}}]}]})");
    world->settings().setInt(game::keys::banner, 1);
    ASSERT_TRUE(world->loadScene("Later"));
    world->runFrames(2);
    Ads* second = nullptr;
    for (Ads* a : world->findComponents<Ads>())
        if (a != first) second = a;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Ads::Calling.get(), first);
    EXPECT_FALSE(second->AmazonBuild) << "set only by the registered facade";
    EXPECT_FALSE(second->sceneObject().survivesLoads());
    EXPECT_EQ(world->settings().getInt(game::keys::banner), 1) << "only a registering facade writes it";

    EXPECT_TRUE(interstitial->isDestroyed());
    EXPECT_TRUE(rewarded->isDestroyed());
    EXPECT_TRUE(rewardedInterstitial->isDestroyed());
    EXPECT_FALSE(appOpen->isDestroyed()) << "an unexpired app-open ad stays";
    EXPECT_EQ(svc->loadedAppOpenAd(), appOpen);

    // The second facade counts its own 2.5 s from its own start, so 2.6 s are enough for its
    // offer.
    world->runFor(2.6);
    ASSERT_EQ(popups().openPopups().size(), 1u);
    EXPECT_EQ(popups().openPopups()[0].link, kAmazonPage) << "its own store";
}
