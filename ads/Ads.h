#pragma once
// The ads facade the game calls. For now this holds the facade's registration and ShowAds; the
// ad service behind it (banners, full-screen ads, app-open ads, rate-us) is still to come, so
// ShowAds only decides whether an interstitial is due and counts the requests.

#include <functional>

#include "platform/FieldCodecs.h"

namespace game {

class Ads : public engine::Component {
public:
    static inline engine::Ref<Ads> Calling;

    bool AmazonBuild = false;
    int interstitialRequests = 0;            // interstitials asked of the ad service
    std::function<void()> onInterstitialRequest;  // observer for tests and the runner

    void awake() override;
    // Shows an interstitial unless ads were removed ("adspurchased") or this is an Amazon build.
    void ShowAds();
    bool AdsPurchased() const;

    static void reflect();
};

}  // namespace game
