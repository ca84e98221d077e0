// The sound effects, ambiences and interface sounds. Each is built from a few layers (a body, a
// transient, a texture), filtered to stay warm, and given its peak level here: interface sounds
// near -10 dBFS, footsteps lower, the big moments (splash, car door) higher. Variants share a
// function and differ by seed.
#include <algorithm>
#include <cmath>

#include "app/audio/Recipes.h"
#include "app/audio/Sequencer.h"

namespace app::audio {

namespace {

float tAt(size_t i) {
    return float(i) / synthRateF();
}

// A percussive envelope by steps: a linear attack, then an exponential decay; done below -80 dB.
struct Hit {
    Hit(float attack, float tau)
        : rise(1.0f / std::max(1.0f, attack * synthRateF())), fall(std::exp(-1.0f / (tau * synthRateF()))) {}
    float next() {
        if (up) {
            v += rise;
            if (v >= 1) v = 1, up = false;
        } else {
            v *= fall;
        }
        return v;
    }
    bool done() const { return !up && v < 1e-4f; }
    float rise, fall, v = 0;
    bool up = true;
};

// A decaying sine whose pitch glides from f0 to f1 with time constant `glide`.
void addTone(Sound& s, float start, float f0, float f1, float glide, float attack, float tau, float amp) {
    Sine osc;
    Hit env(attack, tau);
    float g = f0 - f1, glideMul = std::exp(-1.0f / (glide * synthRateF()));
    for (size_t i = toFrames(start); i < s.frames() && !env.done(); ++i) {
        s.samples[i] += osc.next(f1 + g) * env.next() * amp;
        g *= glideMul;
    }
}

// Band-passed noise with a percussive envelope.
void addNoise(Sound& s, uint64_t seed, float start, float hz, float q, float attack, float tau, float amp) {
    Rng rng(seed);
    Biquad bp = Biquad::bandpass(hz, q);
    Hit env(attack, tau);
    for (size_t i = toFrames(start); i < s.frames() && !env.done(); ++i)
        s.samples[i] += bp.process(rng.bipolar()) * env.next() * amp;
}

// A bubble: a sine whose pitch rises as it decays.
void addBubble(Sound& s, float start, float f0, float tau, float amp) {
    Sine osc;
    Hit env(0.001f, tau);
    float rise = f0 * 0.3f / (tau * synthRateF()), f = f0;
    for (size_t i = toFrames(start); i < s.frames() && !env.done(); ++i) {
        s.samples[i] += osc.next(f) * env.next() * amp;
        f += rise;
    }
}

void lowpassAll(Sound& s, float hz) {
    for (int c = 0; c < s.channels; ++c) {
        Biquad lp = Biquad::lowpass(hz);
        for (size_t i = 0; i < s.frames(); ++i) s.at(i, c) = lp.process(s.at(i, c));
    }
}

void highpassAll(Sound& s, float hz) {
    for (int c = 0; c < s.channels; ++c) {
        Biquad hp = Biquad::highpass(hz);
        for (size_t i = 0; i < s.frames(); ++i) s.at(i, c) = hp.process(s.at(i, c));
    }
}

// The same filters for a loop: each first hears the loop's last half second, so its start
// continues from the loop's end.
void filterLoop(Sound& s, Biquad f) {
    size_t n = s.frames(), warm = std::min(n, toFrames(0.5f));
    for (size_t i = n - warm; i < n; ++i) f.process(s.samples[i]);
    for (size_t i = 0; i < n; ++i) s.samples[i] = f.process(s.samples[i]);
}

// A bed of noise for a loop: made a little long and crossfaded round, so it has no seam.
Sound loopedNoiseBed(float length, uint64_t seed, float lowpassHz, float level) {
    const float fade = 0.3f;
    Sound s = Sound::seconds(length + fade);
    PinkNoise pink(seed);
    OnePole lp;
    lp.setLowpass(lowpassHz);
    for (size_t i = 0; i < s.frames(); ++i) s.samples[i] = lp.lowpass(pink.next()) * level;
    crossfadeLoop(s, fade);
    return s;
}

Sound finish(Sound s, float peakDb, float fadeOut = 0.01f) {
    highpassAll(s, 30);  // no rumble below hearing, no offset
    edgeFades(s, 0.0005f, fadeOut);
    normalize(s, peakDb);
    return s;
}

// ---- interface

Sound click() {
    Sound s = Sound::seconds(0.09f);
    addTone(s, 0, 1250, 760, 0.012f, 0.0005f, 0.012f, 1.0f);
    addTone(s, 0, 330, 300, 0.02f, 0.0005f, 0.02f, 0.45f);
    addNoise(s, 3, 0, 3500, 1.2f, 0.0003f, 0.0025f, 0.5f);
    lowpassAll(s, 7000);
    return finish(s, -10);
}

Sound wrong() {
    Sound s = Sound::seconds(0.46f);
    const float notes[2][3] = {{0.0f, 392.0f, 0.14f}, {0.17f, 311.1f, 0.22f}};
    for (const auto& n : notes) {
        size_t a = toFrames(n[0]), len = toFrames(n[2] + 0.06f);
        std::vector<float> raw(len);
        HexOsc osc(HexOsc::kSoftSquare);
        osc.render(raw.data(), int(len), n[1]);
        Biquad lp = Biquad::lowpass(1000, 0.7f);
        Sine sine;
        for (size_t i = 0; i < len && a + i < s.frames(); ++i) {
            float t = tAt(i);
            float env = adsr(t, 0.006f, 0.08f, 0.6f, n[2], 0.06f);
            s.samples[a + i] += (lp.process(raw[i]) * 0.35f + sine.next(n[1]) * 0.7f) * env;
        }
    }
    return finish(s, -9);
}

Sound tick() {
    Sound s = Sound::seconds(0.1f);
    addTone(s, 0, 1250, 1200, 0.05f, 0.0004f, 0.018f, 1.0f);
    addTone(s, 0, 2900, 2850, 0.05f, 0.0004f, 0.006f, 0.4f);
    addNoise(s, 5, 0, 4000, 1.5f, 0.0002f, 0.0015f, 0.4f);
    lowpassAll(s, 8000);
    return finish(s, -10);
}

// ---- footsteps: four of each, told apart by seed

Sound stepFloor(uint64_t seed) {
    Rng rng(seed);
    Sound s = Sound::seconds(0.16f);
    addTone(s, 0, rng.range(100, 125), rng.range(62, 75), 0.02f, 0.001f, 0.022f, 0.9f);
    addNoise(s, seed * 3, 0.002f, rng.range(1500, 2400), 1.2f, 0.0005f, 0.008f, 0.7f);
    addNoise(s, seed * 5, rng.range(0.03f, 0.045f), rng.range(2600, 3400), 0.8f, 0.002f, 0.01f, 0.18f);
    lowpassAll(s, 6000);
    return finish(s, -15);
}

Sound stepGrass(uint64_t seed) {
    Rng rng(seed);
    Sound s = Sound::seconds(0.26f);
    Biquad crunch = Biquad::bandpass(rng.range(2200, 3000), 0.7f), swish = Biquad::bandpass(1100, 0.6f);
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        float env = percussive(t, 0.015f, 0.05f);
        // Sparse crackles, densest as the foot lands.
        float crackle = rng.uniform() < 0.25f * env ? rng.bipolar() : 0.0f;
        s.samples[i] = crunch.process(crackle) * 2.2f * env + swish.process(rng.bipolar()) * 0.3f * env;
    }
    addTone(s, 0, 85, 70, 0.02f, 0.002f, 0.02f, 0.25f);
    lowpassAll(s, 5000);
    return finish(s, -16);
}

// On carpet: a muffled thud and the brush of a slipper, nothing hard.
Sound stepCarpet(uint64_t seed) {
    Rng rng(seed);
    Sound s = Sound::seconds(0.2f);
    addTone(s, 0, rng.range(80, 95), rng.range(55, 62), 0.025f, 0.003f, 0.03f, 0.9f);
    addNoise(s, seed * 7, 0.004f, rng.range(600, 900), 0.7f, 0.008f, 0.035f, 0.5f);
    lowpassAll(s, 2000);
    return finish(s, -17);
}

Sound stepCarpet0() {
    return stepCarpet(301);
}
Sound stepCarpet1() {
    return stepCarpet(302);
}
Sound stepCarpet2() {
    return stepCarpet(303);
}
Sound stepCarpet3() {
    return stepCarpet(304);
}
Sound stepFloor0() {
    return stepFloor(101);
}
Sound stepFloor1() {
    return stepFloor(102);
}
Sound stepFloor2() {
    return stepFloor(103);
}
Sound stepFloor3() {
    return stepFloor(104);
}
Sound stepGrass0() {
    return stepGrass(201);
}
Sound stepGrass1() {
    return stepGrass(202);
}
Sound stepGrass2() {
    return stepGrass(203);
}
Sound stepGrass3() {
    return stepGrass(204);
}

// ---- carrying

Sound rustle(Sound s, uint64_t seed, float from, float to, float amp) {
    Rng rng(seed);
    Svf f;
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        if (i % 16 == 0) f.set(from + (to - from) * std::min(1.0f, t / 0.12f), 1.2f);
        f.process(rng.bipolar());
        s.samples[i] += f.band() * percussive(t, 0.02f, 0.05f) * amp;
    }
    return s;
}

