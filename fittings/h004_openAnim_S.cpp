#include "fittings/h004_openAnim_S.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace game {

namespace {

// Normalized linear interpolation along the shorter arc. Without the hemisphere flip a door whose
// closed and open rotations sit in opposite quaternion hemispheres would swing the long way round.
engine::Quat nlerp(const engine::Quat& a, engine::Quat b, float t) {
    if (glm::dot(a, b) < 0.0f) b = -b;
    engine::Quat q(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                   a.z + (b.z - a.z) * t);
    return glm::normalize(q);
}

}  // namespace

void h004_openAnim_S::start() {
    firstPosition = transform().localPosition();
    firstRotation = transform().localRotation();
}

void h004_openAnim_S::sandAnimOpen() {
    open = !open;
}

void h004_openAnim_S::sandAnimOn(bool aOn) {
    animOn = aOn;
}

void h004_openAnim_S::update() {
    if (!animOn) return;
    if (Type != enumType::Drawer && Type != enumType::Door) {
        animOn = false;
        return;
    }
    if (Direction != enumDir::Left && Direction != enumDir::Right && Direction != enumDir::Middle) return;

    engine::Transform& t = transform();
    const float f = std::clamp(2.0f * world().deltaTime(), 0.0f, 1.0f);

    if (Type == enumType::Door) {
        engine::Quat target = firstRotation;
        if (open) {
            const engine::Vec3 e = engine::eulerFromQuat(firstRotation);  // (pitch, yaw, roll)
            // The open yaw is absolute, not an offset from the closed yaw.
            switch (Direction) {
                case enumDir::Left:
                    target = engine::quatFromEuler({e.x, doorRange, e.z});
                    break;
                case enumDir::Right:
                    target = engine::quatFromEuler({e.x, -doorRange, e.z});
                    break;
                case enumDir::Middle:
                    target = engine::quatFromEuler({e.x, e.y, doorRange});
                    break;
            }
        }
        t.setLocalRotation(nlerp(t.localRotation(), target, f));
        return;
    }

    engine::Vec3 target = firstPosition;
    if (open) {
        auto* box = sceneObject().getComponent<engine::BoxCollider>();
        if (!box) {
            // Its travel comes from the box: without one the drawer cannot know how far to go.
            if (!warnedNoBox_)
                engine::Log::error("h004_openAnim_S on " + sceneObject().path() +
                                   ": drawer has no BoxCollider to take its travel from");
            warnedNoBox_ = true;
            return;
        }
        const engine::Vec3 s = box->size();
        target = t.localPosition();
        switch (Direction) {
            case enumDir::Left:
                target.z = firstPosition.z + s.z / drawerRange;
                break;
            case enumDir::Right:
                target.z = firstPosition.z - s.z / drawerRange;
                break;
            case enumDir::Middle:
                target.x = firstPosition.x + s.x / drawerRange;
                break;
        }
    }
    t.setLocalPosition(glm::mix(t.localPosition(), target, f));
}

void h004_openAnim_S::checkContract(engine::ContractCheck& c) const {
    // The finder labels the object off its box, and a drawer's travel is the box's length.
    c.require(sceneObject().getComponent<engine::BoxCollider>() != nullptr,
              "needs a BoxCollider on its object");
    if (Type == enumType::Drawer) c.require(drawerRange != 0.0f, "drawerRange must not be 0");
}

void h004_openAnim_S::reflect() {
    engine::Reflect<h004_openAnim_S>("h004_openAnim_S")
        .field("Type", &h004_openAnim_S::Type)
        .field("Direction", &h004_openAnim_S::Direction)
        .field("open", &h004_openAnim_S::open)
        .field("animOn", &h004_openAnim_S::animOn)
        .field("drawerRange", &h004_openAnim_S::drawerRange)
        .field("doorRange", &h004_openAnim_S::doorRange)
        .field("firstPosition", &h004_openAnim_S::firstPosition)
        .field("firstRotation", &h004_openAnim_S::firstRotation)
        .op("sandAnimOpen", &h004_openAnim_S::sandAnimOpen)
        .op("sandAnimOn", &h004_openAnim_S::sandAnimOn)
        .contract(&h004_openAnim_S::checkContract);
}

}  // namespace game
