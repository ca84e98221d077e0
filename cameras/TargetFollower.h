#pragma once
// Base of the camera rigs: finds the object tagged "Player" (when asked to) and follows a target
// in the update chosen by m_UpdateType. Derived rigs say how to follow in FollowTarget.

#include <cstdint>

#include "platform/FieldCodecs.h"
#include "platform/Physics.h"

namespace game {

class TargetFollower : public engine::Component {
public:
    enum class UpdateType : int32_t { FixedUpdate = 0, LateUpdate = 1, ManualUpdate = 2 };

    engine::Ref<engine::SceneObject> m_Target;
    bool m_AutoTargetPlayer = true;
    UpdateType m_UpdateType = UpdateType::FixedUpdate;
    engine::Ref<engine::RigidBody> targetRigidbody;

    engine::SceneObject* Target() const { return m_Target.get(); }
    void setTarget(engine::SceneObject* t) { m_Target = engine::Ref<engine::SceneObject>(t); }

    void start() override;
    void fixedUpdate() override;
    void lateUpdate() override;

    virtual void FollowTarget(float deltaTime) = 0;
    virtual void SetTarget(engine::SceneObject* newTransform);
    void FindAndTargetPlayer();
    void ManualUpdate();

protected:
    template <class T>
    static void reflectFollower(engine::Reflect<T>& r) {
        // Explicit template arguments: the members belong to this base, not to T.
        r.template field<engine::Ref<engine::SceneObject>>("m_Target", &T::m_Target)
            .template field<bool>("m_AutoTargetPlayer", &T::m_AutoTargetPlayer)
            .template field<UpdateType>("m_UpdateType", &T::m_UpdateType)
            .template field<engine::Ref<engine::RigidBody>>("targetRigidbody", &T::targetRigidbody)
            .template op<void, float>("FollowTarget", &T::FollowTarget)
            .template op<void, engine::SceneObject*>("SetTarget", &T::SetTarget)
            .template op<void>("FindAndTargetPlayer", &T::FindAndTargetPlayer)
            .template op<void>("ManualUpdate", &T::ManualUpdate);
    }

private:
    // A lost or hidden target is replaced by the player again.
    void retarget();
};

}  // namespace game

template <>
struct engine::EnumRange<game::TargetFollower::UpdateType>
    : engine::EnumRangeOf<game::TargetFollower::UpdateType::FixedUpdate,
                          game::TargetFollower::UpdateType::ManualUpdate> {};