Sound pickUp() {
    Sound s = rustle(Sound::seconds(0.3f), 7, 700, 2200, 0.45f);
    addTone(s, 0.03f, 520, 900, 0.03f, 0.004f, 0.06f, 0.6f);
    lowpassAll(s, 5000);
    return finish(s, -11);
}

Sound putDown() {
    Sound s = rustle(Sound::seconds(0.3f), 8, 1800, 900, 0.35f);
    addTone(s, 0, 140, 80, 0.03f, 0.001f, 0.035f, 1.0f);
    Rng rng(9);
    OnePole lp;
    lp.setLowpass(1500);
    for (size_t i = 0; i < s.frames(); ++i)
        s.samples[i] += lp.lowpass(rng.bipolar()) * std::exp(-tAt(i) / 0.01f) * 0.6f;
    addTone(s, 0.02f, 700, 440, 0.04f, 0.004f, 0.05f, 0.35f);
    lowpassAll(s, 5000);
    return finish(s, -11);
}

// ---- doors and drawers

// A creak: a friction pulse train with a wandering rate, rung through wooden resonances.
void addCreak(Sound& s, uint64_t seed, float start, float end, float amp) {
    Rng rng(seed);
    Biquad r1 = Biquad::bandpass(650, 5), r2 = Biquad::bandpass(1350, 6), r3 = Biquad::bandpass(2200, 6);
    float phase = 0, rate = 110, target = 110;
    for (size_t i = toFrames(start); i < std::min(s.frames(), toFrames(end)); ++i) {
        float t = (tAt(i) - start) / (end - start);
        if (i % 480 == 0) target = rng.range(80, 170);
        rate += (target - rate) * 0.002f;
        phase += rate / synthRateF();
        float pulse = 0;
        if (phase >= 1) {
            phase -= 1;
            pulse = 0.7f + 0.3f * rng.uniform();
        }
        float env = std::sin(kPi * t) * std::sin(kPi * t);
        float v = r1.process(pulse) + r2.process(pulse) * 0.6f + r3.process(pulse) * 0.3f;
        s.samples[i] += v * env * amp;
    }
}

