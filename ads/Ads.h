#pragma once
// The ads facade: the one entry point through which the game asks for ads and store links. Its
// registered instance `Calling` survives scene loads. It decides the top banner kind ("banner")
// and whether interstitials are shown at all ("adspurchased", Amazon builds), asks the ad service
// for the first loads at start, opens the store pages and documents through the device, and
// offers the rate-us dialog.

#include <functional>
#include <string>

#include "platform/AdsSdk.h"
#include "platform/FieldCodecs.h"
#include "platform/Popups.h"

namespace game {

enum class BannerType { Banner = 0, SmartBanner = 1 };
enum class APKFor { Android = 0, Amazon = 1 };

const char* toString(APKFor store);

// The log line of the rate-us popup's answer, the same from the menu and from a level.
void logRateAnswer(engine::RateState state);

class Ads : public engine::Component {
public:
    static inline engine::Ref<Ads> Calling;

    bool AmazonBuild = false;
    std::string PathOnStore;
    BannerType defaultBannerType = BannerType::Banner;  // scene input
    APKFor apkFor = APKFor::Android;                    // scene input

    int interstitialRequests = 0;                 // interstitials ShowAds asked for
    std::function<void()> onInterstitialRequest;  // observer for tests and the runner

    // Stored-settings properties ("AdsStatus", "banner", "adspurchased").
    bool AdsStatus() const;
    void setAdsStatus(bool on);
    int Banner() const;
    void setBanner(int kind);
    bool AdsPurchased() const;
    void setAdsPurchased(bool on);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void start() override;

    // Shows an interstitial unless ads were removed ("adspurchased") or this is an Amazon build.
    void ShowAds();
    bool ShowInterstitial();
    bool ShowRewardedAd();
    bool ShowInterstitialRewardedAd();
    bool AdOpenAd();
    bool ShowBanner(engine::AdSize size, engine::AdPosition position);
    bool ShowTopBanner();
    void HideBanner();
    bool ShowCustomBanner();
    void HideCustomBanner();
    void HideGivenBanner(BannerType type);
    void RemoveAds();
    void Show_Rating();
    void More_Games();
    void ShowPrivacyDocument();
    void OnRatePopUp();
    void AmazonAds();
    void LogScreen(std::string msg);

    // The store page prefix of a build for a store; the package identifier is appended.
    static std::string storePrefix(APKFor store);
    // Tests: forget the registered facade.
    static void reset();
    static void reflect();

private:
    void OnRateUSPopupComplete(engine::RateState state);

    int rateSubscription_ = 0;
};

}  // namespace game

template <>
struct engine::EnumRange<game::BannerType>
    : engine::EnumRangeOf<game::BannerType::Banner, game::BannerType::SmartBanner> {};
template <>
struct engine::EnumRange<game::APKFor> : engine::EnumRangeOf<game::APKFor::Android, game::APKFor::Amazon> {};
