/*
 * Passes the game's requests for ads, store pages and the rate-us dialog on to the ad service, the
 * device and the popup layer. The first copy to awake registers itself and derives the stored
 * banner kind from its scene settings; start then builds the store address, queues the rate-us
 * offer and asks the service for the first loads. Later calls look the service up each time, so
 * the facade keeps working without one, apart from a logged error. The purchase flag and banner
 * kind live in the stored settings, not in members.
 */
#include "ads/Ads.h"

#include "ads/AdIds.h"
#include "ads/AdmobScript.h"
#include "common/GameVocabulary.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace game {

using engine::Log;

namespace {

const char* kRateTitle = "Like this game?";
const char* kRateMessage = "Please take a moment to rate it. Thanks for your support!";

AdmobScript* service() {
    AdmobScript* s = AdmobScript::instance.get();
    // The error is logged on each failed lookup, and callers must still check for null. The two
    // hide methods read the instance directly, so hiding without a service stays quiet.
    if (!s) Log::error("Ads: no ad service (AdmobScript) is registered; the first scene must hold one");
    return s;
}

}  // namespace

const char* toString(APKFor store) {
    return store == APKFor::Amazon ? "Amazon" : "Android";
}

std::string Ads::storePrefix(APKFor store) {
    return store == APKFor::Amazon ? adconfig::AmazonStorePrefix : adconfig::AndroidStorePrefix;
}

// ---------------------------------------------------------------- stored properties

bool Ads::AdsStatus() const {
    // Flags are stored as integers: the setters write 1 or 0, and the getters take any other value
    // than 0 as on.
    return world().settings().getInt(keys::AdsStatus) != 0;
}
void Ads::setAdsStatus(bool on) {
    world().settings().setInt(keys::AdsStatus, on ? 1 : 0);
}
int Ads::Banner() const {
    return world().settings().getInt(keys::banner);
}
void Ads::setBanner(int kind) {
    world().settings().setInt(keys::banner, kind);
}
bool Ads::AdsPurchased() const {
    return world().settings().getInt(keys::adspurchased) != 0;
}
void Ads::setAdsPurchased(bool on) {
    world().settings().setInt(keys::adspurchased, on ? 1 : 0);
}

// ---------------------------------------------------------------- lifecycle

void Ads::awake() {
    // A later copy stays unregistered but still starts (another rate-us offer, fresh loads).
    if (Calling) return;
    Calling = engine::Ref<Ads>(this);
    sceneObject().dontDestroyOnLoad();
    // Derived from apkFor, so a value set for AmazonBuild in the scene is overwritten here on the
    // registered copy.
    AmazonBuild = apkFor == APKFor::Amazon;
    // "banner" always follows this build's configuration.
    switch (defaultBannerType) {
        // The stored kind is the enum value plus one: Banner (0) is stored as 1 and SmartBanner
        // (1) as 2. That leaves 0 for no top banner, which ShowTopBanner answers with false.
        case BannerType::SmartBanner:
            setBanner(2);
            break;
        case BannerType::Banner:
            setBanner(1);
            break;
        default:
            setBanner(0);
            break;
    }
}

void Ads::onEnable() {
    // The popup event is shared, so the subscription lasts only while this component is enabled;
    // its number is kept so that onDisable can remove exactly this one.
    rateSubscription_ =
        engine::NativePopup::rateUsCompleted.subscribe([self = engine::Ref<Ads>(this)](engine::RateState s) {
            if (Ads* a = self.get()) a->OnRateUSPopupComplete(s);
        });
}

void Ads::onDisable() {
    if (rateSubscription_) engine::NativePopup::rateUsCompleted.unsubscribe(rateSubscription_);
    // Zero marks that there is no subscription, so a second onDisable does not unsubscribe again.
    rateSubscription_ = 0;
}

void Ads::start() {
    // Must be set before the rate-us offer 2.5 seconds later and before Show_Rating, since both
    // append the package identifier to it.
    PathOnStore = storePrefix(apkFor);
    invoke("OnRatePopUp", 2.5f);
    engine::Device::setSleepTimeout(engine::Device::kNeverSleep);
    if (AdmobScript* s = service()) {
        s->LoadInterstitialAd();
        s->LoadAppOpenAd();
        s->LoadRewardedAd();
        s->LoadRewardedInterstitialAd();
    }
}

// ---------------------------------------------------------------- ads

void Ads::ShowAds() {
    // The purchase and Amazon checks sit here alone; ShowInterstitial called directly skips them.
    if (AdsPurchased() || AmazonBuild) return;
    // Counted, and the observer called, before the ad is tried, so a request that finds no ad
    // ready still counts.
    ++interstitialRequests;
    if (onInterstitialRequest) onInterstitialRequest();
    ShowInterstitial();
}

bool Ads::ShowInterstitial() {
    AdmobScript* s = service();
    return s && s->ShowInterstitialAd();
}

bool Ads::ShowRewardedAd() {
    AdmobScript* s = service();
    return s && s->ShowRewardedAd();
}

