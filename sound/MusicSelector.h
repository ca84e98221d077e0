#pragma once
// The music of a scene. At start it asks for `music`, or in the mission scene for the level's
// entry of `levelMusic` (by the level being played); the music keeps playing across scene loads,
// so screens that ask for the same loop continue it and another loop crossfades. The music dips
// to `duckedGain` under every cutscene, and for `seconds` after Duck(seconds) (a jingle).

#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"

namespace game {

class MusicSelector : public engine::Component {
public:
    engine::Asset<engine::SoundClip> music;
    std::vector<engine::Asset<engine::SoundClip>> levelMusic;  // indexed by level; empty: `music`
    float volume = 1.0f;
    float fade = 1.5f;         // seconds of crossfade to another loop
    float duckedGain = 0.35f;  // the music's level under a cutscene or a jingle

    void start() override;
    void update() override;
    void onDestroy() override;
    // Dips the music for `seconds` of real time (the fail panel slows the game's clock nearly to a
    // stop, a jingle still needs its room).
    void Duck(float seconds);
    const engine::SoundClip* chosen() const;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    double duckUntil_ = -1;
};

}  // namespace game
