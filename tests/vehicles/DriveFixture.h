#pragma once
// The mission fixture with what getting into the car needs: a real car (body, box, raycast
// vehicle) with its handle point, handle volume, seat, door and camera-animation object; a walking
// player with a capsule, rigid body and animator whose "Drive Car" state lasts by "CarStatus";
// the cameras, car controls, joystick images, marker system and the drive button with GameControl.

#include <map>

#include "mission/MissionFixture.h"
#include "mission/TriggerBodies.h"
#include "platform/NavMarkers.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "vehicles/DriveVehical.h"
#include "vehicles/GameControl.h"

namespace vehicles_test {

using namespace engine;
using namespace game;

// Clip lengths in seconds by "CarStatus" (1 open door ... 6 shut the door).
using ClipLengths = std::map<int, float>;
inline const ClipLengths kClips = {{1, 1.0f}, {2, 1.5f}, {3, 1.0f}, {4, 1.0f}, {5, 1.5f}, {6, 1.0f}};

inline std::shared_ptr<const AnimatorController> playerController(const ClipLengths& clips) {
    auto c = std::make_shared<AnimatorController>();
    c->parameters = {{"Carrying", AnimatorParameterType::Bool, 0},
                     {"waterTred", AnimatorParameterType::Trigger, 0},
                     {"CarStatus", AnimatorParameterType::Float, 0},
                     {"DriveCar", AnimatorParameterType::Bool, 0}};
    c->states.push_back({"Idle", 1.0f, -1, {}});
    c->states.push_back({"Drive Car", 1.0f, 2, clips});
    // Held while "DriveCar" is on; back to Idle once the last clip has played with it off.
    AnimatorTransition out;
    out.from = 1;
    out.to = 0;
    out.exitTime = 1.0f;
    out.conditions.push_back({3, AnimatorCondition::Mode::False, 0});
    c->transitions.push_back(out);
    return c;
}

struct Drive {
    mission_test::Mission m;
    mission_test::Walker walker;
    SceneObject& car;
    SceneObject *handle, *handleVolume, *seat, *door, *camAnim;
    SceneObject *playerCam, *carCam, *carControls, *joystick, *joystickBase, *driveBtn;
    VehicleController* vehicle;
    NavigationMarkerSystem* hns;
    GameControl* control;
    DriveVehical* drive;

    explicit Drive(int level, const ClipLengths& clips = kClips)
        : m(level), walker(m.world, *m.player), car(*m.car) {
        GameControl::resetClassState();
        DriveVehical::resetClassState();
        m.anim->setController(playerController(clips));

        car.transform().setPosition({0, 1.2f, 10});
        car.addComponent<BoxCollider>().setSize({1.8f, 1.0f, 4.0f});
        car.addComponent<RigidBody>().setMass(1000);
        vehicle = &car.addComponent<VehicleController>();
        auto& parts = *car.getComponent<CarComponents>();
        handle = &car.addChild("HandlePoint");
        handle->transform().setLocalPosition({-1.5f, -1.2f, 0.5f});
        handle->transform().setLocalEulerAngles({6, 90, 4});
        handleVolume = &car.addChild("HandleVolume");
        mission_test::makeVolume(*handleVolume, "HandleVolume", {-1.7f, 0, 10.5f}, "HandleTrigger");
        handleVolume->transform().setLocalPosition({-1.7f, -1.2f, 0.5f});
        seat = &car.addChild("Seat");
        seat->transform().setLocalPosition({-0.4f, 0, 0.3f});
        door = &car.addChild("Door");
        door->transform().setLocalPosition({-0.9f, 0, 0.6f});
        camAnim = &car.addChild("CamAnim");
        camAnim->addComponent<Animator>().setController(mission_test::controllerWith(
            {{"CamIn", AnimatorParameterType::Bool}, {"CamOut", AnimatorParameterType::Bool}}));
        camAnim->setActive(false);
        parts.handleTrigger = handle->ref();
        parts.sitPoint = seat->ref();
        parts.door = door->ref();
        parts.CamAnim = camAnim->ref();

        playerCam = &m.world.createObject("playerCam");
        auto& walkCam = playerCam->addComponent<Camera>();
        carCam = &m.world.createObject("CarCam");
        auto& rcc = carCam->addComponent<Camera>();
        carCam->addComponent<CarCamera>().setCar(vehicle);
        carCam->setActive(false);
        carControls = &m.world.createObject("CarControls");
        carControls->addComponent<engine::CarControls>();
        carControls->setActive(false);
        joystickBase = &m.world.createObject("JoystickBase");
        joystickBase->addComponent<Image>();
        joystick = &joystickBase->addChild("Joystick");
        joystick->addComponent<Image>();
        hns = &m.world.createObject("Markers").addComponent<NavigationMarkerSystem>();
        m.gm->playerCam = playerCam->ref();
        m.gm->CarCam = carCam->ref();
        m.gm->RccCam = Ref<Camera>(&rcc);
        m.gm->PlayerCam = Ref<Camera>(&walkCam);
        m.gm->CarControls = carControls->ref();
        m.gm->playerCnt = joystick->ref();
        m.gm->hns = Ref<NavigationMarkerSystem>(hns);

        driveBtn = &m.world.createObject("DriveBtn");
        driveBtn->setActive(false);
        auto& gco = m.world.createObject("GameControl");
        control = &gco.addComponent<GameControl>();
        control->getInVehicle = driveBtn->ref();
        drive = &m.player->addComponent<DriveVehical>();

        m.begin();
        m.world.runFor(1.0);  // the car settles on its suspension
    }
    ~Drive() {
        GameControl::resetClassState();
        DriveVehical::resetClassState();
    }

    World& world() { return m.world; }
    void frame() { m.world.frame(1.0f / 60); }
    PlayerCarStatus phase() const { return drive->playerCarStatus; }
    // Runs frames until the sequence is in `p`; false after `maxSeconds`.
    bool runUntil(PlayerCarStatus p, double maxSeconds = 10) {
        double until = m.world.unscaledTime() + maxSeconds;
        while (phase() != p && m.world.unscaledTime() < until) frame();
        return phase() == p;
    }
    template <class Pred>
    bool runUntil(Pred pred, double maxSeconds = 10) {
        double until = m.world.unscaledTime() + maxSeconds;
        while (!pred() && m.world.unscaledTime() < until) frame();
        return pred();
    }
    // Beside the driver door, inside the handle volume.
    bool walkToDoor() { return walker.walkTo(handleVolume->transform().position() + Vec3(-0.3f, 0, 0)); }
    float doorYaw() const { return door->transform().localEulerAngles().y; }
    bool physicsOn() const {
        return !m.player->getComponent<RigidBody>()->isKinematic() &&
               m.player->getComponent<CapsuleCollider>()->enabled();
    }
    bool joystickShown() const {
        return joystick->getComponent<Image>()->enabled() && joystickBase->getComponent<Image>()->enabled();
    }
    // Gets in from beside the door and runs until seated.
    bool getSeated() {
        if (!walkToDoor()) return false;
        control->GetInVehicle();
        return runUntil(PlayerCarStatus::Sit, 15);
    }
};

}  // namespace vehicles_test
