/*
 * Runs the reflect function of seven ads types in turn, so that one call registers them all with
 * the engine.
 */
#include "ads/RegisterAds.h"

#include "ads/AdIds.h"
#include "ads/AdmobScript.h"
#include "ads/Ads.h"
#include "ads/Demo.h"
#include "ads/PopupView.h"
#include "ads/admobbanner.h"
#include "ads/nativebanner.h"

namespace game {

void registerAdsTypes() {
    AdIds::reflect();
    AdmobScript::reflect();
    Ads::reflect();
    admobbanner::reflect();
    nativebanner::reflect();
    Demo::reflect();
    PopupView::reflect();
}

}  // namespace game
