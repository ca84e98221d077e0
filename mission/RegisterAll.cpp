/*
 * Makes the game's component types known to the engine in a single pass. `registerAll` starts with
 * the engine's own types, goes on to the cutscene and mission components through their static
 * `reflect()`, and ends with the ads, cameras, vehicles, fittings and frontend groups. Cutscene
 * and mission components are listed one by one, so a new one needs its own call here.
 */
#include "mission/RegisterAll.h"

#include "ads/RegisterAds.h"
#include "cameras/RegisterCameras.h"
#include "fittings/RegisterFittings.h"
#include "frontend/RegisterFrontend.h"
#include "vehicles/RegisterVehicles.h"
#include "cutscenes/TimelineController.h"
#include "cutscenes/TimelineManager.h"
#include "cutscenes/TimelineEvents.h"
#include "mission/CarComponents.h"
#include "mission/CarConditioner.h"
#include "mission/Conditioner.h"
#include "mission/GameManager.h"
#include "mission/SmallTriggers.h"
#include "platform/EngineTypes.h"

namespace game {

void registerAll() {
    engine::registerEngineTypes();
    // Game components register here, each through its own static reflect().
    CarComponents::reflect();
    TimelineManager::reflect();
    TimelineController::reflect();
    TimelineEvents::reflect();
    GameManager::reflect();
    Conditioner::reflect();
    PlayerActorConditioner::reflect();
    CarConditioner::reflect();
    Check::reflect();
    FollowToBus::reflect();
    TvSystem::reflect();
    CityActivator::reflect();
    DelayTriggerEvent::reflect();
    registerAdsTypes();
    registerCamerasTypes();
    registerVehiclesTypes();
    registerFittingsTypes();
    registerFrontendTypes();
}

}  // namespace game
