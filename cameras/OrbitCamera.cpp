/*
 * Turns look input into yaw on the rig and tilt on the pivot, while FollowTarget eases the rig
 * toward its target's position. update drives the rotation; the base class calls FollowTarget from
 * the update chosen by m_UpdateType. The look deltas live in x and y between steps: the yaw uses
 * those of the step before, the tilt those just read. With focus and a focusTarget set, the rig
 * turns toward that object and the input is not read. The pivot and camera found in awake may be
 * missing, and the steps that need them are then passed over.
 */
#include "cameras/OrbitCamera.h"

#include <algorithm>
#include <limits>

#include "platform/Contract.h"
#include "platform/Input.h"
#include "platform/World.h"

namespace game {

using engine::Input;
using engine::Quat;
using engine::Vec3;

namespace {

// The rig's turn about the vertical axis only.
Quat yawOf(const Quat& q) {
    // Dropping x and z and normalising keeps just the turn about y. A half turn about x has w and
    // y both 0, and glm's normalize then returns the identity.
    return glm::normalize(Quat(q.w, 0, q.y, 0));
}

void setCursor(bool locked) {
    Input::setCursorLock(locked ? engine::CursorLockMode::Locked : engine::CursorLockMode::None);
    Input::setCursorVisible(!locked);
}

}  // namespace

void OrbitCamera::awake() {
    // The base finds m_Cam and m_Pivot, and onEnable reads the pivot's pose, so this has to come
    // first.
    PivotBasedRigCamera::awake();
    setCursor(m_LockCursor);
}

void OrbitCamera::onEnable() {
    if (auto* pivot = m_Pivot.get()) {
        // Of these angles only y and z are used later; HandleRotationMovement puts the tilt in
        // place of x.
        m_PivotEulers = pivot->transform().eulerAngles();
        m_PivotTargetRot = pivot->transform().localRotation();
    }
    m_TransformTargetRot = transform().localRotation();
    auto platform = world().host().platform();
    Mobile =
        platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::IPhonePlayer;
}

void OrbitCamera::onDisable() {
    // Frees the cursor whatever m_LockCursor says, so a disabled rig does not keep it captured.
    setCursor(false);
}

void OrbitCamera::update() {
    HandleRotationMovement();
    // onEnable does not lock the cursor again after onDisable has freed it; releasing the left
    // button does.
    if (m_LockCursor && Input::getMouseButtonUp(0)) setCursor(true);
}

// The share of the remaining way covered per call is m_MoveSpeed * deltaTime: speed 1 and a step
// of 0.02 cover 2 percent. The camera's offset is eased in its parent's space by the same share,
// so changes to Distance, Height or Side glide in rather than jump.
void OrbitCamera::FollowTarget(float deltaTime) {
    auto* target = m_Target.get();
    if (!target) return;
    transform().setPosition(
        engine::lerpClamped(transform().position(), target->transform().position(), m_MoveSpeed * deltaTime));
    if (auto* cam = m_Cam.get())
        cam->transform().setLocalPosition(engine::lerpClamped(
            cam->transform().localPosition(), Vec3(Side, -Height, -Distance), m_MoveSpeed * deltaTime));
}

void OrbitCamera::HandleRotationMovement() {
    // Paused: the rig neither turns nor reads input.
    if (engine::Time::timeScale() < std::numeric_limits<float>::denorm_min()) return;
    const float dt = engine::Time::deltaTime();

    // With focus on, the yaw is read back from the rig, so that input carries on from the
    // direction it faces when focus ends, not from an old angle.
    if (focus)
        m_LookAngle = transform().localEulerAngles().y;
    else
        m_LookAngle += x * m_TurnSpeed;
    // The pitch xRotationAnglePivot goes onto the rig itself here, not onto m_Pivot, and roll is
    // held at 0.
    m_TransformTargetRot = engine::quatFromEuler(Vec3(xRotationAnglePivot, m_LookAngle, 0));
    if (auto* cam = m_Cam.get()) cam->transform().setLocalEulerAngles(Vec3(xRotationAngleCam, 0, 0));

    if (focus && focusTarget) {
        followFocus(dt);
        return;
    }

    // The rig's new rotation is written further down, so the target eases toward the yaw of the
    // previous step, with PlayerOffset applied on top.
    if (PlayerLock)
        if (auto* target = m_Target.get())
            target->transform().setRotation(engine::slerpClamped(target->transform().rotation(),
                                                                 yawOf(transform().rotation()) * PlayerOffset,
                                                                 PlayerLockSpeed * dt));

    // The yaw target is already computed, so the new x turns the rig in the next step, while the
    // new y tilts the pivot in this one.
    readLookInput();

    // With auto return the tilt follows y directly: y 0.5 and m_TiltMin 45 give -22.5, and y 0
    // gives level. Otherwise it accumulates within -m_TiltMin to m_TiltMax: tilt 10, y 2 and
    // m_TurnSpeed 1.5 give 7.
    if (m_VerticalAutoReturn)
        m_TiltAngle =
            y > 0 ? engine::lerpClamped(0.0f, -m_TiltMin, y) : engine::lerpClamped(0.0f, m_TiltMax, -y);
    else
        m_TiltAngle = std::clamp(m_TiltAngle - y * m_TurnSpeed, -m_TiltMin, m_TiltMax);

    m_PivotTargetRot = engine::quatFromEuler(Vec3(m_TiltAngle, m_PivotEulers.y, m_PivotEulers.z));

    auto* pivot = m_Pivot.get();
    // A larger m_TurnSmoothing turns faster, since it scales the share covered per step: 5 at a
    // frame time of 0.02 covers 10 percent. Zero or less snaps straight to the targets.
    if (m_TurnSmoothing > 0) {
        const float t = m_TurnSmoothing * dt;
        if (pivot)
            pivot->transform().setLocalRotation(
                engine::slerpClamped(pivot->transform().localRotation(), m_PivotTargetRot, t));
        transform().setLocalRotation(
            engine::slerpClamped(transform().localRotation(), m_TransformTargetRot, t));
    } else {
        if (pivot) pivot->transform().setLocalRotation(m_PivotTargetRot);
        transform().setLocalRotation(m_TransformTargetRot);
    }
}

// Leaves the deltas in x and y for HandleRotationMovement. On a desktop they drop to 0 when the
// middle button is up; on mobile they keep their values until a touch moves in the turn zone or
// ends.
void OrbitCamera::readLookInput() {
    if (!Mobile) {
        if (Input::getMouseButton(2)) {
            x = Input::getAxis("Mouse X");
            y = Input::getAxis("Mouse Y");
        } else {
            x = y = 0;
        }
        return;
    }
    // Only the right part of the screen turns the camera; the left part belongs to the joystick.
    const float turnZone = static_cast<float>(world().host().screenWidth()) / 2.5f;
    // Touches are taken in order, so the last one that moved in the zone or ended decides. Those
    // over the UI are passed over, their end included. On a screen 2000 wide, moves count beyond x
    // 800.
    for (const engine::Touch& touch : Input::touches()) {
        if (Input::isPointerOverUi(touch.fingerId)) continue;
        if (touch.phase == engine::TouchPhase::Ended) {
            x = y = 0;
        } else if (touch.phase == engine::TouchPhase::Moved && touch.position.x > turnZone) {
            // A deltaPosition.x of 20 gives x 2, which at m_TurnSpeed 1.5 turns the yaw by 3
            // degrees.
            x = 0.1f * touch.deltaPosition.x;
            y = 0.1f * touch.deltaPosition.y;
        }
    }
}

// The caller has checked focusTarget. The rig takes the full look rotation, pitch included, and
// its first child, rather than m_Pivot, gets xRotationAnglePivot. With PlayerLock the target takes
// the rig's yaw at once, without the easing and PlayerOffset used outside focus.
void OrbitCamera::followFocus(float dt) {
    Vec3 toFocus = focusTarget->transform().position() - transform().position();
    transform().setRotation(engine::slerpClamped(
        transform().rotation(), engine::lookRotation(toFocus, engine::kUp), PlayerLockSpeed * dt));
    if (auto* first = sceneObject().child(0))
        first->transform().setLocalEulerAngles(Vec3(xRotationAnglePivot, 0, 0));
    if (PlayerLock)
        if (auto* target = m_Target.get()) target->transform().setRotation(yawOf(transform().rotation()));
}

void OrbitCamera::checkContract(engine::ContractCheck& check) const {
    checkRig(check);
}

void OrbitCamera::reflect() {
    engine::Reflect<OrbitCamera> r("OrbitCamera");
    reflectRig(r);
    r.field("m_MoveSpeed", &OrbitCamera::m_MoveSpeed)
        .field("m_TurnSpeed", &OrbitCamera::m_TurnSpeed)
        .field("m_TurnSmoothing", &OrbitCamera::m_TurnSmoothing)
        .field("m_TiltMax", &OrbitCamera::m_TiltMax)
        .field("m_TiltMin", &OrbitCamera::m_TiltMin)
        .field("m_LockCursor", &OrbitCamera::m_LockCursor)
        .field("m_VerticalAutoReturn", &OrbitCamera::m_VerticalAutoReturn)
        .field("m_LookAngle", &OrbitCamera::m_LookAngle)
        .field("m_TiltAngle", &OrbitCamera::m_TiltAngle)
        .field("m_PivotEulers", &OrbitCamera::m_PivotEulers)
        .field("m_PivotTargetRot", &OrbitCamera::m_PivotTargetRot)
        .field("m_TransformTargetRot", &OrbitCamera::m_TransformTargetRot)
        .field("x", &OrbitCamera::x)
        .field("y", &OrbitCamera::y)
        .field("Mobile", &OrbitCamera::Mobile)
        .field("PlayerLock", &OrbitCamera::PlayerLock)
        .field("PlayerLockSpeed", &OrbitCamera::PlayerLockSpeed)
        .field("focus", &OrbitCamera::focus)
        .field("focusTarget", &OrbitCamera::focusTarget)
        .field("xRotationAnglePivot", &OrbitCamera::xRotationAnglePivot)
        .field("xRotationAngleCam", &OrbitCamera::xRotationAngleCam)
        .field("PlayerOffset", &OrbitCamera::PlayerOffset)
        .field("Distance", &OrbitCamera::Distance)
        .field("Height", &OrbitCamera::Height)
        .field("Side", &OrbitCamera::Side)
        .op("HandleRotationMovement", &OrbitCamera::HandleRotationMovement)
        .contract(&OrbitCamera::checkContract);
}

}  // namespace game
