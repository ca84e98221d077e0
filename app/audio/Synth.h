#pragma once
// The small synthesiser the sound bank is made with: deterministic noise, oscillators (a sine
// table, band-limited shapes from stb_hexwave), envelopes, filters, a reverb and helpers on sound
// buffers. Everything runs in single precision at the synthesis rate, with no state outside the
// objects, so the same calls give the same samples on every run.
//
// The synthesis rate is kSampleRate, the mixer's, unless a SynthRateScope lowers it: the music is
// made at half the rate (it holds nothing above 11 kHz) and upsampled, which halves its cost.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace app::audio {

constexpr int kSampleRate = 48000;
constexpr float kPi = 3.14159265358979f;

namespace detail {
// Per thread: the bank makes its sounds on several threads at once.
inline thread_local int gSynthRate = kSampleRate;
}  // namespace detail
inline int synthRate() {
    return detail::gSynthRate;
}
inline float synthRateF() {
    return float(detail::gSynthRate);
}

// Sounds made while it lives are made at `rate` frames per second.
class SynthRateScope {
public:
    explicit SynthRateScope(int rate) : previous_(detail::gSynthRate) { detail::gSynthRate = rate; }
    ~SynthRateScope() { detail::gSynthRate = previous_; }
    SynthRateScope(const SynthRateScope&) = delete;
    SynthRateScope& operator=(const SynthRateScope&) = delete;

private:
    int previous_;
};

// A sound: interleaved frames of one or two channels at the synthesis rate (in the bank: kSampleRate).
struct Sound {
    int channels = 1;
    std::vector<float> samples;

    Sound() = default;
    Sound(int ch, size_t frames) : channels(ch), samples(frames * size_t(ch), 0.0f) {}
    static Sound seconds(float s, int ch = 1) { return Sound(ch, size_t(s * synthRateF() + 0.5f)); }
    size_t frames() const { return channels ? samples.size() / size_t(channels) : 0; }
    float length() const { return float(frames()) / synthRateF(); }
    float& at(size_t frame, int ch = 0) { return samples[frame * size_t(channels) + size_t(ch)]; }
    float at(size_t frame, int ch = 0) const { return samples[frame * size_t(channels) + size_t(ch)]; }
};

inline size_t toFrames(float seconds) {
    return seconds <= 0 ? 0 : size_t(seconds * synthRateF() + 0.5f);
}
// Twice the frames, from a sound made at half the rate (a half-band filter; a loop wraps round).
Sound upsample2(const Sound& s, bool loop);
float midiToHz(float note);
float dbToGain(float db);

// ---- randomness: a small PCG generator, seeded per sound
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) { next(); }
    uint32_t next();
    float uniform() { return float(next() >> 8) * (1.0f / 16777216.0f); }  // 0 .. 1
    float bipolar() { return uniform() * 2.0f - 1.0f; }                    // -1 .. 1
    float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t state_;
};

// Pink noise (Kellet's filter over white noise).
class PinkNoise {
public:
    explicit PinkNoise(uint64_t seed) : rng_(seed) {}
    float next();

private:
    Rng rng_;
    float b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
};

// ---- oscillators
namespace detail {
constexpr int kSineTableSize = 4096;
extern const float* const kSineTable;  // kSineTableSize + 1 points of one cycle
}  // namespace detail

// sin(2 pi phase), phase in cycles (any value); a 4096-point table, interpolated.
inline float sineTable(float phase) {
    float p = phase - float(int(phase));
    if (p < 0) p += 1;
    float x = p * float(detail::kSineTableSize);
    int i = int(x);
    if (i >= detail::kSineTableSize) i = detail::kSineTableSize - 1;
    float f = x - float(i);
    const float* t = detail::kSineTable;
    return t[i] + (t[i + 1] - t[i]) * f;
}

// A sine of fixed frequency by rotation: cheaper than a table where the pitch never moves.
class Phasor {
public:
    Phasor(float hz, float phase = 0);
    float next() {
        float s = s_;
        float c = c_ * cr_ - s_ * sr_;
        s_ = s_ * cr_ + c_ * sr_;
        c_ = c;
        if (++n_ == 1024) renormalise();
        return s;
    }

private:
    void renormalise();
    float c_, s_, cr_, sr_;
    int n_ = 0;
};

class Sine {
public:
    explicit Sine(float phase = 0) : phase_(phase) {}
    float next(float hz) {
        float v = sineTable(phase_);
        phase_ += hz / synthRateF();
        if (phase_ >= 1) phase_ -= float(int(phase_));
        return v;
    }

private:
    float phase_;
};

// A sawtooth of fixed frequency, band-limited by polynomial steps: cheap enough for pads.
class PolySaw {
public:
    PolySaw(float hz, float phase = 0) : phase_(phase), dt_(hz / synthRateF()) {}
    float next() {
        float p = phase_;
        float v = 2 * p - 1;
        if (p < dt_) {
            float t = p / dt_;
            v -= t + t - t * t - 1;
        } else if (p > 1 - dt_) {
            float t = (p - 1) / dt_;
            v -= t * t + t + t + 1;
        }
        phase_ += dt_;
        if (phase_ >= 1) phase_ -= 1;
        return v;
    }

private:
    float phase_, dt_;
};

