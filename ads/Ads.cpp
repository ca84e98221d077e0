#include "ads/Ads.h"

#include "mission/GameVocabulary.h"
#include "platform/World.h"

namespace game {

void Ads::awake() {
    if (Calling) return;
    Calling = engine::Ref<Ads>(this);
    sceneObject().dontDestroyOnLoad();
}

bool Ads::AdsPurchased() const { return world().settings().getInt(keys::adspurchased) != 0; }

void Ads::ShowAds() {
    if (AdsPurchased() || AmazonBuild) return;
    ++interstitialRequests;
    if (onInterstitialRequest) onInterstitialRequest();
}

void Ads::reflect() {
    engine::Reflect<Ads>("Ads").field("AmazonBuild", &Ads::AmazonBuild).op("ShowAds", &Ads::ShowAds);
}

}  // namespace game
