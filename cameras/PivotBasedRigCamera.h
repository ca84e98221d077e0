#pragma once
// A rig of three levels: the rig (yaw), the pivot (tilt) and the camera under it. Finds the camera
// and its pivot when the rig is created.

#include "cameras/TargetFollower.h"

namespace game {

class PivotBasedRigCamera : public TargetFollower {
public:
    engine::Ref<engine::SceneObject> m_Cam;
    engine::Ref<engine::SceneObject> m_Pivot;
    engine::Vec3 m_LastTargetPosition{0, 0, 0};

    void awake() override;

    // The first camera on the rig or its active descendants, depth first; null when there is none.
    // Only the descendants' own active flags count, so it also answers for a rig not yet shown.
    static engine::SceneObject* findRigCamera(const engine::SceneObject& rig);

protected:
    template <class T>
    static void reflectRig(engine::Reflect<T>& r) {
        reflectFollower(r);
        r.template field<engine::Ref<engine::SceneObject>>("m_Cam", &T::m_Cam)
            .template field<engine::Ref<engine::SceneObject>>("m_Pivot", &T::m_Pivot)
            .template field<engine::Vec3>("m_LastTargetPosition", &T::m_LastTargetPosition);
    }
    void checkRig(engine::ContractCheck& check) const;
};

}  // namespace game
