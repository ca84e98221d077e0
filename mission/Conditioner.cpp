/*
 * Keeps the contact that the player is in and reacts to a few named volumes. colObj takes the
 * volume last entered and is reset on exit. The dressing zone needs two callbacks in order: enter
 * stores the target pose in Customize_camPos, then each stay call moves the camera part of the way
 * there. Level objects come from GameManager::levelChild(), so the paths are relative to the level
 * being played.
 */
#include "mission/Conditioner.h"

#include <algorithm>

#include "common/GameVocabulary.h"
#include "mission/GameManager.h"
#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace game {

namespace {
// Normalised linear interpolation along the shorter arc.
engine::Quat nlerp(const engine::Quat& a, engine::Quat b, float t) {
    // q and -q are the same rotation, and a negative dot product means the longer way round. For a
    // = (1,0,0,0) and b = (-1,0,0,0) the flip makes b equal to a; without it t = 0.5 would give a
    // zero quaternion, which has no direction to normalise.
    if (glm::dot(a, b) < 0) b = -b;
    // Mixing the components shortens the quaternion: halfway between no turn and a 90 degree turn
    // its length is about 0.92, so it is scaled back to 1.
    return glm::normalize(engine::Quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                       a.z + (b.z - a.z) * t));
}
}  // namespace

void Conditioner::awake() {
    instance = engine::Ref<Conditioner>(this);
}

void Conditioner::onTriggerEnter(engine::Collider& v) {
    engine::SceneObject& o = v.sceneObject();
    GameManager* gm = GameManager::instance.get();
    if (!gm) {
        engine::Log::error("Conditioner: no GameManager is registered");
        // The contact is recorded on this path too, so colObj does not depend on a manager being
        // there.
        colObj = engine::Ref<engine::Collider>(&v);
        return;
    }
    if (o.name() != names::Cube && o.compareTag(tags::Trigger) && gm->ActionBtn)
        gm->ActionBtn->setActive(true);
    if (o.name() == names::Customize) {
        if (engine::SceneObject* view = gm->levelChild("4/0")) view->setActive(true);
        if (gm->playerCam) gm->playerCam->setActive(false);
        if (gm->playerCnt) {
            if (engine::SceneObject* parent = gm->playerCnt->parent())
                if (auto* img = parent->getComponent<engine::Image>()) img->setEnabled(false);
            // Only the Image components are disabled; the objects themselves stay active.
            if (auto* img = gm->playerCnt->getComponent<engine::Image>()) img->setEnabled(false);
        }
        // If the level has no such child, Customize_camPos keeps its earlier value.
        if (engine::SceneObject* pose = gm->levelChild("2/0")) Customize_camPos = pose->ref();
    } else if (o.name() == names::waterPlane) {
        if (auto* anim = sceneObject().getComponent<engine::Animator>()) anim->setTrigger(anim::waterTred);
        invoke("GameOverFun", 3.0f);
    }
    colObj = engine::Ref<engine::Collider>(&v);
}

void Conditioner::onTriggerExit(engine::Collider& v) {
    engine::SceneObject& o = v.sceneObject();
    GameManager* gm = GameManager::instance.get();
    // Wider than the test on enter: an object named by names::Cube hides the button here but does
    // not show it there.
    if ((o.name() == names::Cube || o.compareTag(tags::Trigger)) && gm && gm->ActionBtn)
        gm->ActionBtn->setActive(false);
    colObj.reset();
}

void Conditioner::onTriggerStay(engine::Collider& v) {
    if (v.sceneObject().name() != names::Customize) return;
    GameManager* gm = GameManager::instance.get();
    engine::SceneObject* cam = gm ? gm->levelChild("1") : nullptr;
    if (!cam) return;
    cam->setActive(true);
    if (!Customize_camPos) return;
    // A share of the remaining way, so the glide slows as it nears the pose: at 1/60 s per step t
    // is 0.05. The cap keeps a step longer than 1/3 s from overshooting.
    float t = std::min(world().deltaTime() * 3.0f, 1.0f);
    engine::Transform& ct = cam->transform();
    const engine::Transform& pt = Customize_camPos->transform();
    ct.setPosition(glm::mix(ct.position(), pt.position(), t));
    ct.setRotation(nlerp(ct.rotation(), pt.rotation(), t));
}

void Conditioner::GameOverFun() {
    if (GameManager* gm = GameManager::instance.get()) gm->GameOver();
}

void Conditioner::checkContract(engine::ContractCheck& c) const {
    // Only references that are set are checked; an unset one passes.
    for (auto [ref, name] : {std::pair{&Bags, "Bags"}, {&Trays, "Trays"}, {&Foods, "Foods"}})
        if (*ref)
            c.require((*ref)->childCount() >= 2,
                      std::string(name) + " needs two children (the carried items 0 and 1)");
}

void Conditioner::reflect() {
    engine::Reflect<Conditioner>("Conditioner")
        .field("Bags", &Conditioner::Bags)
        .field("Trays", &Conditioner::Trays)
        .field("clothes", &Conditioner::clothes)
        .field("Foods", &Conditioner::Foods)
        .field("ShopingBag", &Conditioner::ShopingBag)
        .field("Water_Pot", &Conditioner::Water_Pot)
        .field("bagPlaced", &Conditioner::bagPlaced)
        .field("TrayPlaced", &Conditioner::TrayPlaced)
        .field("FoodPlaced", &Conditioner::FoodPlaced)
        .op("GameOverFun", &Conditioner::GameOverFun)
        .contract(&Conditioner::checkContract);
}

void PlayerActorConditioner::reflect() {
    engine::Reflect<PlayerActorConditioner>("PlayerActorConditioner")
        .field("waterPot", &PlayerActorConditioner::waterPot);
}

}  // namespace game