void addLatch(Sound& s, uint64_t seed, float start, float amp) {
    addNoise(s, seed, start, 3000, 2.0f, 0.0003f, 0.003f, amp);
    addTone(s, start, 1800, 1700, 0.01f, 0.0003f, 0.005f, amp * 0.4f);
}

Sound doorOpen() {
    Sound s = Sound::seconds(0.8f);
    addLatch(s, 11, 0.0f, 0.35f);
    addLatch(s, 12, 0.03f, 0.25f);
    addCreak(s, 13, 0.08f, 0.7f, 6.0f);
    Rng rng(14);
    OnePole lp;
    lp.setLowpass(500);
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        s.samples[i] += lp.lowpass(rng.bipolar()) * 0.35f * std::sin(kPi * std::clamp(t / 0.7f, 0.0f, 1.0f));
    }
    lowpassAll(s, 4500);
    return finish(s, -12, 0.05f);
}

Sound doorClose() {
    Sound s = Sound::seconds(0.6f);
    Rng rng(21);
    Svf air;
    for (size_t i = 0; i < toFrames(0.13f); ++i) {
        float t = tAt(i);
        if (i % 16 == 0) air.set(300 + 900 * t / 0.13f, 0.7f);
        s.samples[i] += air.process(rng.bipolar()) * 0.4f * (t / 0.13f);
    }
    addTone(s, 0.12f, 80, 70, 0.05f, 0.001f, 0.06f, 1.0f);
    addNoise(s, 22, 0.12f, 230, 3.0f, 0.001f, 0.05f, 1.2f);
    addTone(s, 0.12f, 185, 175, 0.05f, 0.001f, 0.04f, 0.5f);
    addLatch(s, 23, 0.135f, 0.6f);
    lowpassAll(s, 6000);
    return finish(s, -10, 0.05f);
}

