#pragma once
// The walking camera: the rig follows the player's position, turns about the vertical axis with a
// finger dragged over the right part of the screen (or the middle mouse button on a desktop) and
// tilts its pivot; the camera sits at a fixed offset in the pivot with its own pitch. Optionally the
// player turns with the camera, or the rig turns toward a focus object instead of reading input.

#include "cameras/PivotBasedRigCamera.h"

namespace game {

class OrbitCamera : public PivotBasedRigCamera {
public:
    float m_MoveSpeed = 1;
    float m_TurnSpeed = 1.5f;
    float m_TurnSmoothing = 0;
    float m_TiltMax = 75;
    float m_TiltMin = 45;
    bool m_LockCursor = false;
    bool m_VerticalAutoReturn = false;
    float m_LookAngle = 0;
    float m_TiltAngle = 0;
    static constexpr float k_LookDistance = 100;  // declared look distance; nothing reads it
    engine::Vec3 m_PivotEulers{0, 0, 0};
    // Both targets are taken from the rig's pose when it is enabled; identity until then.
    engine::Quat m_PivotTargetRot{1, 0, 0, 0};
    engine::Quat m_TransformTargetRot{1, 0, 0, 0};
    float x = 0;
    float y = 0;
    bool Mobile = false;
    bool PlayerLock = false;
    float PlayerLockSpeed = 2;
    bool focus = false;
    engine::Ref<engine::SceneObject> focusTarget;
    float xRotationAnglePivot = 0;
    float xRotationAngleCam = 0;
    engine::Quat PlayerOffset{1, 0, 0, 0};
    float Distance = 0;
    float Height = 0;
    float Side = 0;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void FollowTarget(float deltaTime) override;
    void HandleRotationMovement();

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void readLookInput();
    void followFocus(float dt);
};

}  // namespace game
