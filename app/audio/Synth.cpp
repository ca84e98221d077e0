/*
 * Produces audio samples and shapes them. Noise, oscillators and filters are objects that give
 * samples on request and carry their state from one call to the next, envelopes are pure functions
 * of time, and the helpers at the end rework finished Sound buffers. Frequencies and times become
 * per-sample steps through the calling thread's synthesis rate. Filter coefficients, reverb delays
 * and the Phasor's rotation are fixed when set, so they must be set and run under the same rate.
 * The sine and hexwave tables are shared by all threads and only read once filled.
 */
#include "app/audio/Synth.h"

// stb_hexwave is compiled here, private to this file.
#define STB_HEXWAVE_IMPLEMENTATION
#define STB_HEXWAVE_STATIC
#define STB_HEXWAVE_NO_ALLOCATION
#include <stb/stb_hexwave.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace app::audio {

// Note 69 is 440 Hz and each 12 notes double it, so 81 gives 880; fractions of a note work too.
float midiToHz(float note) {
    return 440.0f * std::exp2((note - 69.0f) / 12.0f);
}
float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// The output is scrambled from the old state while the new one is stored for the next call. The
// top five bits choose how far to rotate; the & 31 turns the left shift of 32 for rot 0, which
// would be undefined, into a shift of 0.
uint32_t Rng::next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + 1442695040888963407ULL;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

float PinkNoise::next() {
    float w = rng_.bipolar();
    b0_ = 0.99886f * b0_ + w * 0.0555179f;
    b1_ = 0.99332f * b1_ + w * 0.0750759f;
    b2_ = 0.96900f * b2_ + w * 0.1538520f;
    b3_ = 0.86650f * b3_ + w * 0.3104856f;
    b4_ = 0.55000f * b4_ + w * 0.5329522f;
    b5_ = -0.7616f * b5_ - w * 0.0168980f;
    float out = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + w * 0.5362f;
    // Set after the sum, so this term reaches the output one sample late; moving it up would
    // change the noise's spectrum.
    b6_ = w * 0.115926f;
    return out * 0.11f;
}

namespace {
const float* makeSineTable() {
    // The extra point lets sineTable read t[i + 1] when i is the last index, 4095.
    static float t[detail::kSineTableSize + 1];
    for (int i = 0; i <= detail::kSineTableSize; ++i)
        t[i] = float(std::sin(2.0 * 3.14159265358979323846 * i / detail::kSineTableSize));
    return t;
}
}  // namespace

// Filled during static initialisation, so a static initialiser in another source file must not
// call sineTable: it might run first.
const float* const detail::kSineTable = makeSineTable();

// (cr_, sr_) is the turn made per sample and (c_, s_) the current point on the unit circle. The
// phase is in cycles, so 0.25 starts at the crest. Angles are worked out in double because an
// error in the step adds up with every sample.
Phasor::Phasor(float hz, float phase) {
    double w = 2.0 * 3.14159265358979323846 * double(hz) / synthRate(),
           p = 2.0 * 3.14159265358979323846 * double(phase);
    cr_ = float(std::cos(w)), sr_ = float(std::sin(w));
    c_ = float(std::cos(p)), s_ = float(std::sin(p));
}

// Rounding slowly changes the length of the rotating point, which is the sine's amplitude. next()
// calls this every 1024 samples to bring the length back to 1 without moving the phase.
void Phasor::renormalise() {
    n_ = 0;
    float m = 1.0f / std::sqrt(c_ * c_ + s_ * s_);
    c_ *= m, s_ *= m;
}

// ---- hexwave
namespace {
// hexwave_init's tables, in a buffer of our own so it never allocates: 16 x width x (oversample + 1).
constexpr int kHexWidth = 32, kHexOversample = 16;
// 16 x 32 x 17 is 8704 bytes, or 2176 floats; the size follows the two constants, which must also
// be the ones passed to hexwave_init.
float gHexBuffer[16 * kHexWidth * (kHexOversample + 1) / sizeof(float)];
// A function's static is initialised once even when several threads arrive together, and the
// others wait for it, so no oscillator starts on half-filled tables.
void initHexwave() {
    static const bool done = [] {
        hexwave_init(kHexWidth, kHexOversample, gHexBuffer);
        return true;
    }();
    (void)done;
}
}  // namespace

struct HexOsc::Impl {
    HexWave wave;
};

