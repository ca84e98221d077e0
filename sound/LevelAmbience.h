#pragma once
// The sound of the place: a quiet loop under everything, chosen at start like the music - `clip`,
// or in the mission scene the level's entry of `levelClips` (birds by day, crickets at night) -
// and played on the source (looping) while the scene lasts. Game sounds: it holds with the game.

#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"

namespace game {

class LevelAmbience : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;  // empty: the one on this object
    engine::Asset<engine::SoundClip> clip;
    std::vector<engine::Asset<engine::SoundClip>> levelClips;  // indexed by level; empty: `clip`

    void start() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();
};

// The clip for the level being played: its entry of `byLevel` when there is a mission controller
// and an entry for its level, else `fallback` (which may be empty).
const engine::Asset<engine::SoundClip>& clipForLevel(
    const std::vector<engine::Asset<engine::SoundClip>>& byLevel,
    const engine::Asset<engine::SoundClip>& fallback);

}  // namespace game
