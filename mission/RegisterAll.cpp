#include "mission/RegisterAll.h"

#include "ads/RegisterAds.h"
#include "cutscenes/TimelineController.h"
#include "cutscenes/TimelineManager.h"
#include "mission/CarComponents.h"
#include "platform/EngineTypes.h"

namespace game {

void registerAll() {
    engine::registerEngineTypes();
    // Game components register here, each through its own static reflect().
    CarComponents::reflect();
    TimelineManager::reflect();
    TimelineController::reflect();
    registerAdsTypes();
}

}  // namespace game
