#include "ads/RegisterAds.h"

#include "ads/Ads.h"

namespace game {

void registerAdsTypes() { Ads::reflect(); }

}  // namespace game