HexOsc::HexOsc(Shape s) : impl_(std::make_unique<Impl>()) {
    // The tables come first, as hexwave_create relies on the width that the initialisation sets.
    initHexwave();
    hexwave_create(&impl_->wave, s.reflect, s.peakTime, s.halfHeight, s.zeroWait);
}

// Defined here, where Impl is complete; unique_ptr cannot delete it from the header's forward
// declaration.
HexOsc::~HexOsc() = default;

void HexOsc::render(float* out, int n, float hz) {
    while (n > 0) {
        int k = std::min(n, 256);
        // The wave keeps its phase between calls, so the blocks join up: 600 samples go out as
        // 256, 256 and 88. The last argument is in cycles per sample.
        hexwave_generate_samples(out, k, &impl_->wave, hz / synthRateF());
        out += k;
        n -= k;
    }
}

// pos_ starts at 32, past the block's end, so the first call renders before it reads.
float HexOsc::next(float hz) {
    // Frequency is held for a block of 32 samples: fine for glides and vibrato at audio rates.
    if (pos_ >= 32 || std::abs(hz - blockHz_) > blockHz_ * 0.02f) {
        hexwave_generate_samples(block_, 32, &impl_->wave, hz / synthRateF());
        blockHz_ = hz;
        pos_ = 0;
    }
    return block_[pos_++];
}

// ---- envelopes
float adsr(float t, float a, float d, float s, float hold, float r) {
    if (t < 0) return 0;
    // Level while the note is held. With a zero attack the first test fails at u = 0, so the
    // envelope starts at 1.
    auto level = [&](float u) {
        if (u < a) return a > 0 ? u / a : 1.0f;
        if (u < a + d) return 1.0f - (1.0f - s) * (d > 0 ? (u - a) / d : 1.0f);
        return s;
    };
    if (t < hold) return level(t);
    float rt = t - hold;
    // Also catches a release of 0, which would otherwise divide by zero below.
    if (rt >= r) return 0;
    // The release falls from the level reached at `hold`, not from the sustain level, so a short
    // note has no jump: attack 0.1 and hold 0.05 release from 0.5.
    return level(hold) * (1.0f - rt / r);
}

float percussive(float t, float attack, float tau) {
    if (t < 0) return 0;
    // A zero attack never gets here, so nothing divides by zero; the decay then starts at 1 and is
    // down to 0.37 one tau later.
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / tau);
}

// ---- filters
void Biquad::set(float b0, float b1, float b2, float a0, float a1, float a2) {
    // Dividing by a0 here saves process() a division per sample. The past inputs and outputs are
    // left alone, so a running filter can be retuned without restarting.
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = a1 / a0, a2_ = a2 / a0;
}

void Biquad::setLowpass(float hz, float q) {
    // The cutoff is held to 0.45 of the rate, 21600 Hz at 48000, to stay below half the rate,
    // where the design breaks down. q must be above zero.
    float w = 2 * kPi * std::min(hz, 0.45f * synthRateF()) / synthRateF();
    float c = std::cos(w), al = std::sin(w) / (2 * q);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al);
}

void Biquad::setBandpass(float hz, float q) {
    float w = 2 * kPi * std::min(hz, 0.45f * synthRateF()) / synthRateF();
    float c = std::cos(w), al = std::sin(w) / (2 * q);
    set(al, 0, -al, 1 + al, -2 * c, 1 - al);
}

Biquad Biquad::lowpass(float hz, float q) {
    Biquad b;
    b.setLowpass(hz, q);
    return b;
}

Biquad Biquad::highpass(float hz, float q) {
    Biquad b;
    float w = 2 * kPi * std::min(hz, 0.45f * synthRateF()) / synthRateF();
    float c = std::cos(w), al = std::sin(w) / (2 * q);
    // The first three coefficients sum to zero, so a constant input dies away.
    b.set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al);
    return b;
}

Biquad Biquad::bandpass(float hz, float q) {
    Biquad b;
    b.setBandpass(hz, q);
    return b;
}

Biquad Biquad::peak(float hz, float q, float gainDb) {
    Biquad b;
    // A is the square root of the gain, because the numerator multiplies by it and the denominator
    // divides by it: 6 dB gives 1.41 here and about 2 at the centre. 0 dB makes both sides equal
    // and the signal passes unchanged.
    float A = std::pow(10.0f, gainDb / 40.0f);
    float w = 2 * kPi * std::min(hz, 0.45f * synthRateF()) / synthRateF();
    float c = std::cos(w), al = std::sin(w) / (2 * q);
    b.set(1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A);
    return b;
}

