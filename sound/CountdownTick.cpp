/*
 * Turns the mission's falling Timer into ticks by comparing its rounded-up value with the one from
 * the previous frame. update() reads the GameManager afresh each time, so nothing has to tell this
 * component that a countdown began or ended.
 */
#include "sound/CountdownTick.h"

#include <cmath>

#include "mission/GameManager.h"
#include "platform/SceneObject.h"
#include "sound/SoundCommon.h"

namespace game {

void CountdownTick::start() {
    sound::sourceFor(*this, source);
}

void CountdownTick::update() {
    GameManager* gm = GameManager::instance.get();
    bool counting =
        gm && gm->TimeCounter && gm->Gameover && !(gm->GameWinPanel && gm->GameWinPanel->activeInHierarchy());
    // Forgetting the last value means the first frame of a resumed countdown only sets a baseline
    // and cannot tick.
    if (!counting || gm->Timer <= 0) {
        lastWhole_ = -1;
        return;
    }
    // Seconds left, rounded up: 10 while 9 < Timer <= 10. A tick each time it drops.
    int whole = int(std::ceil(gm->Timer));
    // With seconds at 10, going from 10.02 to 9.98 takes whole from 11 to 10 and ticks; a frame
    // that skips from 8 to 6 ticks once.
    bool tick = lastWhole_ > whole && whole <= int(seconds) && whole > 0;
    lastWhole_ = whole;
    engine::SoundSource* s = source.get();
    if (!tick || !s || !s->isActiveAndEnabled() || !clip) return;
    ++ticks_;
    s->playOneShot(clip, 1.0f, float(whole) <= urgentSeconds ? urgentPitch : 1.0f);
}

void CountdownTick::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    c.requireSet(clip, "clip");
}

void CountdownTick::reflect() {
    engine::Reflect<CountdownTick>("CountdownTick")
        .field("source", &CountdownTick::source)
        .field("clip", &CountdownTick::clip)
        .field("seconds", &CountdownTick::seconds)
        .field("urgentSeconds", &CountdownTick::urgentSeconds)
        .field("urgentPitch", &CountdownTick::urgentPitch)
        .contract(&CountdownTick::checkContract);
}

}  // namespace game