// A wooden slide with a light rattle, between `start` and `end`.
void addSlide(Sound& s, uint64_t seed, float start, float end, float amp) {
    Rng rng(seed);
    Biquad bp = Biquad::bandpass(900, 1.5f), bp2 = Biquad::bandpass(2400, 2.0f);
    float bump = 0;
    for (size_t i = toFrames(start); i < std::min(s.frames(), toFrames(end)); ++i) {
        float t = (tAt(i) - start) / (end - start);
        float env = std::min(1.0f, t * 6) * std::min(1.0f, (1 - t) * 5);
        if (i % 1600 == 0) bump = 1;  // a small catch every 33 ms
        bump *= 0.996f;
        float n = rng.bipolar();
        s.samples[i] += (bp.process(n) * (0.6f + 0.4f * bump) + bp2.process(n) * 0.25f * bump) * env * amp;
    }
}

Sound drawerOpen() {
    Sound s = Sound::seconds(0.45f);
    addSlide(s, 31, 0.0f, 0.34f, 1.0f);
    addTone(s, 0.33f, 300, 280, 0.02f, 0.001f, 0.02f, 0.5f);
    addNoise(s, 32, 0.33f, 1200, 2.0f, 0.0005f, 0.01f, 0.5f);
    lowpassAll(s, 3500);
    return finish(s, -13, 0.04f);
}

Sound drawerClose() {
    Sound s = Sound::seconds(0.42f);
    addSlide(s, 33, 0.0f, 0.26f, 1.0f);
    addTone(s, 0.26f, 170, 150, 0.03f, 0.001f, 0.04f, 1.0f);
    addNoise(s, 34, 0.26f, 650, 2.0f, 0.0005f, 0.02f, 0.8f);
    lowpassAll(s, 3500);
    return finish(s, -12, 0.04f);
}

// ---- the car and the bus

Sound carDoorOpen() {
    Sound s = Sound::seconds(0.4f);
    addNoise(s, 41, 0.0f, 2500, 3.0f, 0.0003f, 0.004f, 1.0f);
    addNoise(s, 42, 0.05f, 2200, 3.0f, 0.0003f, 0.004f, 0.8f);
    addTone(s, 0.0f, 160, 140, 0.03f, 0.001f, 0.05f, 0.5f);
    Rng rng(43);
    OnePole lp;
    lp.setLowpass(800);
    for (size_t i = toFrames(0.06f); i < s.frames(); ++i)
        s.samples[i] += lp.lowpass(rng.bipolar()) * std::exp(-(tAt(i) - 0.06f) / 0.03f) * 0.8f;
    return finish(s, -11);
}

