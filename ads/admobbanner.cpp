/*
 * Ties the top banner to this component's enabled state; without an Ads instance both callbacks do
 * nothing.
 */
#include "ads/admobbanner.h"

#include "ads/Ads.h"

namespace game {

void admobbanner::onEnable() {
    if (Ads* ads = Ads::Calling.get()) ads->ShowTopBanner();
}

void admobbanner::onDisable() {
    if (Ads* ads = Ads::Calling.get()) ads->HideBanner();
}

void admobbanner::reflect() {
    engine::Reflect<admobbanner>("admobbanner");
}

}  // namespace game
