/*
 * Detects switching by comparing each watched object's own active flag with the copy in was_ from
 * the frame before. start() takes the first copy, so objects already on make no sound, and
 * update() folds all changes of a frame into at most one clip.
 */
#include "sound/ToggleSound.h"

#include "platform/SceneObject.h"
#include "sound/SoundCommon.h"

namespace game {

void ToggleSound::start() {
    sound::sourceFor(*this, source);
    was_.clear();
    // An unset or vanished reference counts as off here and in update(), so losing an object that
    // was on sounds like switching it off.
    for (const auto& o : watched) was_.push_back(o && o->activeSelf());
}

void ToggleSound::update() {
    // was_ is indexed alongside watched, so a changed list needs a fresh copy before the loop.
    if (was_.size() != watched.size()) start();
    bool on = false, off = false;
    for (size_t i = 0; i < watched.size(); ++i) {
        bool now = watched[i] && watched[i]->activeSelf();
        if (now != was_[i]) (now ? on : off) = true;
        // Stored before the source is checked, so changes made while it is disabled are not
        // sounded late.
        was_[i] = now;
    }
    engine::SoundSource* s = source.get();
    if (!s || !s->isActiveAndEnabled()) return;
    // Swapping one carried thing for another in one step is one pick-up, not two sounds.
    if (on && onClip)
        s->playOneShot(onClip);
    else if (off && offClip)
        s->playOneShot(offClip);
}

void ToggleSound::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    for (size_t i = 0; i < watched.size(); ++i)
        c.require(static_cast<bool>(watched[i]), "watched[" + std::to_string(i) + "] is not set");
}

void ToggleSound::reflect() {
    engine::Reflect<ToggleSound>("ToggleSound")
        .field("source", &ToggleSound::source)
        .field("watched", &ToggleSound::watched)
        .field("onClip", &ToggleSound::onClip)
        .field("offClip", &ToggleSound::offClip)
        .contract(&ToggleSound::checkContract);
}

}  // namespace game