Sound carDoorShut() {
    Sound s = Sound::seconds(0.5f);
    addTone(s, 0, 60, 52, 0.05f, 0.001f, 0.08f, 1.0f);
    addTone(s, 0, 115, 105, 0.05f, 0.001f, 0.05f, 0.5f);
    Rng rng(51);
    OnePole lp;
    lp.setLowpass(500);
    for (size_t i = 0; i < s.frames(); ++i)
        s.samples[i] += lp.lowpass(rng.bipolar()) * std::exp(-tAt(i) / 0.03f) * 1.2f;
    addNoise(s, 52, 0.01f, 3000, 4.0f, 0.0005f, 0.02f, 0.25f);
    return finish(s, -8);
}

// A horn of two tones a third apart, round and not shrill.
Sound twoToneHorn(float f0, float f1, float length, float lowpass) {
    Sound s = Sound::seconds(length + 0.1f);
    size_t n = s.frames();
    std::vector<float> a(n), b(n);
    HexOsc o1(HexOsc::kSoftSquare), o2(HexOsc::kSoftSquare);
    o1.render(a.data(), int(n), f0);
    o2.render(b.data(), int(n), f1);
    Biquad hp = Biquad::highpass(250), lp = Biquad::lowpass(lowpass, 0.9f);
    for (size_t i = 0; i < n; ++i) {
        float env = adsr(tAt(i), 0.01f, 0.05f, 0.9f, length, 0.07f);
        s.samples[i] = lp.process(softClip(hp.process((a[i] + b[i]) * 0.5f) * 1.8f)) * env;
    }
    return s;
}

Sound carHorn() {
    return finish(twoToneHorn(415.3f, 523.3f, 0.45f, 2200), -9);
}
Sound busHorn() {
    return finish(twoToneHorn(277.2f, 349.2f, 0.8f, 1700), -9);
}

// An engine idling: `cycles` firings over `seconds`, so the loop holds whole periods. A warm
// rumble of the firing rate's harmonics (each firing a little stronger or weaker than the last),
// some intake noise that breathes with the firings and, for a diesel, a soft knock on each. Every
// firing's envelope rises and falls smoothly: a sharp edge at that rate would buzz.
Sound engineLoop(float seconds, int cycles, const float (&harmonics)[8], float noiseHz, float knock,
                 uint64_t seed) {
    const float fade = 0.05f;
    float hz = float(cycles) / seconds;
    Sound s = Sound::seconds(seconds + fade);
    size_t n = s.frames();
    Rng rng(seed);
    std::vector<Phasor> parts;
    for (int k = 0; k < 8; ++k) parts.emplace_back(hz * float(k + 1), rng.uniform());
    Biquad noiseBp = Biquad::bandpass(noiseHz, 0.8f), knockBp = Biquad::bandpass(1600, 1.2f);
    float phase = 0, hit = 1, nextHit = 1;
    for (size_t i = 0; i < n; ++i) {
        phase += hz / synthRateF();
        if (phase >= 1) {
            phase -= 1;
            hit = nextHit;
            nextHit = 0.85f + 0.3f * rng.uniform();
        }
        // One firing: up over the first fifth of the cycle, down over the rest; its strength
        // slides towards the next one's, so no cycle starts with a step.
        float strength = hit + (nextHit - hit) * phase;
        float fire = phase < 0.2f ? std::sin(0.5f * kPi * phase / 0.2f) : std::exp(-(phase - 0.2f) / 0.3f);
        float v = 0;
        for (int k = 0; k < 8; ++k) v += parts[size_t(k)].next() * harmonics[k];
        v *= 0.75f + 0.25f * fire * strength;
        float noise = rng.bipolar();
        v += noiseBp.process(noise) * fire * strength * 0.6f;
        v += knockBp.process(noise) * fire * fire * strength * knock;
        s.samples[i] = v;
    }
    lowpassAll(s, 1800);
    highpassAll(s, 25);
    crossfadeLoop(s, fade);  // after every filter: a filter's start would be a seam
    return s;
}

Sound carEngine() {
    // A small petrol engine: the firing rate (30 Hz at idle) and its second harmonic lead.
    const float harmonics[8] = {0.6f, 1.0f, 0.35f, 0.4f, 0.12f, 0.15f, 0.05f, 0.06f};
    Sound s = engineLoop(2.0f, 60, harmonics, 280, 0.0f, 61);
    normalize(s, -10);
    return s;
}

