/*
 * Drives the ads facade from a test screen with one handler per dropdown. A handler reads the
 * selected index, drops values that stand for no action, fetches the facade and makes the matching
 * call. The index is checked first, so a neutral choice does not log a missing facade. The case
 * numbers follow the order of the entries in the scene's lists, so the two must change together.
 */
#include "ads/Demo.h"

#include "ads/AdmobScript.h"
#include "ads/Ads.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace game {

namespace {

// The selected index of a list, or -1 (with an error naming the field) when the scene lacks it.
int selected(const engine::Ref<engine::Dropdown>& list, const Demo& demo, const char* field) {
    // The -1 lies outside the accepted range of each handler, so a missing list ends the handler
    // after this one error.
    if (engine::Dropdown* d = list.get()) return d->value;
    engine::Log::error("Demo " + demo.sceneObject().path() + ": " + field + " is not set");
    return -1;
}

Ads* facade() {
    Ads* a = Ads::Calling.get();
    if (!a) engine::Log::error("Demo: no ads facade (Ads) is registered");
    return a;
}

}  // namespace

void Demo::start() {
    Ads* ads = facade();
    if (!ads) return;
    // The label shows the store from toString, "Amazon" or "Android", and is written once, so a
    // later change of apkFor does not appear.
    if (engine::Text* t = BuildName.get())
        t->setText(toString(ads->apkFor));
    else
        engine::Log::error("Demo " + sceneObject().path() + ": BuildName is not set");
}

void Demo::DropDownForIndividualAds() {
    int i = selected(IndividualDropDown, *this, "IndividualDropDown");
    // Entry 0 does nothing here; entries 1 to 4 each start one kind of full-screen ad.
    if (i < 1 || i > 4) return;
    Ads* ads = facade();
    if (!ads) return;
    switch (i) {
        case 1:
            ads->ShowInterstitial();
            break;
        case 2:
            ads->ShowRewardedAd();
            break;
        case 3:
            ads->AdOpenAd();
            break;
        case 4:
            ads->ShowInterstitialRewardedAd();
            break;
    }
}

void Demo::DropDownForBanners() {
    int i = selected(BannerDropDown, *this, "BannerDropDown");
    // Unlike in the other lists, 0 is a real choice here: it removes the banners.
    if (i < 0 || i > 3) return;
    Ads* ads = facade();
    if (!ads) return;
    switch (i) {
        case 0:
            // Goes straight to the service, because the facade offers no call that destroys
            // banners.
            if (AdmobScript* s = AdmobScript::instance.get()) s->DestroyAllBanners();
            break;
        case 1:
            // Entry 1 shows the kind stored in the settings, while entry 2 asks for a smart banner
            // whatever is stored.
            ads->ShowTopBanner();
            break;
        case 2:
            ads->ShowBanner(engine::AdSize::smartBanner(), engine::AdPosition::Top);
            break;
        case 3:
            ads->ShowCustomBanner();
            break;
    }
}

void Demo::DropDownForGamingBuddy() {
    int i = selected(DevOpsDropDown, *this, "DevOpsDropDown");
    if (i < 1 || i > 4) return;
    Ads* ads = facade();
    if (!ads) return;
    switch (i) {
        case 1:
            // ShowAds respects the purchase flag and the Amazon build, so it may do nothing where
            // ShowInterstitial in the individual list would still try.
            ads->ShowAds();
            break;
        case 2:
            ads->Show_Rating();
            break;
        case 3:
            ads->More_Games();
            break;
        case 4:
            ads->OnRatePopUp();
            break;
    }
}

void Demo::DropDownForRewardedvideos() {
    int i = selected(RewardedvideoDropDown, *this, "RewardedvideoDropDown");
    // Only entries 1 and 3 act; all others, including the -1 of a missing list, end here.
    if (i != 1 && i != 3) return;
    Ads* ads = facade();
    if (!ads) return;
    if (i == 1)
        ads->AdOpenAd();
    else
        ads->ShowRewardedAd();
}

// The in-house list has no entries that do anything yet.
void Demo::DropDownForInHouseAds() {}

void Demo::reflect() {
    engine::Reflect<Demo>("Demo")
        .field("IndividualDropDown", &Demo::IndividualDropDown)
        .field("InHouseDropDown", &Demo::InHouseDropDown)
        .field("BannerDropDown", &Demo::BannerDropDown)
        .field("RewardedvideoDropDown", &Demo::RewardedvideoDropDown)
        .field("DevOpsDropDown", &Demo::DevOpsDropDown)
        .field("BuildName", &Demo::BuildName)
        .op("DropDownForIndividualAds", &Demo::DropDownForIndividualAds)
        .op("DropDownForBanners", &Demo::DropDownForBanners)
        .op("DropDownForGamingBuddy", &Demo::DropDownForGamingBuddy)
        .op("DropDownForRewardedvideos", &Demo::DropDownForRewardedvideos)
        .op("DropDownForInHouseAds", &Demo::DropDownForInHouseAds);
}

}  // namespace game
