/*
 * Tests the demo screen, whose handlers read the selected index of a dropdown and turn it into a
 * facade or service call. The DemoScreen fixture builds the started pair and a wired screen, pick
 * selects an entry and runs a handler, and the effect is read from the test network, the host or
 * the popups. The fixture does not build the screen in SetUp, so each test calls build first with
 * the store it needs.
 */
#include "ads/AdsFixture.h"
#include "ads/Demo.h"
#include "common/GameVocabulary.h"

using namespace ads_test;

namespace {

// The raw pointers refer to objects owned by the current world. After makeWorld they dangle until
// build assigns them again.
struct DemoScreen : AdsWorld {
    AdmobScript* svc = nullptr;
    Ads* ads = nullptr;
    game::Demo* demo = nullptr;
    Dropdown* lists[5] = {};  // individual, in-house, banner, rewarded video, dev-ops
    Text* buildName = nullptr;

    void build(APKFor store) {
        std::tie(svc, ads) = startAds(BannerType::Banner, store);
        SceneObject& screen = world->createObject("Demo");
        // Kept inactive until the lists and the text are assigned, so that the component wakes
        // with its fields complete.
        screen.setActive(false);
        for (auto*& l : lists) {
            l = &screen.addChild("List").addComponent<Dropdown>();
            // Six entries make the indices 0 to 5 selectable, including ones that a handler
            // ignores.
            l->options = {"-", "a", "b", "c", "d", "e"};
        }
        buildName = &screen.addChild("BuildName").addComponent<Text>();
        demo = &screen.addComponent<game::Demo>();
        demo->IndividualDropDown = lists[0];
        demo->InHouseDropDown = lists[1];
        demo->BannerDropDown = lists[2];
        demo->RewardedvideoDropDown = lists[3];
        demo->DevOpsDropDown = lists[4];
        demo->BuildName = buildName;
        screen.setActive(true);
        world->runFrames(1);
    }
    void pick(int list, int index, void (game::Demo::*handler)()) {
        // The value was set without notification, so this explicit call is the only run of the
        // handler.
        lists[list]->setValueWithoutNotify(index);
        (demo->*handler)();
    }
};

}  // namespace

TEST_F(DemoScreen, ShowsTheBuildsStore) {
    build(APKFor::Amazon);
    EXPECT_EQ(buildName->text, "Amazon");
    // The service and the facade keep class-wide state, so a second build needs a reset and a new
    // world first.
    resetAdsState();
    makeWorld();
    build(APKFor::Android);
    EXPECT_EQ(buildName->text, "Android");
}

TEST_F(DemoScreen, IndividualAndRewardedListsFireTheirKinds) {
    struct Case {
        int list, index;
        void (game::Demo::*handler)();
        std::optional<AdFormat> opens;
    };
    // The same index means different things in different lists: 1 opens an interstitial in list 0
    // but an app-open ad in list 3. Entries with nullopt must open nothing.
    const Case cases[] = {
        {0, 1, &game::Demo::DropDownForIndividualAds, AdFormat::Interstitial},
        {0, 2, &game::Demo::DropDownForIndividualAds, AdFormat::Rewarded},
        {0, 3, &game::Demo::DropDownForIndividualAds, AdFormat::AppOpen},
        {0, 4, &game::Demo::DropDownForIndividualAds, AdFormat::RewardedInterstitial},
        {0, 0, &game::Demo::DropDownForIndividualAds, std::nullopt},
        {0, 5, &game::Demo::DropDownForIndividualAds, std::nullopt},
        {3, 1, &game::Demo::DropDownForRewardedvideos, AdFormat::AppOpen},
        {3, 2, &game::Demo::DropDownForRewardedvideos, std::nullopt},
        {3, 3, &game::Demo::DropDownForRewardedvideos, AdFormat::Rewarded},
        {1, 1, &game::Demo::DropDownForInHouseAds, std::nullopt},
    };
    // An ad opened by one case is never closed here, so each case gets its own world. Otherwise it
    // would distort the count of the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "list " << c.list << " index " << c.index);
        resetAdsState();
        makeWorld();
        build(APKFor::Android);
        pick(c.list, c.index, c.handler);
        world->runFrames(1);
        // Asserted, not just expected, because the check below reads element 0.
        ASSERT_EQ(net().openAds().size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(net().openAds()[0]->format(), *c.opens);
        }
    }
}

TEST_F(DemoScreen, BannerListCreatesAndDestroysBanners) {
    build(APKFor::Android);
    pick(2, 1, &game::Demo::DropDownForBanners);
    EXPECT_EQ(svc->bannerView->size(), AdSize::banner());
    pick(2, 2, &game::Demo::DropDownForBanners);
    EXPECT_EQ(svc->bannerView->size(), AdSize::smartBanner());
    pick(2, 3, &game::Demo::DropDownForBanners);
    EXPECT_EQ(svc->customBannerView->size(), AdSize::mediumRectangle());
    // The smart banner replaced the first one, and the custom banner lives beside it. Index 0 then
    // destroys both, while the list of created banners stays at 3.
    EXPECT_EQ(net().liveBanners().size(), 2u);
    pick(2, 0, &game::Demo::DropDownForBanners);
    EXPECT_TRUE(net().liveBanners().empty());
    EXPECT_EQ(svc->banners.size(), 3u);
}

TEST_F(DemoScreen, DevOpsListRunsShowAdsLinksAndRateUs) {
    build(APKFor::Android);
    pick(4, 1, &game::Demo::DropDownForGamingBuddy);
    EXPECT_EQ(ads->interstitialRequests, 1);
    pick(4, 2, &game::Demo::DropDownForGamingBuddy);
    EXPECT_EQ(host->openedUrls.size(), 1u);
    LogCapture log;
    pick(4, 3, &game::Demo::DropDownForGamingBuddy);
    EXPECT_EQ(host->openedUrls.size(), 1u) << "the delivered more-games address is empty";
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Device: no address to open"));
    // Compared with a count taken just before, so that a popup already open would not matter.
    size_t before = popups().openPopups().size();
    pick(4, 4, &game::Demo::DropDownForGamingBuddy);
    EXPECT_EQ(popups().openPopups().size(), before + 1);
}

TEST_F(DemoScreen, ABoundValueChangedEventReachesItsHandler) {
    build(APKFor::Android);
    SceneObject& screen = demo->sceneObject();
    // Builds the binding from registered names, so the handler is found through the type registry
    // and not through a member pointer as in pick.
    BoundCall call;
    call.target = screen.ref();
    call.type = TypeRegistry::instance().find("Demo");
    ASSERT_NE(call.type, nullptr);
    call.op = call.type->op("DropDownForIndividualAds");
    ASSERT_NE(call.op, nullptr);
    lists[0]->onValueChanged.addBound(call);
    // Unlike setValueWithoutNotify, this raises the event. The handler then reads index 1 and
    // opens the interstitial.
    lists[0]->setValue(1);
    EXPECT_EQ(net().openAds().size(), 1u);
}

TEST_F(DemoScreen, AMissingListIsReportedNotACrash) {
    build(APKFor::Android);
    demo->BannerDropDown = nullptr;
    LogCapture log;
    demo->DropDownForBanners();
    EXPECT_TRUE(log.contains(LogLevel::Error, "Demo Demo: BannerDropDown is not set"));
}
