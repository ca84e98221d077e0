/*
 * Turns queued commands into voices and mixes them to limited stereo for one output. Commands
 * arrive through ring_; mix applies the waiting ones, then mixBlock renders short blocks, moving
 * the ramps, adding the voices into mix_ and limiting the sum. The device calls render and the
 * game side may call renderInstead on the same mixer; busy_ lets one in at a time and neither
 * waits, so voices, buses and ramps need no lock. Counters meant for other threads are atomics.
 */
#include "app/audio/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace app::audio {

namespace {
constexpr float kPauseSeconds = 0.015f;
constexpr float kMinStopSeconds = 0.005f;
constexpr float kLimit = 0.891f;  // -1 dBFS
const float kRelease = 1.0f - std::exp(-1.0f / (0.2f * float(kSampleRate)));

// Balance-style pan: the middle is full on both sides, a side is full on its own.
void panGains(float pan, float& l, float& r) {
    // Turns -1..1 into 0 to a quarter circle. At pan 0.5 the left gets 0.54 and the right's 1.31
    // is cut to 1.
    float a = (std::clamp(pan, -1.0f, 1.0f) + 1) * 0.25f * kPi;
    l = std::min(1.0f, std::cos(a) * 1.41421356f);
    r = std::min(1.0f, std::sin(a) * 1.41421356f);
}
}  // namespace

void Mixer::Ramp::set(float t, float seconds) {
    target = t;
    if (seconds <= 0) {
        value = t;
        step = 0;
    } else {
        // Starting from the present value, a change in mid-slide does not jump: from 1 to 0 in
        // 0.015 s is -1/720 per frame.
        step = (t - value) / (seconds * float(kSampleRate));
    }
}

float Mixer::Ramp::advance(size_t n) {
    if (value != target) {
        value += step * float(n);
        // Landing exactly on the target matters: mixBlock tests the pause ramps for exactly 0
        // before it holds anything.
        if ((step >= 0 && value >= target) || (step < 0 && value <= target)) value = target;
    }
    return value;
}

Mixer::Mixer() {
    std::memset(mix_, 0, sizeof mix_);
}

Mixer::Voice* Mixer::find(uint32_t id) {
    for (auto& v : voices_)
        if (v.active && v.id == id) return &v;
    return nullptr;
}

Mixer::Voice* Mixer::allocate() {
    for (auto& v : voices_)
        if (!v.active) return &v;
    // Full: the oldest one-shot outside the music gives way.
    Voice* oldest = nullptr;
    // With just loops and music playing nothing gives way, and apply drops the new start.
    for (auto& v : voices_)
        if (!v.loop && v.bus != 2 && (!oldest || v.started < oldest->started)) oldest = &v;
    if (oldest) stolen_.fetch_add(1, std::memory_order_relaxed);
    return oldest;
}

void Mixer::apply(const MixCommand& c) {
    switch (c.kind) {
        case MixCommand::Kind::Start: {
            // mixVoice reads the first frame without a check and buses_ is indexed by the voice's
            // bus, so an empty sound or a bad bus must not get past here.
            if (!c.sound || c.sound->frames() == 0 || c.bus >= kBuses) return;
            Voice* v = allocate();
            if (!v) return;
            *v = Voice{};
            v->active = true;
            v->fresh = true;
            v->id = c.voice;
            v->sound = c.sound;
            v->loop = c.loop;
            v->bus = c.bus;
            v->gain = std::max(c.gain, 0.0f);
            v->pitch = std::clamp(c.pitch, 0.05f, 8.0f);
            v->pan = c.pan;
            v->started = clock_;
            v->fade.value = c.fade > 0 ? 0.0f : 1.0f;
            v->fade.set(1, c.fade);
            break;
        }
        case MixCommand::Kind::Update:
            if (Voice* v = find(c.voice)) {
                v->gain = std::max(c.gain, 0.0f);
                v->pitch = std::clamp(c.pitch, 0.05f, 8.0f);
                v->pan = c.pan;
            }
            break;
        case MixCommand::Kind::Stop:
            if (Voice* v = find(c.voice)) {
                v->stopping = true;
                // The voice plays on through the fade and is freed in mixBlock; at least 5 ms, 240
                // frames, avoids a click.
                v->fade.set(0, std::max(c.fade, kMinStopSeconds));
            }
            break;
        case MixCommand::Kind::BusGain:
            if (c.bus < kBuses) buses_[c.bus].gain.set(std::max(c.gain, 0.0f), c.fade);
            break;
        case MixCommand::Kind::BusPause:
            if (c.bus < kBuses) {
                buses_[c.bus].paused = c.paused;
                buses_[c.bus].pause.set(c.paused ? 0.0f : 1.0f, kPauseSeconds);
            }
            break;
        case MixCommand::Kind::Master:
            master_.set(std::clamp(c.gain, 0.0f, 1.0f), c.fade);
            break;
        case MixCommand::Kind::PauseAll:
            allPaused_ = c.paused;
            pauseAll_.set(c.paused ? 0.0f : 1.0f, kPauseSeconds);
            break;
    }
}

