/*
 * Puts the shared ad unit identifiers and links back to their compiled-in values, undoing any
 * entry changed at run time, and registers the type by name.
 */
#include "ads/AdIds.h"

#include "platform/Reflection.h"

namespace game {

void AdIds::reset() {
    BannerId = adconfig::BannerId;
    NativeBannerId = adconfig::NativeBannerId;
    InterstitialId = adconfig::InterstitialId;
    RewardedId = adconfig::RewardedId;
    InterstitialRewardedId = adconfig::InterstitialRewardedId;
    AppOpenId = adconfig::AppOpenId;
    MoreGamesURL = adconfig::MoreGamesURL;
    PrivacyURL = adconfig::PrivacyURL;
    propertyID = adconfig::propertyID;
}

void AdIds::reflect() {
    engine::Reflect<AdIds>("AdIds");
}

}  // namespace game
