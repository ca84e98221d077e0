/*
 * Narrows trigger entries down to the ones that should be heard and plays a one-shot for them.
 * start() settles the source, and each entry then passes its gates in order: collider kind, rigid
 * body or tag, cooldown.
 */
#include "sound/ContactSound.h"

#include <algorithm>

#include "platform/SceneObject.h"
#include "platform/World.h"
#include "sound/SoundCommon.h"

namespace game {

void ContactSound::start() {
    sound::sourceFor(*this, source);
}

void ContactSound::onTriggerEnter(engine::Collider& other) {
    if (other.isTrigger()) return;
    engine::SceneObject& o = other.sceneObject();
    bool counts = false;
    if (tags.empty()) {
        // A collider may sit below the object that holds the body, so the search climbs the
        // parents; the tag test looks at the collider's own object alone.
        for (engine::SceneObject* p = &o; p && !counts; p = p->parent())
            counts = p->getComponent<engine::RigidBody>() != nullptr;
    } else {
        counts =
            std::any_of(tags.begin(), tags.end(), [&o](const std::string& t) { return o.compareTag(t); });
    }
    double now = world().time();
    if (!counts || now - lastAt_ < cooldown) return;
    // Entries turned down above leave the stamp alone: with cooldown 1, hits at 5.0, 5.4 and 6.1
    // pass at 5.0 and 6.1.
    lastAt_ = now;
    engine::SoundSource* s = source.get();
    if (s && s->isActiveAndEnabled() && clip) s->playOneShot(clip);
}

void ContactSound::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    c.requireSet(clip, "clip");
}

void ContactSound::reflect() {
    engine::Reflect<ContactSound>("ContactSound")
        .field("source", &ContactSound::source)
        .field("clip", &ContactSound::clip)
        .field("tags", &ContactSound::tags)
        .field("cooldown", &ContactSound::cooldown)
        .contract(&ContactSound::checkContract);
}

}  // namespace game
