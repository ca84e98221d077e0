/*
 * Watches a part's local pose and plays a clip as it passes between two states, shut and open.
 * start() records the shut pose, so the part must be shut at that moment; update() measures the
 * turn and the shift from it every frame.
 */
#include "sound/MotionSound.h"

#include "platform/SceneObject.h"
#include "sound/SoundCommon.h"

namespace game {

void MotionSound::start() {
    sound::sourceFor(*this, source);
    // Local, so a door does not sound when the car or room it hangs on moves.
    shutPosition_ = transform().localPosition();
    shutRotation_ = transform().localRotation();
}

void MotionSound::update() {
    const engine::Transform& t = transform();
    float angle = engine::angleBetween(t.localRotation(), shutRotation_);
    float distance = glm::length(t.localPosition() - shutPosition_);
    // Either measure opens, but both must be small to shut. Between the thresholds the state
    // holds: a door opened to 2.5 degrees and wobbling at 1.5 stays open until it is under 0.6.
    bool away = angle > openAngle || distance > openDistance;
    bool shut = angle < closeAngle && distance < closeDistance;
    engine::SoundSource* s = source.get();
    if (!open_ && away) {
        open_ = true;
        if (s && s->isActiveAndEnabled() && openClip) s->playOneShot(openClip);
    } else if (open_ && shut) {
        open_ = false;
        if (s && s->isActiveAndEnabled() && closeClip) s->playOneShot(closeClip);
    }
}

void MotionSound::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    // Crossed thresholds would let one pose be both away and shut, and the state would flip every
    // frame.
    c.require(openAngle > closeAngle && openDistance > closeDistance,
              "the open thresholds must be above the shut ones");
}

void MotionSound::reflect() {
    engine::Reflect<MotionSound>("MotionSound")
        .field("source", &MotionSound::source)
        .field("openClip", &MotionSound::openClip)
        .field("closeClip", &MotionSound::closeClip)
        .field("openAngle", &MotionSound::openAngle)
        .field("closeAngle", &MotionSound::closeAngle)
        .field("openDistance", &MotionSound::openDistance)
        .field("closeDistance", &MotionSound::closeDistance)
        .contract(&MotionSound::checkContract);
}

}  // namespace game
