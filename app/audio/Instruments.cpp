/*
 * Renders single mono notes from scratch, one function per instrument. renderNote turns the pitch
 * into hertz, bounds gate and velocity, picks the instrument and then applies the shared velocity
 * level and end fade. The pitched instruments render the gate and a tail, while the four drums
 * have a fixed length and ignore pitch and gate. Oscillators, filters and envelopes carry state
 * from sample to sample, so they are made anew for each note and the loops have to run in order.
 */
#include "app/audio/Instruments.h"

#include <algorithm>
#include <cmath>

namespace app::audio {

namespace {

// Exponential decay per sample for a time constant in seconds.
float decayPerSample(float tau) {
    // Multiplying by this once per sample leaves 1/e, about 37 %, after tau seconds.
    return std::exp(-1.0f / (tau * synthRateF()));
}

// Partials with their own decays: f x ratio, amplitude, time constant.
struct Partial {
    float ratio, amp, tau;
};

Sound modal(float hz, float gate, float vel, const Partial* partials, int count, float release,
            float tauScale) {
    float longest = 0;
    for (int i = 0; i < count; ++i) longest = std::max(longest, partials[i].tau * tauScale);
    // Five time constants leave under 1 % of the slowest partial, so a long gate renders no
    // further: a longest of 0.42 s caps the note at 2.12 s, while gate 0.5 s and release 0.25 s
    // stop at 0.75 s.
    float len = std::min(gate + release, 0.02f + longest * 5.0f);
    len = std::max(len, 0.05f);
    Sound s = Sound::seconds(len);
    size_t n = s.frames(), gateEnd = toFrames(gate);
    float relMul = decayPerSample(std::max(release, 0.005f) / 4.0f);
    for (int p = 0; p < count; ++p) {
        float f = hz * partials[p].ratio;
        // Partials this close to half the sample rate are left out, as above half they would fold
        // back as false lower tones.
        if (f > 0.45f * synthRateF()) continue;
        Phasor osc(f, 0.25f * float(p));
        float a = partials[p].amp, mul = decayPerSample(partials[p].tau * tauScale);
        for (size_t i = 0; i < n; ++i) {
            s.samples[i] += osc.next() * a;
            a *= mul;
            if (i >= gateEnd) a *= relMul;
            if (a < 1e-4f) break;
        }
    }
    (void)vel;
    return s;
}

Sound marimba(float hz, float gate, float vel) {
    // Tuned-bar ratios; higher notes ring shorter.
    const float scale = std::clamp(220.0f / hz, 0.35f, 1.6f);
    // Velocity feeds the upper partials, so a hard stroke is brighter: the second has amplitude
    // 0.11 at velocity 0 and 0.33 at 1. At 440 Hz the scale is 0.5 and the fundamental's 0.42 s
    // become 0.21 s.
    const Partial parts[] = {
        {1.0f, 1.0f, 0.42f}, {3.99f, 0.22f * (0.5f + vel), 0.07f}, {9.14f, 0.05f * vel, 0.02f}};
    Sound s = modal(hz, gate, vel, parts, 3, 0.25f, scale);
    // The mallet: a short lowpassed tap.
    Rng rng(uint64_t(hz * 10));
    // Seeding from the pitch gives repeated notes the same tap, and a harder stroke opens the
    // filter from 2500 towards 5000 Hz.
    Biquad lp = Biquad::lowpass(2500 + 2500 * vel);
    for (size_t i = 0; i < std::min(s.frames(), toFrames(0.005f)); ++i)
        s.samples[i] +=
            lp.process(rng.bipolar()) * 0.25f * vel * std::exp(-float(i) / (0.0008f * synthRateF()));
    return s;
}

Sound bell(float hz, float gate, float vel) {
    const float scale = std::clamp(440.0f / hz, 0.5f, 1.5f);
    const Partial parts[] = {{1.0f, 1.0f, 1.1f},
                             {2.0f, 0.35f, 0.6f},
                             {2.76f, 0.3f * vel, 0.35f},
                             {5.4f, 0.12f * vel, 0.12f},
                             {8.93f, 0.05f * vel, 0.05f}};
    return modal(hz, gate, vel, parts, 5, 0.6f, scale);
}

Sound epiano(float hz, float gate, float vel) {
    float release = 0.25f;
    float len = std::min(gate + release, 3.0f);
    Sound s = Sound::seconds(len);
    size_t n = s.frames(), gateEnd = toFrames(gate);
    // The modulator runs at the carrier's frequency (ratio 1), the tine at seven times it.
    float fc = hz / synthRateF();
    Phasor modulator(hz), tineOsc(hz * 7.0f);
    float pc = 0;
    float amp = 1, ampMul = decayPerSample(1.3f * std::clamp(261.0f / hz, 0.5f, 1.5f));
    // 0.159 is about 1 / (2 pi), turning an index in radians into turns, the unit of pc: at
    // velocity 1, 2.3 becomes 0.366. The index fades faster than the level, so the note starts
    // bright and settles towards a plain sine.
    float index = (1.1f + 1.2f * vel) * 0.159f, indexMul = decayPerSample(0.35f);
    float tine = 0.35f * vel * 0.159f, tineMul = decayPerSample(0.04f);
    float relMul = decayPerSample(release / 5);
    const float attackStep = 1.0f / (0.002f * synthRateF());
    float attack = 0;
    for (size_t i = 0; i < n; ++i) {
        float mod = modulator.next() * index + tineOsc.next() * tine;
        // The sum can leave 0 to 1 on either side, so the table lookup has to wrap.
        float v = sineTable(pc + mod);
        attack = std::min(1.0f, attack + attackStep);
        s.samples[i] = v * amp * attack;
        pc += fc;
        if (pc >= 1) pc -= 1;
        amp *= ampMul;
        index *= indexMul;
        tine *= tineMul;
        if (i >= gateEnd) amp *= relMul;
        if (amp < 1e-4f) {
            s.samples.resize(i + 1);
            break;
        }
    }
    return s;
}

Sound bass(float hz, float gate, float vel) {
    const float release = 0.08f;
    Sound s = Sound::seconds(gate + release);
    // At least one frame, since rise divides by it. renderNote's shortest gate, 0.01 s, outlasts
    // these 4 ms, so the rise is complete before the release.
    size_t n = s.frames(), gateEnd = toFrames(gate), attackEnd = std::max<size_t>(1, toFrames(0.004f));
    std::vector<float> raw(n);
    HexOsc osc(HexOsc::kSoftSquare);
    osc.render(raw.data(), int(n), hz);
    Svf f;
    Phasor sub(hz);
    // A plucked envelope: up in 4 ms, down to 55 % (time constant 0.1 s) while held, then out.
    float env = 0, rise = 1.0f / float(attackEnd), hold = decayPerSample(0.1f);
    float fall = 1.0f / float(std::max<size_t>(1, toFrames(release)));
    float cutoffEnv = 1, cutoffMul = decayPerSample(0.09f * 32);
    for (size_t i = 0; i < n; ++i) {
        if (i % 32 == 0) {
            f.set(hz * 1.5f + (500 + 900 * vel) * cutoffEnv, 0.8f);
            cutoffEnv *= cutoffMul;
        }
        if (i < attackEnd)
            env += rise;
        else if (i < gateEnd)
            env = 0.55f + (env - 0.55f) * hold;
        else
            env = std::max(0.0f, env - fall * 0.55f);
        s.samples[i] = (f.process(raw[i]) * 0.55f + sub.next() * 0.6f) * env;
    }
    return s;
}

Sound pad(float hz, float gate, float vel) {
    const float attack = 0.35f, release = 0.9f;
    Sound s = Sound::seconds(gate + release);
    size_t n = s.frames(), gateEnd = toFrames(gate), attackEnd = toFrames(attack);
    // Detuned 0.35 % down and up, the saws drift in and out of phase: 199.3 and 200.7 Hz for a 200
    // Hz note, a beat of 1.4 times a second.
    PolySaw a(hz * 0.9965f), b(hz * 1.0035f, 0.37f);
    Phasor sub(hz * 0.5f);
    Svf f;
    f.set(std::min(1600.0f, hz * 4.0f) * (0.7f + 0.5f * vel), 0.6f);
    // Rises over the attack, sinks slowly to 85 % while held, then fades out.
    float env = 0, rise = 1.0f / float(std::max<size_t>(attackEnd, 1)), hold = decayPerSample(2.5f),
          fall = decayPerSample(release / 5);
    // The attack is tested first, so a gate shorter than 0.35 s still swells to full before the
    // fade begins.
    for (size_t i = 0; i < n; ++i) {
        if (i < attackEnd)
            env += rise;
        else if (i < gateEnd)
            env = 0.85f + (env - 0.85f) * hold;
        else
            env *= fall;
        s.samples[i] = f.process((a.next() + b.next()) * 0.35f + sub.next() * 0.3f) * env;
    }
    return s;
}

Sound flute(float hz, float gate, float vel, uint64_t seed) {
    float release = 0.12f;
    Sound s = Sound::seconds(gate + release);
    size_t n = s.frames();
    Sine osc, osc2(0.25f), lfo;
    Rng rng(seed);
    Biquad breath = Biquad::bandpass(hz * 2.0f, 2.0f);
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / synthRateF();
        // Vibrato waits 0.18 s, reaches full depth at 0.43 s and then sways the pitch by 0.6 %,
        // about 2.6 Hz at 440 Hz. Both sines share it, so the octave stays in tune.
        float vib = 1.0f + 0.006f * std::clamp((t - 0.18f) * 4.0f, 0.0f, 1.0f) * lfo.next(5.2f);
        float env = adsr(t, 0.06f, 0.2f, 0.8f, gate, release);
        float v = osc.next(hz * vib) + osc2.next(2 * hz * vib) * 0.12f * (0.5f + vel);
        s.samples[i] = (v + breath.process(rng.bipolar()) * 0.12f) * env;
    }
    return s;
}

Sound pluck(float hz, float gate, float vel, uint64_t seed) {
    // A delay line one period long, filled with filtered noise, averaged as it recirculates.
    float len = std::min(gate + 0.15f, 1.6f);
    Sound s = Sound::seconds(len);
    size_t n = s.frames(), gateEnd = toFrames(gate);
    float period = synthRateF() / hz;
    size_t d = std::max<size_t>(2, size_t(period));
    float frac = period - float(d);
    std::vector<float> line(d + 1);
    Rng rng(seed);
    OnePole tone;
    tone.setLowpass(1500 + 3500 * vel);
    float mean = 0;
    for (auto& v : line) mean += (v = tone.lowpass(rng.bipolar()));
    mean /= float(line.size());
    for (auto& v : line) v -= mean;  // no offset: the loop would keep it for the whole note
    size_t pos = 0;
    float last = 0, damp = 0.996f;
    for (size_t i = 0; i < n; ++i) {
        size_t next = (pos + 1) % line.size();
        float out = line[pos] * (1 - frac) + line[next] * frac;
        // Averaging neighbouring samples takes a little off the highs on every trip round the
        // line, so the tone mellows as it rings.
        float avg = 0.5f * (out + last);
        last = out;
        // Damping acts once per trip: over 100 trips 0.996 leaves about 67 % of the level and 0.96
        // under 2 %, which chokes the string when the gate ends.
        if (i == gateEnd) damp = 0.96f;
        line[pos] = avg * damp;
        pos = next;
        s.samples[i] = out;
    }
    return s;
}

Sound horn(float hz, float gate, float vel) {
    float release = 0.15f;
    Sound s = Sound::seconds(gate + release);
    size_t n = s.frames();
    std::vector<float> raw(n);
    HexOsc osc(HexOsc::kSaw);
    osc.render(raw.data(), int(n), hz);
    Svf f;
    for (size_t i = 0; i < n; ++i) {
        float t = float(i) / synthRateF();
        // Over the first 0.08 s the cutoff opens, for 200 Hz at velocity 1 from 300 to 900 Hz;
        // setting it every 16 samples spares most of the filter's setup work.
        if (i % 16 == 0) f.set(hz * (1.5f + 3.0f * vel * std::min(1.0f, t / 0.08f)), 0.7f);
        float env = adsr(t, 0.05f, 0.2f, 0.75f, gate, release);
        s.samples[i] = f.process(raw[i]) * env;
    }
    return s;
}

Sound kick(float vel) {
    Sound s = Sound::seconds(0.4f);
    Sine osc;
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = float(i) / synthRateF();
        // The pitch drops from 118 Hz towards 48 Hz, passing about 74 Hz at 0.03 s; this fall
        // makes the thump.
        float f = 48 + 70 * std::exp(-t / 0.03f);
        s.samples[i] = osc.next(f) * percussive(t, 0.002f, 0.12f) * (0.6f + 0.4f * vel);
    }
    return s;
}

