#pragma once
// A world with a scripted host and fresh class-wide ads state, plus helpers that set up the ad
// service and the facade the way the first scene does.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ads/AdIds.h"
#include "ads/AdmobScript.h"
#include "ads/Ads.h"
#include "ads/PopupView.h"
#include "platform/AdsSdk.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/Popups.h"
#include "platform/World.h"

namespace ads_test {

using namespace engine;
using game::AdIds;
using game::AdmobScript;
using game::Ads;
using game::APKFor;
using game::BannerType;
using game::PopupView;

inline void resetAdsState() {
    AdsSdk::reset();
    NativePopup::reset();
    Device::reset();
    AdmobScript::reset();
    Ads::reset();
    PopupView::reset();
    AdIds::reset();
}

struct AdsWorld : ::testing::Test {
    HeadlessHost* host = nullptr;
    std::unique_ptr<World> world;

    void SetUp() override {
        resetAdsState();
        makeWorld();
    }
    void TearDown() override {
        world.reset();
        resetAdsState();
    }

    // Loads fill after 0.5 s; popups wait for the test to answer them.
    void makeWorld(const std::function<void(HeadlessHost&)>& configure = {}) {
        world.reset();
        auto h = std::make_unique<HeadlessHost>();
        h->ads.latencySeconds = 0.5;
        h->ads.fillRate = 1.0;
        h->defaultPopupAnswer = std::nullopt;
        if (configure) configure(*h);
        host = h.get();
        World::Options o;
        o.host = std::move(h);
        o.openSettings = false;
        world = std::make_unique<World>(std::move(o));
    }

    AdsTestNetwork& net() { return world->module<AdsTestNetwork>(); }
    PopupModule& popups() { return world->module<PopupModule>(); }

    AdmobScript& addService(const std::string& name = "AdService") {
        return world->createObject(name).addComponent<AdmobScript>();
    }
    // Fields are scene inputs: set them before the object wakes, as a scene file does.
    Ads& addFacade(BannerType banner = BannerType::Banner, APKFor store = APKFor::Android,
                   const std::string& name = "AdsFacade") {
        SceneObject& o = world->createObject(name);
        o.setActive(false);
        Ads& a = o.addComponent<Ads>();
        a.defaultBannerType = banner;
        a.apkFor = store;
        o.setActive(true);
        return a;
    }
    // The first scene's pair, started and with the four first loads completed.
    std::pair<AdmobScript*, Ads*> startAds(BannerType banner = BannerType::Banner,
                                           APKFor store = APKFor::Android) {
        AdmobScript& s = addService();
        Ads& a = addFacade(banner, store);
        world->runFor(0.6);
        return {&s, &a};
    }

    size_t loadsOf(AdFormat f) const {
        size_t n = 0;
        for (auto& l : world->module<AdsTestNetwork>().loadRequests())
            if (l.format == f) ++n;
        return n;
    }
    std::vector<AdFormat> loadOrder() const {
        std::vector<AdFormat> out;
        for (auto& l : world->module<AdsTestNetwork>().loadRequests()) out.push_back(l.format);
        return out;
    }
};

}  // namespace ads_test
