#include "sound/MusicSelector.h"

#include <algorithm>
#include "platform/Cutscene.h"

#include "platform/World.h"
#include "sound/LevelAmbience.h"

namespace game {

const engine::SoundClip* MusicSelector::chosen() const {
    return clipForLevel(levelMusic, music).get();
}

void MusicSelector::start() {
    // The asset's shared pointer keeps the clip alive for as long as the music plays.
    if (const auto& clip = clipForLevel(levelMusic, music))
        world().module<engine::AudioModule>().playMusic(clip.ptr, volume, fade);
}

void MusicSelector::update() {
    // The module keeps the enabled players: asking it costs nothing per object in the scene.
    bool duck = world().module<engine::CutsceneModule>().anyPlaying() || world().unscaledTime() < duckUntil_;
    world().module<engine::AudioModule>().setMusicGain(duck ? duckedGain : 1.0f, duck ? 0.4f : 0.8f);
}

void MusicSelector::onDestroy() {
    // The next scene's music comes up at its own level, whatever this scene was doing.
    if (engine::World* w = sceneObject().world()) w->module<engine::AudioModule>().setMusicGain(1.0f, 0.8f);
}

void MusicSelector::Duck(float seconds) {
    duckUntil_ = world().unscaledTime() + double(std::max(seconds, 0.0f));
}

void MusicSelector::checkContract(engine::ContractCheck& c) const {
    c.require(static_cast<bool>(music) || !levelMusic.empty(), "neither music nor levelMusic is set");
}

void MusicSelector::reflect() {
    engine::Reflect<MusicSelector>("MusicSelector")
        .field("music", &MusicSelector::music)
        .field("levelMusic", &MusicSelector::levelMusic)
        .field("volume", &MusicSelector::volume)
        .field("fade", &MusicSelector::fade)
        .field("duckedGain", &MusicSelector::duckedGain)
        .op("Duck", &MusicSelector::Duck)
        .contract(&MusicSelector::checkContract);
}

}  // namespace game
