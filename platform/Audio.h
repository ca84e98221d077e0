#pragma once
// Audio data: sound clips by name (asset kind "clip": {"file": "click.wav", "length": 0.3}), sound
// sources that play them (a disabled source plays nothing) and the global listener volume (0 to 1,
// for the whole run, not stored). The desktop front end plays what AudioModule records; headless
// runs and tests read the record.

#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace engine {

struct SoundClip {
    static constexpr const char* assetKind = "clip";
    std::string name;
    std::string file;
    float length = 0;  // seconds; 0 when unknown
};

struct PlayedSound {
    std::string clip;
    std::string object;  // path of the source's object
    float volume = 1;    // source volume x scale x listener volume at the moment it started
    bool oneShot = true;
    double time = 0;  // scaled world time
};

class SoundSource : public Component {
public:
    const SoundClip* clip() const { return clip_.get(); }
    void setClip(std::shared_ptr<const SoundClip> c) { clip_.ptr = std::move(c), clip_.name = clip_.ptr ? clip_.ptr->name : ""; }
    float volume() const { return volume_; }
    void setVolume(float v) { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    bool loop() const { return loop_; }

    // Plays a clip once on top of whatever plays. False (with a warning) when the source is not
    // active and enabled or the clip is missing.
    bool playOneShot(std::shared_ptr<const SoundClip> clip, float volumeScale = 1);
    bool playOneShot(const Asset<SoundClip>& clip, float volumeScale = 1) { return playOneShot(clip.ptr, volumeScale); }
    // Plays the source's own clip from the start.
    bool play();
    void stop();
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override { stop(); }
    static void reflect();

    // Scene bindings: "PlayOneShot" takes the clip's name.
    void PlayOneShot(const std::string& clipName);
    void Play() { play(); }
    void Stop() { stop(); }

private:
    bool record(const SoundClip& clip, float scale, bool oneShot);

    Asset<SoundClip> clip_;
    float volume_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool playing_ = false;
    double startedAt_ = 0;
};

// The listener's global volume, 0 (silent) to 1 (full).
struct SoundListener {
    static float volume();
    static void setVolume(float v);
};

class AudioModule : public WorldModule {
public:
    explicit AudioModule(World&) {}
    std::vector<PlayedSound> played;  // in the order they started
};

// Registers the "clip" asset kind.
void registerAudioAssets();

}  // namespace engine
