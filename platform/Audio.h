#pragma once
// Audio data: sound clips by name, sound sources that play them (a disabled source plays nothing),
// the global listener volume (0 to 1, for the whole run, not stored) and the music slot.
//
// Clip asset (kind "clip"): {"synth": "Click", "length": 0.09} names a sound of the front end's
// synthesised bank; {"file": "click.wav", "length": 0.2} a WAV file beside the asset. The length
// (seconds) tells when a one-shot has ended.
//
// AudioModule records every sound that starts (`played`, for headless runs and tests). While a
// front end has attached an output it also queues commands for the mixer: voices starting,
// changing and stopping, the music slot, the game bus pausing and the listener volume. Game sounds
// sit on the game bus, which pauses while the world is stopped (time scale below 0.01: paused, or
// slowed behind the fail panel); interface sounds and music go on. Spatial sources get their gain
// and stereo pan from the listener, which is the camera the player sees through.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace engine {

struct SoundClip {
    static constexpr const char* assetKind = "clip";
    std::string name;
    std::string synth;  // name of a synthesised sound of the bank; empty when the clip is a file
    std::string file;
    float length = 0;  // seconds; 0 when unknown
};

enum class SoundBus : int32_t { Game = 0, Interface = 1, Music = 2 };
template <>
struct EnumRange<SoundBus> : EnumRangeOf<SoundBus::Game, SoundBus::Music> {};
constexpr int kSoundBusCount = 3;

struct PlayedSound {
    std::string clip;
    std::string object;  // path of the source's object
    float volume = 1;    // source volume x scale x listener volume at the moment it started
    bool oneShot = true;
    double time = 0;  // scaled world time
    double unscaledTime = 0;
    float pitch = 1;
    SoundBus bus = SoundBus::Game;
};

// What the mixer is told, in order. Voices are numbered by the module; 0 is no voice.
struct AudioCommand {
    enum class Kind {
        Start,      // voice, clip, volume, pitch, pan, loop, bus, fade (seconds of fade-in)
        Update,     // voice, volume, pitch, pan
        Stop,       // voice, fade (seconds of fade-out)
        MusicDuck,  // volume: the music bus's gain, reached over fade seconds
        BusPause,   // bus, paused
        Listener,   // volume: the listener volume
    };
    Kind kind = Kind::Start;
    uint32_t voice = 0;
    std::shared_ptr<const SoundClip> clip;
    float volume = 1;
    float pitch = 1;
    float pan = 0;  // -1 left .. 1 right
    float fade = 0;
    bool loop = false;
    bool paused = false;
    SoundBus bus = SoundBus::Game;
};

class SoundSource : public Component {
public:
    SoundSource() = default;
    // A copy takes the settings, not what the original plays.
    SoundSource(const SoundSource& o)
        : Component(o),
          clip_(o.clip_),
          volume_(o.volume_),
          pitch_(o.pitch_),
          loop_(o.loop_),
          playOnAwake_(o.playOnAwake_),
          bus_(o.bus_),
          spatial_(o.spatial_),
          minDistance_(o.minDistance_),
          maxDistance_(o.maxDistance_) {}

    const SoundClip* clip() const { return clip_.get(); }
    void setClip(std::shared_ptr<const SoundClip> c) {
        clip_.ptr = std::move(c), clip_.name = clip_.ptr ? clip_.ptr->name : "";
    }
    float volume() const { return volume_; }
    // Also changes the source's own clip while it plays.
    void setVolume(float v);
    float pitch() const { return pitch_; }
    // Playback rate, 0.1 to 4 (1: as recorded); also changes the source's own clip while it plays.
    void setPitch(float p);
    bool loop() const { return loop_; }
    void setLoop(bool on) { loop_ = on; }
    SoundBus bus() const { return bus_; }
    void setBus(SoundBus b) { bus_ = b; }
    bool spatial() const { return spatial_; }
    void setSpatial(bool on) { spatial_ = on; }
    float minDistance() const { return minDistance_; }
    float maxDistance() const { return maxDistance_; }
    void setDistances(float minDistance, float maxDistance) {
        minDistance_ = minDistance, maxDistance_ = maxDistance;
    }

