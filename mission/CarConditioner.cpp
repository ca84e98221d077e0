/*
 * Ends a drive when the car enters a trigger volume, choosing the outcome by the name of the
 * volume's object. The three destinations call stopCar() and switch their volume off, so the same
 * one cannot fire again while it is inactive; two of them then request a cutscene. Water detaches
 * the camera at once and leaves the failure to a delayed GameOverFun(). Without a GameManager the
 * car still stops, but no cutscene is requested.
 */
#include "mission/CarConditioner.h"

#include "mission/GameManager.h"
#include "platform/Invariant.h"
#include "platform/Vehicle.h"

namespace game {

void CarConditioner::stopCar() {
    auto* car = sceneObject().getComponent<engine::VehicleController>();
    engine::invariant(car != nullptr, "CarConditioner: the car carries a VehicleController (scene contract)");
    car->setCanControl(false);
}

void CarConditioner::onTriggerEnter(engine::Collider& v) {
    engine::SceneObject& o = v.sceneObject();
    GameManager* gm = GameManager::instance.get();
    const std::string& name = o.name();
    if (name == "Park") {
        stopCar();
        o.setActive(false);
        if (gm) gm->requestCutscene(Cutscene::ParkEnter);
    }
    if (name == "ParkHome") {
        stopCar();
        o.setActive(false);
        if (gm) gm->requestCutscene(Cutscene::Kids_Return);
    } else if (name == "Stop") {
        stopCar();
        if (gm && gm->levels) {
            // These paths start at levels, so the level number comes first: "7/3" is child "3" of
            // level 7.
            if (gm->currentLevel == 7) {
                if (auto* marker = gm->levels->childAt("7/3")) marker->setActive(false);
            } else if (gm->currentLevel == 6) {
                if (auto* marker = gm->levels->childAt("6/4")) marker->setActive(false);
            }
        }
        o.setActive(false);
    } else if (name == "waterPlane") {
        if (gm && gm->CarCam)
            if (auto* cam = gm->CarCam->getComponent<engine::CarCamera>()) cam->setCar(nullptr);
        // The string must match the op name registered in reflect().
        invoke("GameOverFun", 3.0f);
    }
}

void CarConditioner::GameOverFun() {
    if (GameManager* gm = GameManager::instance.get()) gm->GameOver();
    destroy();
}

// The destinations take the controls away through the car's own controller.
void CarConditioner::checkContract(engine::ContractCheck& c) const {
    // The same condition that stopCar() enforces at a destination.
    c.require(sceneObject().getComponent<engine::VehicleController>() != nullptr,
              "its object has no VehicleController");
}

void CarConditioner::reflect() {
    engine::Reflect<CarConditioner>("CarConditioner")
        .op("GameOverFun", &CarConditioner::GameOverFun)
        .contract(&CarConditioner::checkContract);
}

}  // namespace game
