#pragma once
// The audio device: SDL's audio callback renders a mixer. Where no device can be opened, SDL's
// dummy driver takes the sound (so the same path runs) and the game plays silently, with one
// warning. The only part of the audio that knows SDL.

#include <cstdint>

namespace app::audio {

class Mixer;

class SdlDevice {
public:
    SdlDevice() = default;
    ~SdlDevice() { close(); }
    SdlDevice(const SdlDevice&) = delete;
    SdlDevice& operator=(const SdlDevice&) = delete;

    // Starts rendering `mixer` on SDL's audio thread. True when a real device plays it; false when
    // the game is silent (dummy driver, or nothing at all).
    bool open(Mixer& mixer);
    // Stops the callback; the mixer may go after this.
    void close();
    // For a page's first tap: a browser holds a page's sound until the player touches it, and
    // resuming it must happen in that touch's handler. SDL resumes it on its own on a click, a
    // key or a touch; a page may call this too. Until the device pulls, GameAudio mixes in its
    // place, so nothing waits for this. Elsewhere it only makes sure the device is not paused.
    void resume();

private:
    uint32_t device_ = 0;
    bool initialised_ = false;
};

}  // namespace app::audio