void Svf::set(float hz, float q) {
    // The tangent grows without bound towards half the rate, hence the same limit on the cutoff.
    // The floor on q below keeps k_ at 20 or less.
    g_ = std::tan(kPi * std::min(hz, 0.45f * synthRateF()) / synthRateF());
    k_ = 1.0f / std::max(q, 0.05f);
    a1_ = 1.0f / (1.0f + g_ * (g_ + k_));
    a2_ = g_ * a1_;
    a3_ = g_ * a2_;
}

float Svf::process(float x) {
    // v1 is the band output and v2 the lowpass; ic1_ and ic2_ are the two integrators' memories,
    // which set() leaves untouched. The high output is what remains of x after the other two are
    // taken away.
    float v3 = x - ic2_;
    float v1 = a1_ * ic1_ + a2_ * v3;
    float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2 * v1 - ic1_;
    ic2_ = 2 * v2 - ic2_;
    band_ = v1;
    high_ = x - k_ * v1 - v2;
    return v2;
}

void OnePole::setLowpass(float hz) {
    // The share of the gap to the input closed per sample: 1000 Hz at 48000 gives about 0.12. It
    // stays below 1 in exact terms, so the filter cannot overshoot.
    a_ = 1.0f - std::exp(-2 * kPi * hz / synthRateF());
}

// ---- reverb
Reverb::Reverb(float size, float decay, float damping) : decay_(decay) {
    // Mutually prime lengths around 30 to 55 ms for size 1, and a 12 ms pre-delay; five rings
    // (the pre-delay's and the four lines') side by side in one buffer.
    const float base[4] = {1559, 1877, 2251, 2663};
    // The lengths are in frames at kSampleRate, so a lower rate shortens them to keep the same
    // time: 1559 becomes 779 at 24000.
    float scale = size * synthRateF() / float(kSampleRate);
    size_t longest = 0;
    for (int i = 0; i < 4; ++i)
        longest = std::max(longest, delay_[i] = size_t(std::max(8.0f, base[i] * scale)));
    preDelay_ = std::max<size_t>(1, size_t(0.012f * synthRateF()));
    longest = std::max(longest, preDelay_);
    // The ring must be strictly longer than the longest delay, and a power of two so that a mask
    // can wrap it. 2663 frames give a ring of 4096. All five rings share one size because they
    // share one write position.
    size_t ring = 1;
    while (ring <= longest) ring <<= 1;
    mask_ = ring - 1;
    ring_.assign(ring * 5, 0.0f);
    damp_ = 1.0f - std::exp(-2 * kPi * damping / synthRateF());
}

void Reverb::process(const float* in, float* out, size_t n) {
    const size_t ring = mask_ + 1, mask = mask_;
    float* pre = ring_.data();
    float* l0 = pre + ring;
    float *l1 = l0 + ring, *l2 = l1 + ring, *l3 = l2 + ring;
    const size_t d0 = delay_[0], d1 = delay_[1], d2 = delay_[2], d3 = delay_[3], dp = preDelay_;
    const float decay = decay_, damp = damp_;
    float z0 = z_[0], z1 = z_[1], z2 = z_[2], z3 = z_[3];
    size_t pos = pos_;
    for (size_t k = 0; k < n; ++k) {
        // Unsigned subtraction may wrap below zero, and the mask puts it right: position 10 less
        // 576 in a ring of 4096 reads slot 3530. Each ring is read before its slot is written.
        float d = pre[(pos - dp) & mask] * 0.5f;
        pre[pos] = in[k];
        float o0 = l0[(pos - d0) & mask], o1 = l1[(pos - d1) & mask], o2 = l2[(pos - d2) & mask],
              o3 = l3[(pos - d3) & mask];
        // Hadamard mix (scaled to keep energy), fed back through the damping.
        float s01 = o0 + o1, m01 = o0 - o1, s23 = o2 + o3, m23 = o2 - o3;
        // Each line takes in half the signed sum of all four, times decay, plus the delayed input,
        // through a one-pole lowpass. The mix itself loses nothing, so decay must be below 1 for
        // the tail to die away.
        z0 += damp * ((s01 + s23) * 0.5f * decay + d - z0);
        z1 += damp * ((m01 + m23) * 0.5f * decay + d - z1);
        z2 += damp * ((s01 - s23) * 0.5f * decay - d - z2);
        z3 += damp * ((m01 - m23) * 0.5f * decay - d - z3);
        l0[pos] = z0, l1[pos] = z1, l2[pos] = z2, l3[pos] = z3;
        pos = (pos + 1) & mask;
        if (out) {
            out[2 * k] += (o0 + o2) * 0.5f;
            out[2 * k + 1] += (o1 + o3) * 0.5f;
        }
    }
    // Written back so that the next call carries on the same tail.
    z_[0] = z0, z_[1] = z1, z_[2] = z2, z_[3] = z3;
    pos_ = pos;
}