Sound shaker(float vel, uint64_t seed) {
    Sound s = Sound::seconds(0.09f);
    Rng rng(seed);
    Biquad hp = Biquad::highpass(5000), lp = Biquad::lowpass(11000);
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = float(i) / synthRateF();
        // vel scales here and again in renderNote, so soft shakes fall off steeply: 0.5 ends at
        // 0.5 * 0.4375, about 0.22.
        s.samples[i] = lp.process(hp.process(rng.bipolar())) * percussive(t, 0.008f, 0.022f) * vel;
    }
    return s;
}

Sound rim(float vel, uint64_t seed) {
    Sound s = Sound::seconds(0.08f);
    Rng rng(seed);
    Biquad bp = Biquad::bandpass(1900, 3.0f);
    Sine body;
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = float(i) / synthRateF();
        s.samples[i] =
            (bp.process(rng.bipolar()) * 1.5f + body.next(820) * 0.5f) * percussive(t, 0.001f, 0.014f) * vel;
    }
    return s;
}

Sound clap(float vel, uint64_t seed) {
    Sound s = Sound::seconds(0.25f);
    Rng rng(seed);
    Biquad bp = Biquad::bandpass(1400, 1.2f);
    Sine body;
    for (size_t i = 0; i < s.frames(); ++i) {
        float t = float(i) / synthRateF();
        // Three quick bursts, then the tail.
        float env = percussive(t, 0.001f, 0.07f);
        // Taking the largest envelope instead of the sum lets each burst jump back to 1 without
        // stacking up on the others.
        for (float at : {0.0f, 0.011f, 0.022f})
            env = std::max(env, t >= at ? std::exp(-(t - at) / 0.006f) : 0.0f);
        s.samples[i] = (bp.process(rng.bipolar()) + body.next(190) * 0.2f * std::exp(-t / 0.04f)) * env * vel;
    }
    return s;
}

}  // namespace