void Mixer::mixVoice(Voice& v, size_t n, float gl0, float gr0, float gl1, float gr1) {
    const float* d = v.sound->samples.data();
    const size_t frames = v.sound->frames();
    const bool stereo = v.sound->channels == 2;
    const double len = double(frames);
    const double step = v.pitch;
    const float inv = 1.0f / float(n);
    const float dl = (gl1 - gl0) * inv, dr = (gr1 - gr0) * inv;
    float gl = gl0, gr = gr0;
    double pos = v.pos;
    for (size_t k = 0; k < n; ++k) {
        size_t i = size_t(pos);
        float f = float(pos - double(i));
        size_t j = i + 1;
        if (j >= frames) j = v.loop ? 0 : i;  // the last frame of a one-shot holds for the interpolation
        float l, r;
        if (stereo) {
            l = d[2 * i] + (d[2 * j] - d[2 * i]) * f;
            r = d[2 * i + 1] + (d[2 * j + 1] - d[2 * i + 1]) * f;
        } else {
            l = r = d[i] + (d[j] - d[i]) * f;
        }
        mix_[2 * k] += l * gl;
        mix_[2 * k + 1] += r * gr;
        gl += dl, gr += dr;
        pos += step;
        if (pos >= len) {
            if (!v.loop) {
                v.active = false;
                return;
            }
            // One step may pass a short loop several times: with 3 frames and position 8 this
            // takes off 6 and leaves 2.
            pos -= len * std::floor(pos / len);
        }
    }
    v.pos = pos;
}

void Mixer::mixBlock(float* out, size_t n) {
    std::memset(mix_, 0, sizeof(float) * 2 * n);
    float master = master_.advance(n);
    // Read before the ramp moves: the block that slides down to 0 still has to be mixed, or the
    // sound would break off with a step.
    bool allHeld = allPaused_ && pauseAll_.value == 0;
    float all = pauseAll_.advance(n);
    float busEnd[kBuses];
    bool busHeld[kBuses];
    for (int b = 0; b < kBuses; ++b) {
        busHeld[b] = buses_[b].paused && buses_[b].pause.value == 0;
        busEnd[b] = buses_[b].gain.advance(n) * buses_[b].pause.advance(n) * master * all;
    }
    int count = 0;
    if (!allHeld) {
        for (auto& v : voices_) {
            if (!v.active) continue;
            ++count;
            // A held voice keeps its place and its fade, and goes on from there.
            if (busHeld[v.bus]) continue;
            float fade = v.fade.advance(n);
            float pl, pr;
            panGains(v.pan, pl, pr);
            float g = v.gain * fade * busEnd[v.bus];
            float gl1 = g * pl, gr1 = g * pr;
            // A fresh voice has no earlier gain to slide from; starting at the end gain keeps its
            // attack whole.
            float gl0 = v.fresh ? gl1 : v.gl, gr0 = v.fresh ? gr1 : v.gr;
            v.fresh = false;
            mixVoice(v, n, gl0, gr0, gl1, gr1);
            v.gl = gl1, v.gr = gr1;
            // Tested after mixing, so the last block's slide to silence is heard.
            if (v.stopping && fade <= 0) v.active = false;
        }
    } else {
        for (auto& v : voices_) count += v.active ? 1 : 0;
    }
    active_.store(count, std::memory_order_relaxed);
    // The limiter: instant attack, slow release, never over kLimit.
    for (size_t k = 0; k < n; ++k) {
        float l = mix_[2 * k], r = mix_[2 * k + 1];
        float a = std::max(std::abs(l), std::abs(r));
        // Both sides share one gain, so the balance holds: a peak of 1.782 asks for 0.5 at once,
        // and quieter frames let it climb back.
        float want = a > kLimit ? kLimit / a : 1.0f;
        limiter_ = std::min(want, limiter_ + (1.0f - limiter_) * kRelease);
        out[2 * k] = std::clamp(l * limiter_, -1.0f, 1.0f);
        out[2 * k + 1] = std::clamp(r * limiter_, -1.0f, 1.0f);
    }
}

void Mixer::render(float* out, size_t frames) {
    // Counted even when the output is silence, as GameAudio takes a changed count for a live
    // device.
    pulled_.fetch_add(frames, std::memory_order_relaxed);
    if (busy_.exchange(true, std::memory_order_acquire)) {
        std::memset(out, 0, sizeof(float) * 2 * frames);
        return;
    }
    mix(out, frames);
    busy_.store(false, std::memory_order_release);
}

bool Mixer::renderInstead(float* out, size_t frames) {
    // A busy mixer means the device is rendering, so out is left alone. pulled_ is not touched
    // here, or GameAudio would take its own mixing for the device's.
    if (busy_.exchange(true, std::memory_order_acquire)) return false;
    mix(out, frames);
    busy_.store(false, std::memory_order_release);
    return true;
}

void Mixer::mix(float* out, size_t frames) {
    MixCommand c;
    while (ring_.pop(c)) apply(c);
    while (frames > 0) {
        size_t n = std::min(frames, kBlock);
        mixBlock(out, n);
        out += 2 * n;
        frames -= n;
        clock_ += n;
    }
    rendered_.store(clock_, std::memory_order_relaxed);
}

}  // namespace app::audio
