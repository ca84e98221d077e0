#include "game/RegisterAll.h"

#include "ads/RegisterAds.h"
#include "cameras/RegisterCameras.h"
#include "common/RegisterCommon.h"
#include "cutscenes/RegisterCutscenes.h"
#include "fittings/RegisterFittings.h"
#include "frontend/RegisterFrontend.h"
#include "mission/RegisterMission.h"
#include "platform/EngineTypes.h"
#include "sound/RegisterSound.h"
#include "vehicles/RegisterVehicles.h"

namespace game {

void registerAll() {
    engine::registerEngineTypes();
    // Each game folder registers its own components, each through its own static reflect().
    registerCommonTypes();
    registerCutscenesTypes();
    registerMissionTypes();
    registerAdsTypes();
    registerCamerasTypes();
    registerVehiclesTypes();
    registerFittingsTypes();
    registerFrontendTypes();
    registerSoundTypes();
}

}  // namespace game