bool Ads::ShowInterstitialRewardedAd() {
    AdmobScript* s = service();
    return s && s->ShowRewardedInterstitialAd();
}

bool Ads::AdOpenAd() {
    // The service may show nothing, and it hides the top banner either way; the result is true in
    // each case.
    if (AdmobScript* s = service()) s->ShowAppOpenAd();
    return true;
}

bool Ads::ShowBanner(engine::AdSize size, engine::AdPosition position) {
    if (AdmobScript* s = service()) s->RequestBannerAd(size, position);
    return true;
}

bool Ads::ShowTopBanner() {
    AdmobScript* s = nullptr;
    // Uses the stored kind rather than defaultBannerType, so a later setBanner takes effect on the
    // next call. The result tells whether a kind is configured, not whether a banner was
    // requested.
    switch (Banner()) {
        case 1:
            if ((s = service())) s->RequestBannerAd(engine::AdSize::banner(), engine::AdPosition::Top);
            return true;
        case 2:
            if ((s = service())) s->RequestBannerAd(engine::AdSize::smartBanner(), engine::AdPosition::Top);
            return true;
        default:
            return false;
    }
}

void Ads::HideBanner() {
    // ShowAppOpenAd in the service calls this on each return of the app, so it must not lead back
    // there.
    if (AdmobScript* s = AdmobScript::instance.get()) s->HideBanner();
}

bool Ads::ShowCustomBanner() {
    if (AdmobScript* s = service()) s->RequestCustomBanner();
    return true;
}

void Ads::HideCustomBanner() {
    if (AdmobScript* s = AdmobScript::instance.get()) s->HideCustomBanner();
}

void Ads::HideGivenBanner(BannerType type) {
    // Both kinds share the service's one top slot, so hiding either hides whatever is in it.
    if (type == BannerType::Banner || type == BannerType::SmartBanner) HideBanner();
}

void Ads::RemoveAds() {
    // The flag is stored, so ShowAds stops showing interstitials from its next call on.
    setAdsPurchased(true);
}

// ---------------------------------------------------------------- links and rate-us

void Ads::Show_Rating() {
    // The address is the prefix followed directly by the package identifier, so the prefix has to
    // end where the identifier starts, as "details?id=" does.
    engine::Device::openUrl(PathOnStore + engine::Device::packageIdentifier());
}

void Ads::More_Games() {
    if (apkFor == APKFor::Amazon)
        Show_Rating();
    else
        engine::Device::openUrl(AdIds::MoreGamesURL);  // empty in the delivered build: a warning only
}

void Ads::ShowPrivacyDocument() {
    engine::Device::openUrl(AdIds::PrivacyURL);
}

void Ads::OnRatePopUp() {
    engine::NativePopup::showRateUs(kRateTitle, kRateMessage,
                                    PathOnStore + engine::Device::packageIdentifier());
}

void logRateAnswer(engine::RateState state) {
    switch (state) {
        case engine::RateState::Rated:
            Log::info("Rate Button pressed");
            break;
        case engine::RateState::RemindLater:
            Log::info("Remind Button pressed");
            break;
        case engine::RateState::Declined:
            Log::info("Declined Button pressed");
            break;
        // Any other state leaves no log line.
        default:
            break;
    }
}

void Ads::OnRateUSPopupComplete(engine::RateState state) {
    logRateAnswer(state);
}

void Ads::AmazonAds() {}
void Ads::LogScreen(std::string) {}

// ---------------------------------------------------------------- registration

void Ads::reset() {
    Calling.reset();
}

void Ads::reflect() {
    engine::Reflect<Ads>("Ads")
        .field("AmazonBuild", &Ads::AmazonBuild)
        .field("PathOnStore", &Ads::PathOnStore)
        .field("defaultBannerType", &Ads::defaultBannerType)
        .field("apkFor", &Ads::apkFor)
        .op("ShowAds", &Ads::ShowAds)
        .op("ShowInterstitial", &Ads::ShowInterstitial)
        .op("ShowRewardedAd", &Ads::ShowRewardedAd)
        .op("ShowInterstitialRewardedAd", &Ads::ShowInterstitialRewardedAd)
        .op("AdOpenAd", &Ads::AdOpenAd)
        .op("ShowTopBanner", &Ads::ShowTopBanner)
        .op("HideBanner", &Ads::HideBanner)
        .op("ShowCustomBanner", &Ads::ShowCustomBanner)
        .op("HideCustomBanner", &Ads::HideCustomBanner)
        .op("HideGivenBanner", &Ads::HideGivenBanner)
        .op("RemoveAds", &Ads::RemoveAds)
        .op("Show_Rating", &Ads::Show_Rating)
        .op("More_Games", &Ads::More_Games)
        .op("ShowPrivacyDocument", &Ads::ShowPrivacyDocument)
        .op("OnRatePopUp", &Ads::OnRatePopUp)
        .op("AmazonAds", &Ads::AmazonAds)
        .op("LogScreen", &Ads::LogScreen);
}

}  // namespace game