Sound busIdle() {
    // A diesel: slower, deeper, with its clatter.
    const float harmonics[8] = {1.0f, 0.8f, 0.5f, 0.35f, 0.25f, 0.2f, 0.12f, 0.1f};
    Sound s = engineLoop(2.0f, 44, harmonics, 220, 0.5f, 62);
    normalize(s, -12);
    return s;
}

Sound airBrake() {
    Sound s = Sound::seconds(0.9f);
    Rng rng(71);
    Biquad hp = Biquad::highpass(1500), lp = Biquad::lowpass(7000);
    OnePole low;
    low.setLowpass(300);
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        float n = rng.bipolar();
        s.samples[i] = lp.process(hp.process(n)) * percussive(t, 0.005f, 0.3f) +
                       low.lowpass(n) * std::exp(-t / 0.04f) * 0.8f;
    }
    return finish(s, -14, 0.1f);
}

// ---- in the house

Sound washing() {
    const float length = 4.0f, fade = 0.1f;
    Sound s = Sound::seconds(length + fade);
    PinkNoise pink(81);
    Rng rng(82);
    Biquad slosh = Biquad::bandpass(500, 0.8f), splash = Biquad::bandpass(1200, 1.0f);
    Sine hum, hum2;
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        float turn = 0.5f + 0.5f * std::sin(2 * kPi * t);  // the drum turns once a second
        float wave = turn * turn;
        float p = pink.next();
        float v = hum.next(100) * 0.12f + hum2.next(200) * 0.04f;
        v += slosh.process(p) * (0.25f + 0.75f * wave) * 1.4f;
        v += splash.process(rng.bipolar()) * std::pow(wave, 6.0f) * 0.25f;
        s.samples[i] = v;
    }
    for (int k = 0; k < 5; ++k) addTone(s, float(k) + 0.6f, 75, 65, 0.03f, 0.003f, 0.04f, 0.35f);
    lowpassAll(s, 5000);
    highpassAll(s, 40);
    crossfadeLoop(s, fade);
    normalize(s, -13);
    return s;
}

// A cartoon on the television: a little tune and a chattering voice through a small speaker
// (nothing above 4 kHz: made at half the rate).
Sound televisionAtHalfRate() {
    Song tune;
    tune.bpm = 120;
    tune.beats = 16;
    tune.reverbSize = 0.5f;
    tune.reverbDecay = 0.4f;
    tune.seed = 91;
    tune.tracks.push_back(
        {Instrument::Marimba,
         "G4 . C5 . E5 . C5 . | D5 . B4 . G4 . . . | A4 . D5 . F5 . D5 . | E5 - C5 - . . . . | "
         "G4 . C5 . E5 . G5 . | F5 . D5 . B4 . . . | C5 . E5 . D5 . B4 . | C5 - - - . . . .",
         0.5f, 0.7f, 0.0f, 0.1f, 0.8f, 0.9f});
    tune.tracks.push_back(
        {Instrument::Bass,
         "C3 . G2 . C3 . G2 . | G2 . D3 . G2 . D3 . | D3 . A2 . D3 . A2 . | C3 . G2 . C3 . G2 . | "
         "C3 . G2 . C3 . G2 . | G2 . D3 . G2 . D3 . | C3 . G2 . G2 . D3 . | C3 . G2 . C3 . . .",
         0.5f, 0.6f, 0.0f, 0.0f, 0.6f, 0.6f});
    Sound music = render(tune);
    size_t n = music.frames();
    Sound s(1, n);
    for (size_t i = 0; i < n; ++i)
        s.samples[i] = 0.5f * (music.samples[2 * i] + music.samples[2 * i + 1]) * 0.35f;
    // The voice: a buzz through two formants that move from vowel to vowel, syllable by syllable,
    // in words with pauses; it starts after the tune's first bar.
    Rng rng(92);
    std::vector<float> buzz(n);
    HexOsc osc(HexOsc::kSaw);
    static const float vowels[5][2] = {{730, 1090}, {530, 1840}, {270, 2290}, {570, 840}, {440, 1020}};
    Svf f1, f2;
    size_t i = toFrames(1.0f);
    while (i < n - toFrames(0.6f)) {
        int syllables = 2 + int(rng.uniform() * 4);
        float pitch = rng.range(170, 230);
        for (int k = 0; k < syllables && i < n - toFrames(0.3f); ++k) {
            const float* v = vowels[int(rng.uniform() * 5) % 5];
            size_t len = toFrames(rng.range(0.11f, 0.2f));
            std::vector<float> block(len);
            osc.render(block.data(), int(len), pitch * (1 + 0.15f * float(k % 2)));
            f1.set(v[0], 5);
            f2.set(v[1], 6);
            for (size_t j = 0; j < len && i + j < n; ++j) {
                float u = float(j) / float(len);
                float env = std::sin(kPi * u);
                f1.process(block[j]);
                f2.process(block[j]);
                s.samples[i + j] += (f1.band() + f2.band() * 0.6f) * env * 0.5f;
            }
            i += len;
        }
        i += toFrames(rng.range(0.25f, 0.6f));
    }
    // The small speaker.
    Biquad hp = Biquad::highpass(350), lp = Biquad::lowpass(3800, 0.8f);
    for (size_t k = 0; k < n; ++k) s.samples[k] = softClip(lp.process(hp.process(s.samples[k])) * 1.5f);
    return s;
}