// A band-limited oscillator whose shape runs from triangle through sawtooth to square (stb_hexwave:
// reflect, peak time, half height, zero wait; see its header). Renders in small blocks.
class HexOsc {
public:
    struct Shape {
        int reflect;
        float peakTime, halfHeight, zeroWait;
    };
    static constexpr Shape kSaw{1, 0.0f, 0.0f, 0.0f};
    static constexpr Shape kSquare{1, 0.0f, 1.0f, 0.0f};
    static constexpr Shape kTriangle{1, 0.5f, 0.0f, 0.0f};
    static constexpr Shape kSoftSquare{1, 0.15f, 0.8f, 0.0f};

    explicit HexOsc(Shape shape);
    ~HexOsc();
    HexOsc(const HexOsc&) = delete;
    HexOsc& operator=(const HexOsc&) = delete;
    // Fills out[0..n) at a fixed frequency.
    void render(float* out, int n, float hz);
    float next(float hz);  // one sample; frequency may change every sample (costlier)

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float block_[32];
    int pos_ = 32;
    float blockHz_ = -1;
};

// ---- envelopes (t in seconds)
// Attack, decay to sustain, release after `hold` seconds; 0 after the release.
float adsr(float t, float attack, float decay, float sustain, float hold, float release);
// Linear attack then exponential decay with time constant tau.
float percussive(float t, float attack, float tau);

// ---- filters
// Biquad by the audio cookbook formulas; direct form 1.
class Biquad {
public:
    static Biquad lowpass(float hz, float q = 0.707f);
    static Biquad highpass(float hz, float q = 0.707f);
    static Biquad bandpass(float hz, float q);  // peak gain 1
    static Biquad peak(float hz, float q, float gainDb);
    float process(float x) {
        float y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_, x1_ = x;
        y2_ = y1_, y1_ = y;
        return y;
    }
    void setLowpass(float hz, float q = 0.707f);
    void setBandpass(float hz, float q);

private:
    void set(float b0, float b1, float b2, float a0, float a1, float a2);
    float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// State-variable filter (trapezoidal), stable under fast cutoff changes.
class Svf {
public:
    void set(float hz, float q);
    // Returns lowpass; band and high outputs of the same sample are kept.
    float process(float x);
    float band() const { return band_; }
    float high() const { return high_; }

private:
    float g_ = 0.1f, k_ = 1.4f, a1_ = 1, a2_ = 0, a3_ = 0;
    float ic1_ = 0, ic2_ = 0, band_ = 0, high_ = 0;
};

class OnePole {
public:
    void setLowpass(float hz);
    float lowpass(float x) { return z_ += a_ * (x - z_); }
    float highpass(float x) { return x - lowpass(x); }

private:
    float a_ = 1, z_ = 0;
};

// Soft saturation that stays below 1.
inline float softClip(float x) {
    if (x > 3) return 1;
    if (x < -3) return -1;
    return x * (27 + x * x) / (27 + 9 * x * x);
}

// A small stereo reverb: four delay lines mixed by a Hadamard matrix, damped. `size` scales the
// delays (1: a living room), `decay` is the feedback gain.
class Reverb {
public:
    Reverb(float size, float decay, float damping);
    // Adds the wet signal of n frames of `in` (a mono send) to the interleaved stereo `out`; with
    // a null `out` it only listens (a loop's reverb first hears the loop's end).
    void process(const float* in, float* out, size_t n);

private:
    // One ring per line, a power of two long; a line's delay is how far behind the write it reads.
    std::vector<float> ring_;
    size_t mask_ = 0, pos_ = 0;
    size_t delay_[4] = {0, 0, 0, 0}, preDelay_ = 0;
    float decay_, damp_ = 1;
    float z_[4] = {0, 0, 0, 0};  // the damping filters' states
};

// ---- helpers on sounds
// Peak level scaled to `peakDb` dBFS (a silent sound stays silent).
void normalize(Sound& s, float peakDb);
float peak(const Sound& s);
float rms(const Sound& s);
// Short fades at both ends so the sound starts and stops without a click.
void edgeFades(Sound& s, float inSeconds, float outSeconds);
// For a loop: the last `seconds` are blended into the first ones and cut, so the end meets the
// start seamlessly.
void crossfadeLoop(Sound& s, float seconds);
// Mono to stereo, panned (-1 .. 1, equal power).
Sound toStereo(const Sound& mono, float pan = 0);
// Adds src into dst starting at frame `at` (mono into stereo is panned; frames past the end of a
// loop wrap to its start when wrap is set, else are dropped).
void mixInto(Sound& dst, const Sound& src, size_t at, float gain = 1, float pan = 0, bool wrap = false);

}  // namespace app::audio
