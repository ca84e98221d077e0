/*
 * Runs the ad service behind the facade: it starts the ads SDK once, then loads, shows and
 * replaces each kind of ad. Full-screen ads follow a cycle in which a load callback stores the ad
 * and attaches handlers, showing it queues a reload one second later, and the reload releases the
 * old ad first. Those handlers also move the gate CanShowAppOpen, which ShowAppOpenAd reads when
 * the app returns to the foreground. Callbacks hold a Ref to the service and check it before use,
 * since they can run after the service is gone. The awake step must come first, because it decides
 * whether this copy is the registered one.
 */
#include "ads/AdmobScript.h"

#include "ads/Ads.h"
#include "platform/Device.h"
#include "platform/Log.h"
#include "platform/NumberText.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace game {

using engine::Log;

namespace {

// Ties the keyword to its expected length at compile time: a keyword of 17 or 19 characters stops
// the build here, so the two must change together.
static_assert(std::char_traits<char>::length(adconfig::BannerKeyword) == 18,
              "the banner keyword has 18 characters");

// A number as the log shows it: the shortest text that reads back as the same value.
std::string numberText(double v) {
    return engine::shortestText(v);
}

}  // namespace

// ---------------------------------------------------------------- start-up

void AdmobScript::awake() {
    // The test against this lets the registered instance pass if it comes through here again; only
    // a different copy counts as a duplicate.
    if (instance && instance.get() != this) {
        // A later scene brought its own copy: it goes before anything on its object starts.
        duplicate_ = true;
        // The object is switched off before it is destroyed, and duplicate_ makes onEnable and
        // start return at once should either still be called on this copy.
        sceneObject().setActive(false);
        sceneObject().destroy();
        return;
    }
    sceneObject().dontDestroyOnLoad();
    instance = engine::Ref<AdmobScript>(this);
}

// Being enabled again must not add a second subscription, or one return to the foreground would
// run ShowAppOpenAd twice. subscribed_ is therefore set on the first pass and not cleared.
void AdmobScript::onEnable() {
    if (duplicate_ || subscribed_) return;
    subscribed_ = true;
    // Never removed: the service lives until the process ends.
    engine::AppStateNotifier::subscribe(
        [self = engine::Ref<AdmobScript>(this)](engine::AppState s) { appStateChanged(self, s); });
}

void AdmobScript::start() {
    // A duplicate must not configure the SDK again or replace the settings made by the registered
    // service.
    if (duplicate_) return;
    engine::AdsSdk::initialize([](const engine::InitializationStatus&) {});
    engine::AdsSdk::setIosAppPauseOnBackground(true);
    engine::RequestConfiguration config;
    config.testDeviceIds = {"SIMULATOR"};
    config.tagForChildDirectedTreatment = engine::ChildDirectedTag::Unspecified;
    engine::AdsSdk::setRequestConfiguration(config);
    engine::AdsSdk::initialize(&AdmobScript::HandleInitCompleteAction);
}

void AdmobScript::HandleInitCompleteAction(const engine::InitializationStatus&) {
    engine::MainThreadExecutor::executeInUpdate([] {});
}

// ---------------------------------------------------------------- requests and banners

engine::AdRequest AdmobScript::CreateAdRequest() const {
    // Banner requests carry the keyword; the full-screen and app-open loads use the plain request
    // from CreateRequest.
    engine::AdRequest r;
    r.addKeyword(adconfig::BannerKeyword);
    return r;
}

engine::AdRequest AdmobScript::CreateRequest() const {
    return engine::AdRequest{};
}

// Replaces the top banner. The old one is destroyed before the slot is overwritten, because
// afterwards only the list would still reach it. The result true means that a request was sent,
// not that an ad has arrived.
bool AdmobScript::RequestBannerAd(engine::AdSize size, engine::AdPosition position) {
    const std::string& unit = AdIds::BannerId;
    if (bannerView) bannerView->destroy();  // its entry in banners stays
    bannerView = engine::Banner::create(unit, size, position);
    bannerView->loadAd(CreateAdRequest());
    // The list keeps each banner created here, destroyed or not, so DestroyAllBanners may call
    // destroy a second time on the same banner.
    banners.push_back(bannerView);
    return true;
}

