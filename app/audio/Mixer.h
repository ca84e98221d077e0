#pragma once
// The mixer. It must never glitch because of the game: the audio thread only mixes, the game
// thread talks to it only through a single-producer, single-consumer ring of small commands, and
// render() never locks, waits or allocates (the voice pool, the buses and the scratch buffer are
// fixed when the mixer is made).
//
// A voice plays one sound (mono or stereo, at kSampleRate) at a volume, a pitch (playback rate,
// linear interpolation) and a pan, once or looping, on one of the buses. Every gain change -
// volume, pan, a fade, the bus gain, the listener volume, a pause - is ramped over a block of at
// most kBlock frames, so nothing clicks. A paused bus ramps to silence and then holds its voices
// where they are. When the pool is full, a new voice takes the slot of the oldest one-shot. The
// sum goes through a peak limiter (instant attack, slow release) so it never clips.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "app/audio/Synth.h"

namespace app::audio {

struct MixCommand {
    enum class Kind : uint8_t {
        Start,     // voice, sound, gain, pitch, pan, loop, bus, fade (seconds of fade-in; 0: at once)
        Update,    // voice, gain, pitch, pan
        Stop,      // voice, fade (seconds of fade-out)
        BusGain,   // bus, gain, fade (seconds to reach it)
        BusPause,  // bus, paused
        Master,    // gain: the listener volume, reached over fade seconds
        PauseAll,  // paused: everything holds (the window is minimised, a full-screen ad is up)
    };
    Kind kind = Kind::Start;
    uint8_t bus = 0;
    bool loop = false;
    bool paused = false;
    uint32_t voice = 0;
    const Sound* sound = nullptr;
    float gain = 1, pitch = 1, pan = 0, fade = 0;
};
static_assert(std::is_trivially_copyable_v<MixCommand>);

// A fixed ring between one producer and one consumer thread.
template <class T, size_t N>
class SpscRing {
    static_assert((N & (N - 1)) == 0, "N is a power of two");

public:
    bool push(const T& v) {
        size_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) == N) return false;
        items_[head & (N - 1)] = v;
        head_.store(head + 1, std::memory_order_release);
        return true;
    }
    bool pop(T& v) {
        size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        v = items_[tail & (N - 1)];
        tail_.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    T items_[N];
    alignas(64) std::atomic<size_t> head_{0};
    alignas(64) std::atomic<size_t> tail_{0};
};

class Mixer {
public:
    static constexpr int kVoices = 64;
    static constexpr int kBuses = 3;
    static constexpr size_t kBlock = 256;
    static constexpr size_t kRingSize = 2048;

    Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Game thread. False when the ring is full (the caller keeps the command and tries later).
    bool post(const MixCommand& c) { return ring_.push(c); }

    // Audio thread: `frames` interleaved stereo frames into out. Silence, at once, in the rare
    // callback that finds the game side standing in.
    void render(float* out, size_t frames);
    // Game thread, while the audio side does not pull (a page whose sound the browser has not let
    // start yet, a device that never opened): mixes `frames` into out in its place, so the
    // commands do not pile up and, once it pulls, the loops go on where they are instead of every
    // one-shot of the wait starting at once. False, having done nothing, if the audio side is
    // rendering just then; neither side ever waits for the other.
    bool renderInstead(float* out, size_t frames);

    // Readable from any thread.
    int activeVoices() const { return active_.load(std::memory_order_relaxed); }
    uint64_t voicesStolen() const { return stolen_.load(std::memory_order_relaxed); }
    // Frames mixed, by either side.
    uint64_t framesRendered() const { return rendered_.load(std::memory_order_relaxed); }
    // Frames the audio side asked for: still while it does not pull.
    uint64_t framesPulled() const { return pulled_.load(std::memory_order_relaxed); }

private:
    struct Ramp {
        float value = 1, target = 1, step = 0;  // step per frame towards target
        void set(float t, float seconds);
        // Advances by n frames; returns the value at the end.
        float advance(size_t n);
    };
    struct Voice {
        bool active = false, loop = false, fresh = false, stopping = false;
        uint8_t bus = 0;
        uint32_t id = 0;
        const Sound* sound = nullptr;
        double pos = 0;
        float pitch = 1, gain = 1, pan = 0;
        Ramp fade;
        float gl = 0, gr = 0;  // gains applied at the end of the last block
        uint64_t started = 0;
    };
    struct Bus {
        Ramp gain, pause;
        bool paused = false;
    };

    void apply(const MixCommand& c);
    Voice* find(uint32_t id);
    Voice* allocate();
    void mix(float* out, size_t frames);
    void mixBlock(float* out, size_t n);
    void mixVoice(Voice& v, size_t n, float gl0, float gr0, float gl1, float gr1);

    SpscRing<MixCommand, kRingSize> ring_;
    Voice voices_[kVoices];
    Bus buses_[kBuses];
    Ramp master_, pauseAll_;
    bool allPaused_ = false;
    float mix_[kBlock * 2];
    float limiter_ = 1;
    uint64_t clock_ = 0;
    std::atomic<int> active_{0};
    std::atomic<uint64_t> stolen_{0};
    std::atomic<uint64_t> rendered_{0};
    std::atomic<uint64_t> pulled_{0};
    std::atomic<bool> busy_{false};  // one side is mixing: the other does not touch the voices
};

}  // namespace app::audio