// ---- helpers
float peak(const Sound& s) {
    float p = 0;
    for (float v : s.samples) p = std::max(p, std::abs(v));
    return p;
}

float rms(const Sound& s) {
    if (s.samples.empty()) return 0;
    // Summed in double so that small squares are not lost against the large total of a long sound.
    double sum = 0;
    for (float v : s.samples) sum += double(v) * v;
    return float(std::sqrt(sum / double(s.samples.size())));
}

void normalize(Sound& s, float peakDb) {
    float p = peak(s);
    // Silent and empty sounds both have peak 0 and would divide by zero.
    if (p <= 0) return;
    float g = dbToGain(peakDb) / p;
    for (float& v : s.samples) v *= g;
}

void edgeFades(Sound& s, float inSeconds, float outSeconds) {
    size_t n = s.frames();
    // Fades longer than the sound are cut to its length, and where the two overlap both gains
    // apply. With a fade of at least one frame, the outermost frame becomes exactly 0.
    size_t fi = std::min(n, toFrames(inSeconds)), fo = std::min(n, toFrames(outSeconds));
    for (size_t i = 0; i < fi; ++i)
        for (int c = 0; c < s.channels; ++c) s.at(i, c) *= float(i) / float(fi);
    for (size_t i = 0; i < fo; ++i)
        for (int c = 0; c < s.channels; ++c) s.at(n - 1 - i, c) *= float(i) / float(fo);
}

void crossfadeLoop(Sound& s, float seconds) {
    size_t n = s.frames();
    // At most half the sound, so the faded tail and the start it is mixed into never overlap.
    size_t f = std::min(n / 2, toFrames(seconds));
    if (f == 0) return;
    // The tail (last f frames) fades out over the loop's start, which fades in.
    for (size_t i = 0; i < f; ++i) {
        float t = (float(i) + 0.5f) / float(f);
        // The squares of the two gains add up to 1, which keeps the power even where the two ends
        // are unrelated.
        float in = std::sin(0.5f * kPi * t), out = std::cos(0.5f * kPi * t);
        for (int c = 0; c < s.channels; ++c) s.at(i, c) = s.at(i, c) * in + s.at(n - f + i, c) * out;
    }
    // Frame 0 now holds mostly the old frame n - f, the one that followed the new last frame, so
    // the wrap runs on smoothly. The loop gets shorter: 4 s with a 0.5 s fade leaves 3.5 s.
    s.samples.resize((n - f) * size_t(s.channels));
}

