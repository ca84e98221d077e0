/*
 * Picks a clip for the current level and sets it looping on the resolved source. The choice is
 * made once, in start(), so a later change of level does not alter it. clipForLevel() is a free
 * function because MusicSelector picks its music by the same rule.
 */
#include "sound/LevelAmbience.h"

#include "mission/GameManager.h"
#include "platform/SceneObject.h"
#include "sound/SoundCommon.h"

namespace game {

const engine::Asset<engine::SoundClip>& clipForLevel(
    const std::vector<engine::Asset<engine::SoundClip>>& byLevel,
    const engine::Asset<engine::SoundClip>& fallback) {
    GameManager* gm = GameManager::instance.get();
    // Level 2 with two entries falls back, as does an entry left empty. The result refers into an
    // argument, so the arguments must outlive its use.
    if (gm && gm->currentLevel >= 0 && size_t(gm->currentLevel) < byLevel.size() &&
        byLevel[size_t(gm->currentLevel)])
        return byLevel[size_t(gm->currentLevel)];
    return fallback;
}

void LevelAmbience::start() {
    engine::SoundSource* s = sound::sourceFor(*this, source);
    const auto& chosen = clipForLevel(levelClips, clip);
    if (!s || !chosen) return;
    s->setClip(chosen.ptr);
    s->setLoop(true);
    if (s->isActiveAndEnabled()) s->play();
}

void LevelAmbience::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    c.require(static_cast<bool>(clip) || !levelClips.empty(), "neither clip nor levelClips is set");
}

void LevelAmbience::reflect() {
    engine::Reflect<LevelAmbience>("LevelAmbience")
        .field("source", &LevelAmbience::source)
        .field("clip", &LevelAmbience::clip)
        .field("levelClips", &LevelAmbience::levelClips)
        .contract(&LevelAmbience::checkContract);
}

}  // namespace game
