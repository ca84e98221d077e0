/*
 * Small level behaviours driven by frame updates, trigger contacts or scene events. Each keeps its
 * progress in its own fields, and `Check` also reaches the level content through
 * `GameManager::instance`. The `reflect()` functions expose the fields, contracts and operations
 * to the engine.
 */
#include "mission/SmallTriggers.h"

#include "mission/GameManager.h"
#include "platform/Animator.h"
#include "platform/Log.h"

namespace game {

// Other objects leave the trigger in place. The car uses it up by destroying it, even when no
// controller exists.
void Check::onTriggerEnter(engine::Collider& other) {
    if (other.sceneObject().name() != names::Car) return;
    GameManager* gm = GameManager::instance.get();
    if (gm) {
        if (auto* o = gm->levelChild("3")) o->setActive(false);
        if (auto* o = gm->levelChild("2/2")) o->setActive(true);
        if (gm->MissionBrief)
            gm->MissionBrief->setText("Now get back to your kids and enjoy Lunch with them.");
    }
    sceneObject().destroy();
}

void Check::reflect() {
    engine::Reflect<Check>("Check");
}

void FollowToBus::update() {
    // Once the last waypoint is reached `index` equals the child count, so this test also ends the
    // walk. Negative values are rejected before the cast to an unsigned type.
    if (!ways || index < 0 || static_cast<size_t>(index) >= ways->childCount()) return;
    engine::SceneObject* target = ways->child(static_cast<size_t>(index));
    engine::Transform& t = transform();
    engine::Vec3 goal = target->transform().position();
    t.setPosition(engine::moveTowards(t.position(), goal, world().deltaTime() * 1.0f));
    t.lookAt(goal);
}

void FollowToBus::onTriggerEnter(engine::Collider& other) {
    if (!other.sceneObject().compareTag("Way")) return;
    // Any collider tagged "Way" advances the walk, whether or not it is the current target.
    ++index;
    // With its box off, the same waypoint cannot be counted twice.
    if (auto* box = other.sceneObject().getComponent<engine::BoxCollider>()) box->setEnabled(false);
    // With three waypoints, the third contact raises `index` from 2 to 3 and starts the idle
    // animation.
    if (ways && static_cast<size_t>(index) == ways->childCount())
        if (auto* a = sceneObject().getComponent<engine::Animator>()) a->setBool("Idle", true);
}

void FollowToBus::checkContract(engine::ContractCheck& c) const {
    if (c.requireSet(ways, "ways")) c.require(ways->childCount() >= 1, "ways has no waypoint");
}

void FollowToBus::reflect() {
    engine::Reflect<FollowToBus>("FollowToBus")
        .field("ways", &FollowToBus::ways)
        .field("index", &FollowToBus::index)
        .contract(&FollowToBus::checkContract);
}

void TvSystem::update() {
    time += world().deltaTime();
    if (time > 2.0f) {
        for (auto& tv : Tvs)
            if (tv) tv->setActive(false);
        // A negative `tvIndex` becomes a huge number in the cast and fails the range test, leaving
        // all pictures off.
        if (static_cast<size_t>(tvIndex) < Tvs.size() && Tvs[static_cast<size_t>(tvIndex)])
            Tvs[static_cast<size_t>(tvIndex)]->setActive(true);
        // The index moves on after its picture is shown: 0, 1, 2, 3, then 0 again.
        tvIndex = tvIndex + 1 >= 4 ? 0 : tvIndex + 1;
        time = 0;
    }
}

void TvSystem::checkContract(engine::ContractCheck& c) const {
    c.requireSize(Tvs, 4, "Tvs");
}

void TvSystem::reflect() {
    engine::Reflect<TvSystem>("TvSystem")
        .field("tvIndex", &TvSystem::tvIndex)
        .field("time", &TvSystem::time)
        .field("Tvs", &TvSystem::Tvs)
        .contract(&TvSystem::checkContract);
}

void CityActivator::start() {
    if (city) city->setActive(true);
}

void CityActivator::reflect() {
    engine::Reflect<CityActivator>("CityActivator").field("city", &CityActivator::city);
}

// Calls do not replace each other: each starts its own wait.
void DelayTriggerEvent::DelayTrigger(float t) {
    startSequence(delayed(t));
}

engine::TimedSequence DelayTriggerEvent::delayed(float t) {
    co_await engine::Wait{t};
    DelayEvent.invoke();
}

void DelayTriggerEvent::reflect() {
    engine::Reflect<DelayTriggerEvent>("DelayTriggerEvent")
        .field("DelayEvent", &DelayTriggerEvent::DelayEvent)
        .op("DelayTrigger", &DelayTriggerEvent::DelayTrigger);
}

}  // namespace game