Sound television() {
    Sound half;
    {
        SynthRateScope scope(kSampleRate / 2);
        half = televisionAtHalfRate();
    }
    Sound s = upsample2(half, true);
    normalize(s, -13);
    return s;
}

Sound water() {
    Sound s = Sound::seconds(2.6f);
    Rng rng(101);
    Biquad stream = Biquad::bandpass(1800, 0.5f);
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        float env = std::min(1.0f, t / 0.15f) * std::min(1.0f, (2.6f - t) / 0.6f);
        s.samples[i] = stream.process(rng.bipolar()) * 0.25f * env;
    }
    for (int k = 0; k < 110; ++k) {
        float at = rng.range(0.05f, 2.1f);
        addBubble(s, at, rng.range(700, 2600), rng.range(0.008f, 0.025f), rng.range(0.15f, 0.4f));
    }
    lowpassAll(s, 8000);
    return finish(s, -13, 0.1f);
}

Sound splash() {
    Sound s = Sound::seconds(1.3f);
    Rng rng(111);
    Svf f;
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        if (i % 16 == 0) f.set(800 + 5200 * std::exp(-t / 0.12f), 0.7f);
        s.samples[i] = f.process(rng.bipolar()) * percussive(t, 0.003f, 0.15f);
    }
    addTone(s, 0, 70, 50, 0.05f, 0.002f, 0.1f, 0.8f);
    for (int k = 0; k < 40; ++k) {
        float u = rng.uniform();
        addBubble(s, 0.08f + 0.8f * u * u, rng.range(300, 1500), rng.range(0.01f, 0.04f), 0.3f * (1 - u));
    }
    lowpassAll(s, 9000);
    return finish(s, -8, 0.1f);
}

// A bird's tweet at `at`: a quick whistle gliding between two pitches, with a flutter.
void addTweet(Sound& s, Rng& rng, float at, float f0, float f1, float length, float amp) {
    size_t start = toFrames(at), n = toFrames(length);
    Sine osc, flutter;
    float rate = rng.range(25, 45), depth = rng.range(0.01f, 0.04f);
    for (size_t i = 0; i < n; ++i) {
        float u = float(i) / float(n);
        float env = std::sin(kPi * u);
        float f = (f0 + (f1 - f0) * u) * (1 + depth * flutter.next(rate));
        size_t j = (start + i) % s.frames();  // the loop's end runs on into its start
        s.samples[j] += osc.next(f) * env * env * amp;
    }
}

