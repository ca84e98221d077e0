/*
 * Registers the mission component types and gives `missionhud` a function through which it can
 * find the controller's canvas.
 */
#include "mission/RegisterMission.h"

#include "common/MissionHud.h"
#include "mission/CarConditioner.h"
#include "mission/Conditioner.h"
#include "mission/GameManager.h"
#include "mission/SmallTriggers.h"

namespace game {

namespace {
// Reads `GameManager::instance` on each call, so a replaced controller is picked up; null without
// a controller or canvas.
engine::SceneObject* controllerCanvas() {
    GameManager* gm = GameManager::instance.get();
    return gm ? gm->HUDCanvas.get() : nullptr;
}
}  // namespace

void registerMissionTypes() {
    GameManager::reflect();
    Conditioner::reflect();
    PlayerActorConditioner::reflect();
    CarConditioner::reflect();
    Check::reflect();
    FollowToBus::reflect();
    TvSystem::reflect();
    CityActivator::reflect();
    DelayTriggerEvent::reflect();
    missionhud::setCanvasLookup(&controllerCanvas);
}

}  // namespace game