Sound upsample2(const Sound& in, bool loop) {
    // Even output frames are the input frames; odd ones are interpolated by a windowed sinc of
    // 2 x kHalf taps (Blackman window), which keeps the images above 12 kHz far down.
    constexpr int kHalf = 8;
    static const std::array<float, kHalf> taps = [] {
        std::array<float, kHalf> t{};
        const double pi = 3.14159265358979323846;
        double sum = 0;
        for (int k = 0; k < kHalf; ++k) {
            double x = k + 0.5;  // distance of the k-th neighbour from the midpoint, in input frames
            double sinc = std::sin(pi * x) / (pi * x);
            double u = (x + kHalf) / (2.0 * kHalf);  // 0..1 across the window
            double w = 0.42 - 0.5 * std::cos(2 * pi * u) + 0.08 * std::cos(4 * pi * u);
            t[size_t(k)] = float(sinc * w);
            sum += 2 * sinc * w;
        }
        // `sum` counts both sides of the symmetric filter, so a constant signal keeps its level in
        // the interpolated frames.
        for (auto& v : t) v = float(v / sum);
        return t;
    }();
    size_t n = in.frames();
    size_t ch = size_t(in.channels);
    Sound out(in.channels, n * 2);
    // A copy of the input with kHalf frames of margin on both sides (the loop's other end, or
    // silence), so the filter needs no bounds checks.
    std::vector<float> padded((n + 2 * kHalf) * ch, 0.0f);
    std::copy(in.samples.begin(), in.samples.end(), padded.begin() + long(kHalf * ch));
    if (loop && n > 0)
        for (size_t k = 0; k < size_t(kHalf); ++k)
            for (size_t c = 0; c < ch; ++c) {
                // The remainder lets a loop shorter than the margin repeat: with 3 frames, k = 4
                // reads frame 1.
                padded[(kHalf - 1 - k) * ch + c] = in.samples[((n - 1 - k % n)) * ch + c];
                padded[(kHalf + n + k) * ch + c] = in.samples[(k % n) * ch + c];
            }
    // Channel by channel, so the filter runs over neighbouring samples.
    std::vector<float> x(n + 2 * kHalf), odd(n);
    for (size_t c = 0; c < ch; ++c) {
        for (size_t i = 0; i < n + 2 * kHalf; ++i) x[i] = padded[i * ch + c];
        // p[0] is input frame 0; the filter reads from p[-7] to p[n + 7], inside the margins.
        const float* p = x.data() + kHalf;
        for (size_t i = 0; i < n; ++i) {
            float v = 0;
            for (int k = 0; k < kHalf; ++k) v += taps[size_t(k)] * (p[long(i) - k] + p[i + 1 + size_t(k)]);
            odd[i] = v;
        }
        float* o = out.samples.data() + c;
        for (size_t i = 0; i < n; ++i) {
            o[2 * i * ch] = p[i];
            o[(2 * i + 1) * ch] = odd[i];
        }
    }
    return out;
}

Sound toStereo(const Sound& mono, float pan) {
    if (mono.channels == 2) return mono;
    Sound out(2, mono.frames());
    float a = (pan + 1) * 0.25f * kPi;
    // The factor makes both gains 1 at the centre, and the cap below stops the nearer side from
    // rising above that: pan 0.5 gives 0.54 left and 1 right.
    float l = std::cos(a) * 1.41421356f, r = std::sin(a) * 1.41421356f;
    for (size_t i = 0; i < mono.frames(); ++i) {
        out.samples[2 * i] = mono.samples[i] * std::min(l, 1.0f);
        out.samples[2 * i + 1] = mono.samples[i] * std::min(r, 1.0f);
    }
    return out;
}

void mixInto(Sound& dst, const Sound& src, size_t at, float gain, float pan, bool wrap) {
    size_t n = dst.frames(), m = src.frames();
    // An empty target must leave here, before the remainder by n.
    if (n == 0 || m == 0) return;
    float gl = gain, gr = gain;
    if (dst.channels == 2 && src.channels == 1) {
        float a = (pan + 1) * 0.25f * kPi;
        gl = gain * std::min(std::cos(a) * 1.41421356f, 1.0f);
        gr = gain * std::min(std::sin(a) * 1.41421356f, 1.0f);
    }
    // Tested before the remainder, which would bring a late start back to the beginning.
    if (!wrap && at >= n) return;
    // In runs that need no wrapping inside: [at, n), then from the start again.
    size_t done = 0;
    at %= n;
    while (done < m) {
        // With 100 frames in dst, a start at 90 and 250 to add, the wrapped runs are 10, 100, 100
        // and 40; without wrap only the first is added.
        size_t k = std::min(m - done, n - at);
        const float* s = src.samples.data() + done * size_t(src.channels);
        float* d = dst.samples.data() + at * size_t(dst.channels);
        if (dst.channels == 1 && src.channels == 1) {
            for (size_t i = 0; i < k; ++i) d[i] += s[i] * gain;
        } else if (dst.channels == 1) {
            for (size_t i = 0; i < k; ++i) d[i] += 0.5f * (s[2 * i] + s[2 * i + 1]) * gain;
        } else if (src.channels == 1) {
            for (size_t i = 0; i < k; ++i) d[2 * i] += s[i] * gl, d[2 * i + 1] += s[i] * gr;
        } else {
            // Both are stereo, so samples line up one to one and pan has no effect.
            for (size_t i = 0; i < 2 * k; ++i) d[i] += s[i] * gain;
        }
        done += k;
        at = 0;
        if (!wrap) break;
    }
}

}  // namespace app::audio
