#pragma once
// On the player character: getting into and out of the family car. While gettingOnCar is set a
// seven-phase state machine runs once a frame, each phase lasting as long as the character's
// animation of it: walk to the door handle, open the door, climb onto the seat, pull the door
// shut, sit (driving), climb out, shut the door. The phase is written into the animator's
// "CarStatus" so the controller plays the matching clip; a phase ends when its clip has played.
// The mode flag that starts and ends a ride is GameControl::driving.

#include <vector>

#include "common/CarComponents.h"
#include "mission/GameManager.h"
#include "platform/Animator.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Physics.h"
#include "platform/Ui.h"

namespace game {

// The phase; also the value written into "CarStatus" when it begins.
enum class PlayerCarStatus : int32_t {
    Idle = 0,
    OpenDoor = 1,
    inCar = 2,
    RollDoor = 3,
    Sit = 4,
    OutCar = 5,
    CloseDoor = 6
};
// Kept for the bike variant, which has no behaviour.
enum class PlayerBikeStatus : int32_t { Idle = 0, GettingOn = 1, Sit = 2, GettingOff = 3 };

class DriveVehical : public engine::Component {
public:
    PlayerCarStatus playerCarStatus = PlayerCarStatus::Idle;
    PlayerBikeStatus playerBikeStatus = PlayerBikeStatus::Idle;
    engine::Ref<GameManager> Manager;
    bool gettingOnBike = false;
    bool gettingOnCar = false;
    engine::Ref<CarComponents> carComponents;
    engine::Ref<engine::SceneObject> handleTrigger;
    engine::Ref<engine::SceneObject> door;
    engine::Ref<engine::SceneObject> sitPoint;
    engine::Ref<engine::Image> PlayerCtrl;
    engine::Ref<engine::Image> PlayerCtrlCam;
    engine::Ref<engine::SceneObject> BikeConrols;
    std::vector<engine::Ref<engine::Image>> CarControls;
    // Class-wide: from reaching the handle point until the exit motion begins.
    static inline bool onVehical = false;
    static inline bool OnBikes = false;
    engine::Ref<engine::SceneObject> bikeVehical;
    engine::Ref<engine::SceneObject> TruckVehical;
    engine::Ref<engine::SceneObject> ramp;
    bool carCamPosAdjusted = false;
    engine::Ref<engine::Animator> m_Animator;

    void start() override;
    void update() override;
    void onTriggerStay(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    // One frame of the state machine.
    void GetinCar();
    void RenableDriveByn();
    void PlayerCntActive();

    // Class-wide state back to a fresh start (test fixtures).
    static void resetClassState();

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void setDriveButton(bool on);
    void setPhysics(bool on);
    void setJoystickImages(bool on);
    void camAnim(bool on, bool in);  // in: "CamIn" true, "CamOut" false; the reverse otherwise
    float carSpeed();
    // Leaves the current phase for the next one with "CarStatus" set to its value.
    void nextPhase();
    void endSequence();
    bool warnedOnce(unsigned bit);

    unsigned warned_ = 0;
};

}  // namespace game

template <>
struct engine::EnumRange<game::PlayerCarStatus>
    : engine::EnumRangeOf<game::PlayerCarStatus::Idle, game::PlayerCarStatus::CloseDoor> {};
template <>
struct engine::EnumRange<game::PlayerBikeStatus>
    : engine::EnumRangeOf<game::PlayerBikeStatus::Idle, game::PlayerBikeStatus::GettingOff> {};