bool AdmobScript::CreateNewBanner(engine::AdSize size, engine::AdPosition position) {
    const std::string& unit = AdIds::BannerId;
    // Once the slot is overwritten, HideBanner, ShowBanner and DestroyBanner act on the new banner
    // alone; the previous one can then be removed through DestroyAllBanners.
    bannerView = engine::Banner::create(unit, size, position);  // the previous one stays on screen
    bannerView->loadAd(CreateAdRequest());
    banners.push_back(bannerView);
    return true;
}

bool AdmobScript::RequestCustomBanner() {
    const std::string& unit = AdIds::BannerId;
    // Integer division scales the top offset with the screen: a height of 1080 gives 83 and 720
    // gives 55. The horizontal offset is a fixed 5.
    const int y = engine::Device::screenHeight() / 13;
    customBannerView = engine::Banner::create(unit, engine::AdSize::mediumRectangle(), 5, y);
    banners.push_back(customBannerView);
    customBannerView->loadAd(CreateAdRequest());
    return true;
}

void AdmobScript::DestroyBanner() {
    // The slot is not cleared, so the null check here and in the hide and show methods tells
    // whether a banner was ever requested, not whether it still exists.
    if (bannerView) bannerView->destroy();
}

void AdmobScript::DestroyCustomBanner() {
    if (customBannerView) customBannerView->destroy();
}

void AdmobScript::DestroyAllBanners() {
    // Goes through the list rather than the two slots, so it also reaches banners that
    // CreateNewBanner pushed out of the slot.
    for (auto& b : banners) b->destroy();
}

void AdmobScript::HideBanner() {
    // Hiding leaves the banner in its slot, so ShowBanner can bring it back without a new request.
    if (bannerView) bannerView->hide();
}

void AdmobScript::ShowBanner() {
    if (bannerView) bannerView->show();
}

void AdmobScript::HideCustomBanner() {
    if (customBannerView) customBannerView->hide();
}

void AdmobScript::ShowCustomBanner() {
    if (customBannerView) customBannerView->show();
}

void AdmobScript::CleanSpace() {
    engine::Device::collectGarbage();
    engine::Device::unloadUnusedAssets();
}

// ---------------------------------------------------------------- full-screen ads

template <class Ad>
void AdmobScript::attachFullScreenHandlers(Ad& ad) {
    // The handlers capture a Ref instead of a raw pointer and look it up on each event, because an
    // ad can outlive the service.
    engine::Ref<AdmobScript> self(this);
    ad.opened.subscribe([self] {
        if (auto* s = self.get()) s->CanShowAppOpen = false;
    });
    // The close of an ad on screen still arrives after the one-second reload released it.
    ad.closed.subscribe([self] {
        // The gate reopens with a delay, so a return to the foreground caused by closing this ad
        // does not put an app-open ad right behind it. For an ad shown at 0 s and closed at 10 s,
        // the reload runs at 1 s and the gate opens at 13 s.
        if (auto* s = self.get()) s->invoke("SetAppOpenTrue", 3.0f);
    });
    // An ad that fails to show takes the same delayed path, so the gate cannot stay closed because
    // of an ad that never appeared.
    ad.failedToShow.subscribe([self](const engine::AdError&) {
        if (auto* s = self.get()) s->invoke("SetAppOpenTrue", 3.0f);
    });
}

void AdmobScript::SetAppOpenTrue() {
    // Reached through invoke by its name, which must stay the same as the entry in reflect. The
    // same holds for the delayed load methods.
    CanShowAppOpen = true;
}

