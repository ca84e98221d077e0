#pragma once
// The driving mode: one class-wide flag that the car entry sequence watches, switched by the drive
// button, with a three-second lockout after every switch so that one press cannot switch twice.

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"

namespace game {

class GameControl : public engine::Component {
public:
    // The component of the current mission scene.
    static inline engine::Ref<GameControl> manager;
    engine::Ref<engine::SceneObject> getInVehicle;  // the drive button
    // Class-wide: keeps its value across scene loads.
    static inline bool driving = false;
    float drivingTimer = 0;  // seconds of lockout left

    void awake() override;
    void update() override;

    void GetInVehicle();
    void GetOutVehicle();
    void Driving(bool status) { driving = status; }

    // The drive button; the scene contract guarantees it.
    engine::SceneObject* driveButton();

    // Class-wide state back to a fresh start (test fixtures).
    static void resetClassState();

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

}  // namespace game
