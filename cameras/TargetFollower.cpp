/*
 * Offers three entry points that each refresh the target, then call FollowTarget only if
 * m_UpdateType names them, so one setting picks the step. targetRigidbody is looked up in start
 * alone.
 */
#include "cameras/TargetFollower.h"

#include "platform/World.h"

namespace game {

void TargetFollower::start() {
    if (m_AutoTargetPlayer) FindAndTargetPlayer();
    if (auto* t = m_Target.get())
        targetRigidbody = engine::Ref<engine::RigidBody>(t->getComponent<engine::RigidBody>());
}

void TargetFollower::FindAndTargetPlayer() {
    if (auto* player = world().findWithTag("Player")) SetTarget(player);
}

void TargetFollower::SetTarget(engine::SceneObject* newTransform) {
    setTarget(newTransform);
}

// Without auto targeting a lost target stays lost. When no player is found the old reference is
// kept, and the search repeats at the next call.
void TargetFollower::retarget() {
    if (!m_AutoTargetPlayer) return;
    auto* t = m_Target.get();
    if (!t || !t->activeInHierarchy()) FindAndTargetPlayer();
}

void TargetFollower::fixedUpdate() {
    retarget();
    if (m_UpdateType == UpdateType::FixedUpdate) FollowTarget(engine::Time::deltaTime());
}

void TargetFollower::lateUpdate() {
    retarget();
    if (m_UpdateType == UpdateType::LateUpdate) FollowTarget(engine::Time::deltaTime());
}

void TargetFollower::ManualUpdate() {
    retarget();
    if (m_UpdateType == UpdateType::ManualUpdate) FollowTarget(engine::Time::deltaTime());
}

}  // namespace game