// Day: birds in the garden over a breath of wind, a loop of 12 s.
Sound birds() {
    const float length = 12.0f;
    Sound s = loopedNoiseBed(length, 121, 500, 0.08f);
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = tAt(i);
        s.samples[i] *= 0.6f + 0.4f * std::sin(2 * kPi * t / length) * std::sin(2 * kPi * 3 * t / length);
    }
    Rng rng(122);
    // Three birds, each with its own voice, singing phrases now and then.
    const float voices[3][2] = {{3200, 4200}, {2400, 3000}, {4200, 5600}};
    for (int b = 0; b < 3; ++b) {
        float t = rng.range(0.2f, 2.0f);
        while (t < length) {
            int notes = 2 + int(rng.uniform() * 4);
            float at = t;
            for (int k = 0; k < notes; ++k) {
                float lo = voices[b][0] * rng.range(0.9f, 1.1f), hi = voices[b][1] * rng.range(0.9f, 1.1f);
                bool up = rng.uniform() < 0.5f;
                float len = rng.range(0.05f, 0.12f);
                addTweet(s, rng, at, up ? lo : hi, up ? hi : lo, len, rng.range(0.15f, 0.3f));
                at += len + rng.range(0.04f, 0.12f);
            }
            t = at + rng.range(1.5f, 3.5f);
        }
    }
    filterLoop(s, Biquad::lowpass(7000));
    filterLoop(s, Biquad::highpass(60));
    normalize(s, -16);
    return s;
}

// Night: crickets, each chirping in pulses at its own steady rate, over a still, low hush; 8 s.
Sound crickets() {
    const float length = 8.0f;
    Sound s = loopedNoiseBed(length, 131, 350, 0.05f);
    Rng rng(132);
    struct Cricket {
        float hz;
        int chirps;  // in the loop, so its rhythm meets itself at the seam
        int pulses;
        float amp;
    };
    const Cricket crickets[3] = {{4300, 15, 3, 0.3f}, {4700, 13, 4, 0.2f}, {3900, 11, 3, 0.14f}};
    for (const Cricket& c : crickets) {
        float period = length / float(c.chirps), offset = rng.range(0.0f, period);
        for (int k = 0; k < c.chirps; ++k) {
            for (int p = 0; p < c.pulses; ++p) {
                float at = offset + float(k) * period + float(p) * 0.028f;
                size_t start = toFrames(at), n = toFrames(0.014f);
                Sine osc;
                for (size_t i = 0; i < n; ++i) {
                    float env = std::sin(kPi * float(i) / float(n));
                    s.samples[(start + i) % s.frames()] += osc.next(c.hz) * env * c.amp;
                }
            }
        }
    }
    filterLoop(s, Biquad::lowpass(6000));
    normalize(s, -18);
    return s;
}

}  // namespace

const std::vector<Recipe>& effectRecipes() {
    static const std::vector<Recipe> r = {
        {"Click", click},
        {"Wrong", wrong},
        {"Tick", tick},
        {"StepFloor0", stepFloor0},
        {"StepFloor1", stepFloor1},
        {"StepFloor2", stepFloor2},
        {"StepFloor3", stepFloor3},
        {"StepCarpet0", stepCarpet0},
        {"StepCarpet1", stepCarpet1},
        {"StepCarpet2", stepCarpet2},
        {"StepCarpet3", stepCarpet3},
        {"StepGrass0", stepGrass0},
        {"StepGrass1", stepGrass1},
        {"StepGrass2", stepGrass2},
        {"StepGrass3", stepGrass3},
        {"PickUp", pickUp},
        {"PutDown", putDown},
        {"DoorOpen", doorOpen},
        {"DoorClose", doorClose},
        {"DrawerOpen", drawerOpen},
        {"DrawerClose", drawerClose},
        {"CarDoorOpen", carDoorOpen},
        {"CarDoorShut", carDoorShut},
        {"CarHorn", carHorn},
        {"CarEngine", carEngine, true},
        {"BusIdle", busIdle, true},
        {"BusHorn", busHorn},
        {"AirBrake", airBrake},
        {"Washing", washing, true},
        {"Television", television, true},
        {"Water", water},
        {"Splash", splash},
        {"Birds", birds, true},
        {"Crickets", crickets, true},
    };
    return r;
}

}  // namespace app::audio
