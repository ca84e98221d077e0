/*
 * Searches the rig's hierarchy for a camera and takes that camera's parent as the pivot. awake
 * stores both for the derived rigs, while checkRig repeats the search without storing anything and
 * reports the same two conditions. A missing camera or parent is logged and leaves its reference
 * empty, so users of m_Cam and m_Pivot must test them.
 */
#include "cameras/PivotBasedRigCamera.h"

#include "platform/Contract.h"
#include "platform/Log.h"
#include "platform/Rendering.h"

namespace game {

engine::SceneObject* PivotBasedRigCamera::findRigCamera(const engine::SceneObject& rig) {
    if (rig.getComponent<engine::Camera>()) return const_cast<engine::SceneObject*>(&rig);
    for (auto& ch : rig.children()) {
        // An inactive child hides its whole subtree, even if a camera below it is active itself.
        if (!ch->activeSelf()) continue;
        if (auto* found = findRigCamera(*ch)) return found;
    }
    return nullptr;
}

void PivotBasedRigCamera::awake() {
    engine::SceneObject* cam = findRigCamera(sceneObject());
    m_Cam = engine::Ref<engine::SceneObject>(cam);
    // A camera on the rig object itself makes the rig's own parent the pivot.
    m_Pivot = engine::Ref<engine::SceneObject>(cam ? cam->parent() : nullptr);
    if (!cam)
        engine::Log::error("Camera rig " + sceneObject().path() +
                           ": no camera on the rig or among its active descendants");
    else if (!cam->parent())
        engine::Log::error("Camera rig " + sceneObject().path() + ": the camera " + cam->path() +
                           " has no parent to tilt");
}

void PivotBasedRigCamera::checkRig(engine::ContractCheck& check) const {
    engine::SceneObject* cam = findRigCamera(sceneObject());
    if (!check.require(cam != nullptr, "no camera on the rig or among its active descendants")) return;
    check.require(cam->parent() != nullptr,
                  "the camera " + cam->path() + " has no parent to serve as the pivot");
}

}  // namespace game
