/*
 * Trades the top banner for the custom one on enable and reverses that on disable, hiding before
 * showing; without an Ads instance nothing happens.
 */
#include "ads/nativebanner.h"

#include "ads/Ads.h"

namespace game {

void nativebanner::onEnable() {
    Ads* ads = Ads::Calling.get();
    if (!ads) return;
    ads->HideBanner();
    ads->ShowCustomBanner();
}

void nativebanner::onDisable() {
    Ads* ads = Ads::Calling.get();
    if (!ads) return;
    ads->HideCustomBanner();
    ads->ShowTopBanner();
}

void nativebanner::reflect() {
    engine::Reflect<nativebanner>("nativebanner");
}

}  // namespace game