    // Plays a clip once on top of whatever plays, at the source's volume and pitch times the
    // scales. False (with a warning) when the source is not active and enabled or the clip is
    // missing.
    bool playOneShot(std::shared_ptr<const SoundClip> clip, float volumeScale = 1, float pitchScale = 1);
    bool playOneShot(const Asset<SoundClip>& clip, float volumeScale = 1, float pitchScale = 1) {
        return playOneShot(clip.ptr, volumeScale, pitchScale);
    }
    // Plays the source's own clip from the start (once, or looping when `loop` is set).
    bool play();
    void stop(float fadeSeconds = 0.03f);
    bool isPlaying() const;

    // Gain (0 to 1) and pan (-1 to 1) of a sound at `position` heard from the listener, by the
    // source's distances; gain 1 and pan 0 for a source that is not spatial or without a listener.
    void gainAndPan(const Vec3& position, const Transform* listener, float& gain, float& pan) const;

    void awake() override;
    void onEnable() override;
    void onDisable() override { stop(); }
    void onDestroy() override { stop(); }
    static void reflect();

    // Scene bindings: "PlayOneShot" takes the clip's name.
    void PlayOneShot(const std::string& clipName);
    void Play() { play(); }
    void Stop() { stop(); }

private:
    friend class AudioModule;
    bool record(const std::shared_ptr<const SoundClip>& clip, float scale, float pitch, bool oneShot);

    Asset<SoundClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;
    bool playOnAwake_ = true;
    SoundBus bus_ = SoundBus::Game;
    bool spatial_ = false;
    float minDistance_ = 4;   // full gain up to here
    float maxDistance_ = 40;  // silent from here on
    bool playing_ = false;
    double startedAt_ = 0;
    uint32_t voice_ = 0;  // the own clip's voice while it plays
};

// The listener's global volume, 0 (silent) to 1 (full).
struct SoundListener {
    static float volume();
    static void setVolume(float v);
    // The transform sounds are heard from: the main camera, else the first enabled camera; null
    // when there is none.
    static const Transform* transform();
};

class AudioModule : public WorldModule {
public:
    explicit AudioModule(World& world) : world_(world) {}
    std::vector<PlayedSound> played;  // in the order they started

    // ---- voices (sound sources call these)
    uint32_t startVoice(SoundSource& source, std::shared_ptr<const SoundClip> clip, float volume, float pitch,
                        bool loop);
    void updateVoice(uint32_t voice, float volume, float pitch);
    void stopVoice(uint32_t voice, float fadeSeconds);

    // ---- music: one clip loops on the music bus and outlives scene loads. Asking for the clip
    // that already plays changes nothing; another clip crossfades over `fadeSeconds`.
    void playMusic(std::shared_ptr<const SoundClip> clip, float volume = 1, float fadeSeconds = 1.5f);
    void stopMusic(float fadeSeconds = 1.5f);
    const SoundClip* music() const { return music_.get(); }
    // The music bus's gain (1: full), reached over `fadeSeconds`.
    void setMusicGain(float gain, float fadeSeconds = 0.5f);
    float musicGain() const { return musicGain_; }

    // ---- the front end's output. While attached, commands queue until taken. An output attached
    // late hears the music and every source's own clip that still plays (one-shots already
    // started are not repeated).
    void attachOutput();
    void detachOutput();
    bool outputAttached() const { return attached_; }
    // Moves the queued commands to `out` (appended), first bringing the game bus, the listener
    // volume and the spatial voices up to date.
    void takeCommands(std::vector<AudioCommand>& out);
    bool gameBusPaused() const { return gamePaused_; }
    // The game bus is paused below this time scale.
    static constexpr float kPausedTimeScale = 0.01f;

    void endOfFrame() override;

private:
    struct Tracked {
        uint32_t voice;
        Ref<SoundSource> source;
        float volume, pitch;
        float gain, pan;  // last sent
        double endsAt;    // unscaled time; infinity for loops
    };
    void queue(AudioCommand c);
    void refresh();
    uint32_t newVoice();
    void start(SoundSource& source, uint32_t voice, std::shared_ptr<const SoundClip> clip, float volume,
               float pitch, bool loop);

    World& world_;
    uint32_t nextVoice_ = 1;
    std::vector<AudioCommand> commands_;
    std::vector<Tracked> tracked_;  // spatial voices
    bool attached_ = false;
    bool gamePaused_ = false;
    float sentListener_ = -1;
    std::shared_ptr<const SoundClip> music_;
    uint32_t musicVoice_ = 0;
    float musicVolume_ = 1;
    float musicGain_ = 1;
};

// Registers the "clip" asset kind.
void registerAudioAssets();

}  // namespace engine