Sound renderNote(Instrument inst, float midi, float gate, float vel, uint64_t seed) {
    float hz = midiToHz(midi);
    gate = std::max(gate, 0.01f);
    vel = std::clamp(vel, 0.0f, 1.0f);
    Sound s;
    switch (inst) {
        case Instrument::Marimba:
            s = marimba(hz, gate, vel);
            break;
        case Instrument::EPiano:
            s = epiano(hz, gate, vel);
            break;
        case Instrument::Bass:
            s = bass(hz, gate, vel);
            break;
        case Instrument::Pad:
            s = pad(hz, gate, vel);
            break;
        case Instrument::Flute:
            s = flute(hz, gate, vel, seed);
            break;
        case Instrument::Bell:
            s = bell(hz, gate, vel);
            break;
        case Instrument::Pluck:
            s = pluck(hz, gate, vel, seed);
            break;
        case Instrument::Horn:
            s = horn(hz, gate, vel);
            break;
        case Instrument::Kick:
            s = kick(vel);
            break;
        case Instrument::Shaker:
            s = shaker(vel, seed);
            break;
        case Instrument::Rim:
            s = rim(vel, seed);
            break;
        case Instrument::Clap:
            s = clap(vel, seed);
            break;
    }
    // Level by velocity (a gentle curve), and no click at the very end.
    float g = 0.25f + 0.75f * vel * vel;
    // Velocity 0 still gives 0.25, 0.5 gives 0.44 and 1 gives full level.
    for (float& v : s.samples) v *= g;
    // No fade-in, so the strike stays sharp; the end needs a fade because a tail can be cut while
    // still sounding.
    edgeFades(s, 0.0f, 0.004f);
    return s;
}

}  // namespace app::audio