void AdmobScript::LoadInterstitialAd() {
    // The current ad is released before the new one is requested, so until the callback stores a
    // replacement ShowInterstitialAd finds nothing to show.
    DestroyInterstitialAd();
    Log::info("Loading the interstitial ad.");
    // The unit comes from _adUnitId, copied from AdIds when the component was built. A later
    // change to AdIds::InterstitialId does not reach it, whereas the other kinds read AdIds at
    // each load.
    engine::InterstitialAd::load(
        _adUnitId, CreateRequest(),
        [self = engine::Ref<AdmobScript>(this)](std::shared_ptr<engine::InterstitialAd> ad,
                                                std::optional<engine::AdError> error) {
            AdmobScript* s = self.get();
            if (!s) return;
            // A failed load leaves the slot empty and is not retried here; the next attempt comes
            // from the reload that ShowInterstitialAd queues.
            if (!ad || error) {
                Log::error("interstitial failed : " + (error ? error->toString() : std::string()));
                return;
            }
            Log::info("Interstitial ad loaded with response : " + ad->responseInfo());
            s->interstitialAd = ad;
            s->attachFullScreenHandlers(*ad);
        });
}

bool AdmobScript::ShowInterstitialAd() {
    bool shown = false;
    if (interstitialAd && interstitialAd->canShowAd()) {
        Log::info("Showing interstitial ad.");
        interstitialAd->show();
        shown = true;
    } else {
        Log::error("Interstitial ad is not ready yet.");
    }
    // Queued on both paths: after a show it fetches the next ad, and after a miss it retries. The
    // result tells the caller whether show was called, not whether the user watched the ad.
    invoke("LoadInterstitialAd", 1.0f);
    return shown;
}

void AdmobScript::DestroyInterstitialAd() {
    if (!interstitialAd) return;
    interstitialAd->destroy();
    interstitialAd.reset();
}

void AdmobScript::LoadRewardedAd() {
    // The rewarded ad is a static member shared by the whole class, so this releases whichever ad
    // was stored last, and the callback assigns it without going through the instance.
    if (rewardedAd) {
        rewardedAd->destroy();
        rewardedAd.reset();
    }
    engine::RewardedAd::load(AdIds::RewardedId, CreateRequest(),
                             [self = engine::Ref<AdmobScript>(this)](std::shared_ptr<engine::RewardedAd> ad,
                                                                     std::optional<engine::AdError> error) {
                                 AdmobScript* s = self.get();
                                 if (!s || error || !ad) return;  // a rewarded miss is silent
                                 rewardedAd = ad;
                                 s->attachFullScreenHandlers(*ad);
                             });
}

bool AdmobScript::ShowRewardedAd() {
    bool shown;
    if (rewardedAd && rewardedAd->canShowAd()) {
        // The reward is only reported: no cash, time or progress comes with it.
        rewardedAd->show([](const engine::Reward& r) {
            Log::info("Rewarded ad rewarded the user. Type: " + r.type + ", amount: " + numberText(r.amount) +
                      ".");
        });
        shown = true;
    } else {
        // With no rewarded ad ready, the rewarded interstitial stands in and its result is
        // returned. Both kinds then get a reload one second later, one queued there and one below.
        shown = ShowRewardedInterstitialAd();
    }
    invoke("LoadRewardedAd", 1.0f);
    return shown;
}

void AdmobScript::LoadRewardedInterstitialAd() {
    // Same order as for the other kinds: destroy, clear the slot, then request. The slot stays
    // empty if the load fails.
    if (rewardedInterstitialAd) {
        rewardedInterstitialAd->destroy();
        rewardedInterstitialAd.reset();
    }
    Log::info("Loading the rewarded interstitial ad.");
    engine::RewardedInterstitialAd::load(
        AdIds::InterstitialRewardedId, CreateRequest(),
        [self = engine::Ref<AdmobScript>(this)](std::shared_ptr<engine::RewardedInterstitialAd> ad,
                                                std::optional<engine::AdError> error) {
            AdmobScript* s = self.get();
            if (!s) return;
            if (!ad || error) {
                Log::error("rewarded interstitial ad failed to load an ad with error : " +
                           (error ? error->toString() : std::string()));
                return;
            }
            s->rewardedInterstitialAd = ad;
            s->attachFullScreenHandlers(*ad);
        });
}

