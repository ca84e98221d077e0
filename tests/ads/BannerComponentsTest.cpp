/*
 * Checks that two banner components follow the active state of their object: activating it
 * requests a banner through the facade and deactivating it hides that banner, with nativebanner
 * also swapping the top banner out and back in.
 */
#include "ads/AdsFixture.h"
#include "ads/admobbanner.h"
#include "ads/nativebanner.h"

using namespace ads_test;

namespace {
using BannerComponents = AdsWorld;
}

TEST_F(BannerComponents, AdmobbannerShowsATopBannerWhileActive) {
    auto [svc, ads] = startAds(BannerType::SmartBanner);
    SceneObject& panel = world->createObject("Panel");
    panel.addComponent<game::admobbanner>();
    ASSERT_TRUE(svc->bannerView);
    EXPECT_EQ(svc->bannerView->size(), AdSize::smartBanner());
    world->runFor(0.6);
    EXPECT_TRUE(svc->bannerView->isVisible());

    panel.setActive(false);
    EXPECT_TRUE(svc->bannerView->isHidden());
    panel.setActive(true);
    // The list counts banners ever created, so it grows to 2 while replacement keeps one live.
    EXPECT_EQ(svc->banners.size(), 2u) << "a new top banner each time";
    EXPECT_EQ(net().liveBanners().size(), 1u);
}

TEST_F(BannerComponents, NativebannerSwapsTheTopBannerForANewCustomBannerEachTime) {
    auto [svc, ads] = startAds();
    ads->ShowTopBanner();
    world->runFor(0.6);
    SceneObject& panel = world->createObject("Native");
    // Inactive while the component is added, so its first activation happens inside the loop and
    // each round is alike.
    panel.setActive(false);
    panel.addComponent<game::nativebanner>();
    std::vector<std::shared_ptr<Banner>> customs;
    for (int i = 0; i < 3; ++i) {
        panel.setActive(true);
        customs.push_back(svc->customBannerView);
        world->runFor(0.6);
        EXPECT_TRUE(svc->bannerView->isHidden()) << i;
        EXPECT_TRUE(svc->customBannerView->isVisible()) << i;
        panel.setActive(false);
        world->runFor(0.6);
        EXPECT_TRUE(svc->customBannerView->isHidden()) << i;
        EXPECT_TRUE(svc->bannerView->isVisible()) << i;
    }
    int custom = 0, top = 0;
    for (auto& b : svc->banners) (b->size() == AdSize::mediumRectangle() ? custom : top)++;
    EXPECT_EQ(custom, 3);
    // One top banner comes from the ShowTopBanner call above and one from each of the three
    // deactivations, each activation having made one custom banner.
    EXPECT_EQ(top, 1 + 3);
    for (auto& c : customs) EXPECT_TRUE(c->isHidden());
    EXPECT_EQ(net().visibleBanners().size(), 1u) << "only the newest top banner";
}
