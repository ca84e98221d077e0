/*
 * Switches the class-wide driving flag and tells the GameManager about it. GetInVehicle and
 * GetOutVehicle do nothing while drivingTimer is running or when the flag already has the wanted
 * value; update counts the timer down. awake publishes the component through manager, where
 * DriveVehical finds the drive button.
 */
#include "vehicles/GameControl.h"

#include "mission/GameManager.h"
#include "platform/Invariant.h"
#include "platform/Log.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace game {

namespace {
// May return null after logging; the callers then still complete the switch, without the manager's
// part.
GameManager* controller(const char* caller) {
    GameManager* gm = GameManager::instance.get();
    if (!gm) engine::Log::error(std::string("GameControl: ") + caller + ": no GameManager is registered");
    return gm;
}
}  // namespace

void GameControl::awake() {
    manager = engine::Ref<GameControl>(this);
}

void GameControl::update() {
    // Lands exactly on 0 instead of passing it, so the comparisons with 0 below are reliable.
    drivingTimer = engine::moveTowards(drivingTimer, 0.0f, engine::Time::deltaTime());
}

void GameControl::GetInVehicle() {
    if (drivingTimer != 0 || driving) return;
    driving = true;
    engine::Log::info("Driving");
    GameManager* gm = controller("GetInVehicle");
    if (gm) gm->CarHnsSystem();
    // Blocks both directions: a press to get out one second later finds 2 seconds left and is
    // ignored.
    drivingTimer = 3;
    if (gm) gm->Show_CarDrirection();
}

void GameControl::GetOutVehicle() {
    if (drivingTimer != 0 || !driving) return;
    driving = false;
    engine::Log::info("Not Driving");
    if (GameManager* gm = controller("GetOutVehicle")) gm->PlayerHnsSystem();
    drivingTimer = 3;
}

engine::SceneObject* GameControl::driveButton() {
    engine::invariant(bool(getInVehicle),
                      "GameControl: getInVehicle (the drive button) is set (scene contract)");
    return getInVehicle.get();
}

// The lockout timer belongs to the component, so it is not reset here.
void GameControl::resetClassState() {
    manager.reset();
    driving = false;
}

void GameControl::checkContract(engine::ContractCheck& c) const {
    c.requireSet(getInVehicle, "getInVehicle");
}

void GameControl::reflect() {
    engine::Reflect<GameControl>("GameControl")
        .field("getInVehicle", &GameControl::getInVehicle)
        .field("drivingTimer", &GameControl::drivingTimer)
        .op("GetInVehicle", &GameControl::GetInVehicle)
        .op("GetOutVehicle", &GameControl::GetOutVehicle)
        .op("Driving", &GameControl::Driving)
        .contract(&GameControl::checkContract);
}

}  // namespace game