bool AdmobScript::ShowRewardedInterstitialAd() {
    bool shown = false;
    if (rewardedInterstitialAd && rewardedInterstitialAd->canShowAd()) {
        rewardedInterstitialAd->show([](const engine::Reward&) {});
        shown = true;
    }
    // Runs even when nothing was shown, so a call that finds the slot empty also starts the next
    // load attempt.
    invoke("LoadRewardedInterstitialAd", 1.0f);
    return shown;
}

// ---------------------------------------------------------------- app-open ad

AdmobScript::Clock::time_point AdmobScript::localNow() const {
    // Both the expiry time and the check against it use this host clock, so a test host can move
    // time forward.
    return world().host().now();
}

bool AdmobScript::IsAppOpenAdAvailable() const {
    // The pointer is tested first, so an old expiry time does no harm once the ad is gone. The
    // limit is exclusive: an ad stored at 10:00 is usable until just before 14:00.
    return appOpenAd && appOpenAd->canShowAd() && localNow() < appOpenExpireTime;
}

void AdmobScript::attachAppOpenHandlers(engine::AppOpenAd& ad) {
    engine::Ref<AdmobScript> self(this);
    ad.opened.subscribe([self] {
        Log::info("App open ad opened.");
        if (auto* s = self.get()) s->CanShowAppOpen = false;
    });
    ad.closed.subscribe([self] {
        Log::info("App open ad closed.");
        // LoadAppOpenAd drops the ad just shown if it can no longer be shown and requests another.
        // The gate opens again through SetAppOpenTrue, which the handlers of the other full-screen
        // kinds queue.
        if (auto* s = self.get()) s->LoadAppOpenAd();  // the gate stays closed
    });
    ad.impressionRecorded.subscribe([] { Log::info("App open ad recorded an impression."); });
    ad.clicked.subscribe([] { Log::info("App open ad recorded a click."); });
    ad.failedToShow.subscribe(
        [](const engine::AdError& e) { Log::info("App open ad failed to show with error: " + e.message); });
    ad.paid.subscribe([](const engine::AdValue& v) {
        Log::info(std::string("App open ad received a paid event.") + " (currency: " + v.currencyCode +
                  ", value: " + std::to_string(v.value));
    });
}

void AdmobScript::LoadAppOpenAd() {
    // A usable ad is kept, so repeated calls, such as one on each return with the gate closed, do
    // not throw away a good ad or send needless requests.
    if (IsAppOpenAdAvailable()) return;
    DestroyAppOpenAd();  // shown or expired
    engine::AppOpenAd::load(AdIds::AppOpenId, engine::ScreenOrientation::LandscapeLeft, CreateRequest(),
                            [self = engine::Ref<AdmobScript>(this)](std::shared_ptr<engine::AppOpenAd> ad,
                                                                    std::optional<engine::AdError> error) {
                                AdmobScript* s = self.get();
                                if (!s) return;
                                if (error) {
                                    Log::info("App open ad failed to load with error: " + error->message);
                                    return;
                                }
                                if (!ad) {
                                    Log::info("App open ad failed to load.");
                                    return;
                                }
                                Log::info("App Open ad loaded. Please background the app and return.");
                                s->appOpenAd = ad;
                                // The four hours count from the moment the ad arrives, not from
                                // the request: one requested at 10:00:00 and delivered at 10:00:05
                                // expires at 14:00:05.
                                s->appOpenExpireTime = s->localNow() + APPOPEN_TIMEOUT;
                                s->attachAppOpenHandlers(*ad);
                            });
}

void AdmobScript::DestroyAppOpenAd() {
    // The expiry time may stay as it is, because availability also needs a stored ad.
    if (!appOpenAd) return;
    appOpenAd->destroy();
    appOpenAd.reset();
}

