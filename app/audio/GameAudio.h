#pragma once
// What a front end adds to hear the game: the sound bank, and one mixer per output (the audio
// device, a WAV file of the run's mix), fed after every front-end frame from the world's
// AudioModule. Add the outputs before the first frame:
//
//     app::audio::GameAudio audio(world, scenesDir);   // builds the bank
//     audio.renderTo("run.wav", error);                 // the mix, frame by frame, into a file
//     Mixer* m = audio.addDeviceMixer();                // for a device's callback (SdlDevice)
//     ... each frame: audio.afterFrame(dt, held);       // held: minimised, or a full-screen ad
//
// The balance between the buses (game sounds, interface, music) is set here, and music ducking
// arrives from the module as a share of the music's own level. Nothing here knows SDL.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/audio/Mixer.h"
#include "app/audio/SoundBank.h"
#include "platform/Audio.h"

namespace engine {
class World;
}

namespace app::audio {

class GameAudio {
public:
    // Levels of the buses against each other.
    static constexpr float kGameLevel = 1.0f, kInterfaceLevel = 0.9f, kMusicLevel = 0.42f;

    GameAudio(engine::World& world, const std::filesystem::path& scenesDir);
    ~GameAudio();
    GameAudio(const GameAudio&) = delete;
    GameAudio& operator=(const GameAudio&) = delete;

    // From now on the mix of every frame goes into a 16-bit stereo WAV file at 48 kHz. False with
    // a message when the file cannot be written.
    bool renderTo(const std::filesystem::path& wav, std::string& error);
    // A mixer that an audio device's callback renders from (another thread).
    Mixer* addDeviceMixer();

    // After each front-end frame of `dt` seconds: the frame's sound commands go to every mixer,
    // and the WAV output renders the frame. `held`: the window is minimised or a full-screen ad is
    // up (no game time passed), so everything holds.
    void afterFrame(float dt, bool held);
    // The player's own volumes from the options overlay, 0..1 as the slider stands: of
    // everything (on top of the game's listener volume, its sound switch) and of the music (on top
    // of its ducking). The ear hears level in steps of ratio, so a slider position becomes its
    // square as a gain: half way is 12 dB down and sounds about half as loud, a tenth is 40 dB
    // down. Changes slide like the sound switch's.
    void setPlayerVolumes(float master, float music);
    static float sliderGain(float position);

    // Finishes the WAV file; false when it could not be written completely.
    bool finish(std::string& error);

    SoundBank& bank() { return *bank_; }

private:
    // A device that has not pulled for this long is not running (a page's sound the browser holds
    // until the first tap, a device that never opened): the game side mixes in its place.
    static constexpr float kStandInAfter = 0.25f;

    struct Sink {
        std::unique_ptr<Mixer> mixer;
        std::deque<MixCommand> pending;  // what the ring could not take yet
        bool offline = false;
        double debt = 0;      // frames of time owed to the mix, below one
        uint64_t pulled = 0;  // the device's frames pulled, when last looked at
        float quiet = 0;      // seconds since the device last pulled
        void post();
    };
    void send(const MixCommand& c);
    // Mixes `dt` seconds of `sink` on this thread: into the WAV file, or thrown away in place of a
    // device that does not pull.
    void renderHere(Sink& sink, float dt);
    void translate(const engine::AudioCommand& c);
    Sink& addSink(bool offline);

    engine::World& world_;
    std::filesystem::path clipDir_;
    std::unique_ptr<SoundBank> bank_;
    std::vector<std::unique_ptr<Sink>> sinks_;
    std::vector<engine::AudioCommand> commands_;
    WavWriter wav_;
    std::vector<float> scratch_;
    bool held_ = false;
    bool listenerHeard_ = false;
    float listener_ = 1, duck_ = 1;             // what the game set last
    float playerMaster_ = 1, playerMusic_ = 1;  // the player's options
    std::filesystem::path wavPath_;
};

}  // namespace app::audio
