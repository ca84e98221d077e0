#pragma once
// The ad service: one instance for the whole run, registered in `instance` and kept across scene
// loads. It starts the ads SDK, owns the top and custom banner slots, loads and shows the three
// full-screen kinds and the app-open ad, and keeps the app-open gate `CanShowAppOpen`.
//
// Game code never calls it directly; it goes through the facade `Ads`.
//
// Threads: everything runs on the game thread except OnAppStateChanged, which the SDK's notifier
// may call from any thread. That path only writes its log line and hands the rest to the SDK's
// main-thread executor; it never touches the component.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdIds.h"
#include "platform/AdsSdk.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace game {

class AdmobScript : public engine::Component {
public:
    using Clock = std::chrono::system_clock;

    static inline engine::Ref<AdmobScript> instance;

private:
    std::shared_ptr<engine::AppOpenAd> appOpenAd;

public:
    bool CanShowAppOpen = true;
    std::shared_ptr<engine::Banner> bannerView;
    std::shared_ptr<engine::Banner> customBannerView;
    std::vector<std::shared_ptr<engine::Banner>> banners;
    std::shared_ptr<engine::InterstitialAd> interstitialAd;
    static inline std::shared_ptr<engine::RewardedAd> rewardedAd;

private:
    std::shared_ptr<engine::RewardedInterstitialAd> rewardedInterstitialAd;
    std::string _adUnitId = AdIds::InterstitialId;
    Clock::time_point appOpenExpireTime{};

public:
    static constexpr std::chrono::hours APPOPEN_TIMEOUT{4};

    void awake() override;
    void onEnable() override;
    void start() override;

    // ---- banners
    bool RequestBannerAd(engine::AdSize size, engine::AdPosition position);
    bool CreateNewBanner(engine::AdSize size, engine::AdPosition position);
    bool RequestCustomBanner();
    void DestroyBanner();
    void DestroyCustomBanner();
    void DestroyAllBanners();
    void HideBanner();
    void ShowBanner();
    void HideCustomBanner();
    void ShowCustomBanner();
    engine::AdRequest CreateRequest() const;
    void CleanSpace();

    // ---- full-screen ads
    void LoadInterstitialAd();
    bool ShowInterstitialAd();
    void DestroyInterstitialAd();
    void LoadRewardedAd();
    bool ShowRewardedAd();
    void LoadRewardedInterstitialAd();
    bool ShowRewardedInterstitialAd();
    void SetAppOpenTrue();

    // ---- app-open ad
    bool IsAppOpenAdAvailable() const;
    void LoadAppOpenAd();
    void DestroyAppOpenAd();
    void OnAppStateChanged(engine::AppState state);
    void ShowAppOpenAd();
    void OpenAdInspector();

    // Read-only views for the facade, the front end and tests.
    const std::shared_ptr<engine::AppOpenAd>& loadedAppOpenAd() const { return appOpenAd; }
    const std::shared_ptr<engine::RewardedInterstitialAd>& loadedRewardedInterstitialAd() const {
        return rewardedInterstitialAd;
    }
    const std::string& interstitialUnitId() const { return _adUnitId; }
    Clock::time_point appOpenExpiry() const { return appOpenExpireTime; }

    // Tests: forget the registered service and the class-wide rewarded ad.
    static void reset();
    static void reflect();

private:
    engine::AdRequest CreateAdRequest() const;
    static void HandleInitCompleteAction(const engine::InitializationStatus& status);
    // The notifier's path: safe on any thread.
    static void appStateChanged(engine::Ref<AdmobScript> service, engine::AppState state);
    template <class Ad>
    void attachFullScreenHandlers(Ad& ad);
    void attachAppOpenHandlers(engine::AppOpenAd& ad);
    Clock::time_point localNow() const;

    bool duplicate_ = false;   // a later copy: destroyed before it does anything
    bool subscribed_ = false;  // to the app-state notifier, once
};

}  // namespace game