void AdmobScript::appStateChanged(engine::Ref<AdmobScript> service, engine::AppState state) {
    // Possibly not the game thread: log here, do the ad work in the next frame.
    Log::info(std::string("App State is ") + engine::toString(state));
    // The Ref is moved into the task and looked up only when the task runs in the frame update, so
    // a service destroyed in between is skipped. Other states than Foreground end there after
    // being logged.
    engine::MainThreadExecutor::executeInUpdate([service = std::move(service), state] {
        if (state != engine::AppState::Foreground) return;
        if (auto* s = service.get()) s->ShowAppOpenAd();
    });
}

void AdmobScript::OnAppStateChanged(engine::AppState state) {
    // A direct call takes the same deferred path as the notifier, so its effect is not yet visible
    // when this returns.
    appStateChanged(engine::Ref<AdmobScript>(this), state);
}

void AdmobScript::ShowAppOpenAd() {
    // With the gate closed, this return only makes sure that an ad is on its way for a later one;
    // the next line needs the gate open and shows nothing.
    if (!CanShowAppOpen) LoadAppOpenAd();
    if (IsAppOpenAdAvailable() && CanShowAppOpen) appOpenAd->show();
    // The top banner goes on every return, shown ad or not.
    if (Ads* facade = Ads::Calling.get())
        facade->HideBanner();
    else
        HideBanner();
}

void AdmobScript::OpenAdInspector() {
    engine::AdInspector::open(
        [](std::optional<engine::AdError>) { engine::MainThreadExecutor::executeInUpdate([] {}); });
}

// ---------------------------------------------------------------- registration

void AdmobScript::reset() {
    // Drops just the two static members; the banners, the other ads and the gate belong to the
    // instance and are left alone.
    instance.reset();
    rewardedAd.reset();
}

void AdmobScript::reflect() {
    // The delayed calls above name SetAppOpenTrue and the three full-screen load methods by
    // string, so renaming an entry here means changing those strings too.
    engine::Reflect<AdmobScript>("AdmobScript")
        .field("CanShowAppOpen", &AdmobScript::CanShowAppOpen)
        .op("RequestCustomBanner", &AdmobScript::RequestCustomBanner)
        .op("DestroyBanner", &AdmobScript::DestroyBanner)
        .op("DestroyCustomBanner", &AdmobScript::DestroyCustomBanner)
        .op("DestroyAllBanners", &AdmobScript::DestroyAllBanners)
        .op("HideBanner", &AdmobScript::HideBanner)
        .op("ShowBanner", &AdmobScript::ShowBanner)
        .op("HideCustomBanner", &AdmobScript::HideCustomBanner)
        .op("ShowCustomBanner", &AdmobScript::ShowCustomBanner)
        .op("CleanSpace", &AdmobScript::CleanSpace)
        .op("LoadInterstitialAd", &AdmobScript::LoadInterstitialAd)
        .op("ShowInterstitialAd", &AdmobScript::ShowInterstitialAd)
        .op("DestroyInterstitialAd", &AdmobScript::DestroyInterstitialAd)
        .op("LoadRewardedAd", &AdmobScript::LoadRewardedAd)
        .op("ShowRewardedAd", &AdmobScript::ShowRewardedAd)
        .op("LoadRewardedInterstitialAd", &AdmobScript::LoadRewardedInterstitialAd)
        .op("ShowRewardedInterstitialAd", &AdmobScript::ShowRewardedInterstitialAd)
        .op("SetAppOpenTrue", &AdmobScript::SetAppOpenTrue)
        .op("LoadAppOpenAd", &AdmobScript::LoadAppOpenAd)
        .op("DestroyAppOpenAd", &AdmobScript::DestroyAppOpenAd)
        .op("OnAppStateChanged", &AdmobScript::OnAppStateChanged)
        .op("ShowAppOpenAd", &AdmobScript::ShowAppOpenAd)
        .op("OpenAdInspector", &AdmobScript::OpenAdInspector);
}

}  // namespace game
