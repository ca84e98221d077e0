#include "cameras/CameraWallGuard.h"

#include <algorithm>

#include "cameras/OrbitCamera.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"

namespace game {

namespace {

// How far along the ray from `from` through `to` (in units of the distance between them) the
// first solid collider lies that is not the character's own, looking `beyond` past `to`; none: 2.
float wallAt(engine::PhysicsWorld& physics, const engine::SceneObject& who, engine::Vec3 from,
             engine::Vec3 to, float beyond) {
    engine::Vec3 ray = to - from;
    float length = glm::length(ray);
    if (!(length > 1e-4f)) return 2.0f;
    engine::Vec3 dir = ray / length;
    // Her own colliders (her body, what she carries) are not walls: the ray passes through them.
    engine::RaycastHit hit;
    if (!physics.raycast(from, dir, length + beyond, hit, false, &who)) return 2.0f;
    return hit.distance / length;
}

}  // namespace

void CameraWallGuard::lateUpdate() {
    if (!target || !target->activeInHierarchy())
        target = engine::Ref<engine::SceneObject>(world().findWithTag("Player"));
    if (!target) return;
    auto* physics = world().findModule<engine::PhysicsWorld>();
    if (!physics) return;
    engine::Vec3 base = target->transform().position();
    engine::Vec3 want = wanted();
    if (base == lastTarget_ && want == lastWanted_) {
        if (pulled_) transform().setPosition(placed_);
        return;
    }
    lastTarget_ = base;
    lastWanted_ = want;
    pulled_ = false;
    engine::Vec3 cam = transform().position();
    engine::Vec3 head = base + engine::Vec3(0, targetHeight, 0),
                 waist = base + engine::Vec3(0, waistHeight, 0), crown = head + engine::Vec3(0, overHead, 0);
    float length = glm::length(cam - head);
    if (!(length > nearest)) return;
    // Looking a margin past the camera keeps it from resting against the wall's face: the rig
    // eases it outwards every step and it is put back to the same place every frame, so it stands.
    float t =
        std::min({wallAt(*physics, *target, head, cam, margin), wallAt(*physics, *target, waist, cam, margin),
                  wallAt(*physics, *target, crown, cam + engine::Vec3(0, overHead, 0), margin)});
    float keep = t * length - margin;
    if (keep >= length) return;
    engine::Vec3 dir = (cam - head) / length;
    placed_ = head + dir * std::max(nearest, keep);
    pulled_ = true;
    transform().setPosition(placed_);
}

engine::Vec3 CameraWallGuard::wanted() const {
    for (const engine::SceneObject* o = sceneObject().parent(); o; o = o->parent())
        if (auto* rig = o->getComponent<OrbitCamera>()) {
            const engine::SceneObject* pivot = sceneObject().parent();
            return pivot->transform().transformPoint(engine::Vec3(rig->Side, -rig->Height, -rig->Distance));
        }
    return transform().position();
}

void CameraWallGuard::reflect() {
    engine::Reflect<CameraWallGuard>("CameraWallGuard")
        .field("target", &CameraWallGuard::target)
        .field("targetHeight", &CameraWallGuard::targetHeight)
        .field("waistHeight", &CameraWallGuard::waistHeight)
        .field("overHead", &CameraWallGuard::overHead)
        .field("margin", &CameraWallGuard::margin)
        .field("nearest", &CameraWallGuard::nearest);
}

}  // namespace game
