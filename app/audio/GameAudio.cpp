/*
 * Passes the game's sound commands on to one mixer per output, and mixes on the calling thread for
 * outputs that no device is pulling. Each frame afterFrame takes the module's commands, translate
 * rewrites them as MixCommands, and send queues them on every sink, whose post feeds the mixer's
 * ring in order. A gain command replaces the old level instead of scaling it, so the last
 * listener, ducking and player factors are stored and multiplied afresh whenever one of them
 * changes.
 */
#include "app/audio/GameAudio.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/World.h"

namespace app::audio {

GameAudio::GameAudio(engine::World& world, const std::filesystem::path& scenesDir)
    : world_(world), clipDir_(scenesDir / "assets" / "clip"), bank_(std::make_unique<SoundBank>()) {}

GameAudio::~GameAudio() {
    // The module is attached in addSink, so without sinks there is nothing to detach. The finish
    // below closes a file its owner left open; its message is dropped, as a destructor has no
    // caller to hand it to.
    if (!sinks_.empty()) world_.module<engine::AudioModule>().detachOutput();
    std::string error;
    finish(error);
}

// A new mixer knows none of the levels set so far, and send reaches just the sinks that exist, so
// they are queued here ahead of any command a frame can bring.
GameAudio::Sink& GameAudio::addSink(bool offline) {
    auto sink = std::make_unique<Sink>();
    sink->mixer = std::make_unique<Mixer>();
    sink->offline = offline;
    auto bus = [](engine::SoundBus b, float gain) {
        MixCommand c;
        c.kind = MixCommand::Kind::BusGain;
        c.bus = uint8_t(b);
        c.gain = gain;
        return c;
    };
    sink->pending = {bus(engine::SoundBus::Game, kGameLevel),
                     bus(engine::SoundBus::Interface, kInterfaceLevel),
                     bus(engine::SoundBus::Music,
                         kMusicLevel * world_.module<engine::AudioModule>().musicGain() * playerMusic_)};
    if (playerMaster_ != 1) {
        MixCommand c;
        c.kind = MixCommand::Kind::Master;
        c.gain = listener_ * playerMaster_;
        sink->pending.push_back(c);
    }
    // afterFrame reports only changes of the hold, so an output added during one has to be told
    // here.
    if (held_) {
        MixCommand c;
        c.kind = MixCommand::Kind::PauseAll;
        c.paused = true;
        sink->pending.push_back(c);
    }
    sinks_.push_back(std::move(sink));
    // The first output makes the module start telling. Outputs are added before the first frame:
    // one added later would miss the voices already playing.
    auto& module = world_.module<engine::AudioModule>();
    if (!module.outputAttached()) module.attachOutput();
    return *sinks_.back();
}

bool GameAudio::renderTo(const std::filesystem::path& path, std::string& error) {
    if (wav_.isOpen()) {
        error = "the mix already goes to " + wavPath_.string();
        return false;
    }
    if (!wav_.open(path, error)) return false;
    wavPath_ = path;
    addSink(true);
    return true;
}

// The sink keeps ownership. The pointer stays valid when sinks_ grows, as only the unique_ptrs
// move, but it dies with this object, so the device's callback has to stop first.
Mixer* GameAudio::addDeviceMixer() {
    return addSink(false).mixer.get();
}

void GameAudio::send(const MixCommand& c) {
    for (auto& s : sinks_) s->pending.push_back(c);
}

void GameAudio::translate(const engine::AudioCommand& c) {
    using K = engine::AudioCommand::Kind;
    MixCommand m;
    m.voice = c.voice;
    m.gain = c.volume;
    m.pitch = c.pitch;
    m.pan = c.pan;
    m.fade = c.fade;
    m.loop = c.loop;
    m.paused = c.paused;
    m.bus = uint8_t(c.bus);
    switch (c.kind) {
        case K::Start:
            m.kind = MixCommand::Kind::Start;
            // A clip without a sound drops the whole start; later updates and stops for that voice
            // find no match in the mixer and do nothing.
            m.sound = c.clip ? bank_->forClip(*c.clip, clipDir_) : nullptr;
            if (!m.sound) return;
            break;
        case K::Update:
            m.kind = MixCommand::Kind::Update;
            break;
        case K::Stop:
            m.kind = MixCommand::Kind::Stop;
            break;
        case K::MusicDuck:
            m.kind = MixCommand::Kind::BusGain;
            m.bus = uint8_t(engine::SoundBus::Music);
            // Kept so that setPlayerVolumes can rebuild the bus gain without undoing the ducking.
            duck_ = c.volume;
            m.gain = kMusicLevel * duck_ * playerMusic_;
            break;
        case K::BusPause:
            m.kind = MixCommand::Kind::BusPause;
            break;
        case K::Listener:
            // The first volume holds from the very start (sound off from the outset is silence);
            // later changes slide, so the sound switch does not click.
            m.kind = MixCommand::Kind::Master;
            m.fade = listenerHeard_ ? 0.05f : 0.0f;
            listenerHeard_ = true;
            listener_ = c.volume;
            m.gain = listener_ * playerMaster_;
            break;
    }
    send(m);
}

float GameAudio::sliderGain(float position) {
    if (!(position > 0)) return 0;  // and not a number
    float p = std::min(position, 1.0f);
    return p * p;
}

void GameAudio::setPlayerVolumes(float master, float music) {
    master = sliderGain(master);
    music = sliderGain(music);
    if (master == playerMaster_ && music == playerMusic_) return;
    playerMaster_ = master;
    playerMusic_ = music;
    MixCommand m;
    m.kind = MixCommand::Kind::Master;
    // A listener volume of 0, the sound switch off, keeps the product at 0 wherever the slider
    // stands.
    m.gain = listener_ * playerMaster_;
    m.fade = 0.05f;
    send(m);
    MixCommand b;
    b.kind = MixCommand::Kind::BusGain;
    b.bus = uint8_t(engine::SoundBus::Music);
    b.gain = kMusicLevel * duck_ * playerMusic_;
    b.fade = 0.05f;
    send(b);
}

// A refused command stays at the front and ends the loop, because letting a later one pass it
// could put a voice's stop before its start.
void GameAudio::Sink::post() {
    while (!pending.empty() && mixer->post(pending.front())) pending.pop_front();
}

void GameAudio::renderHere(Sink& s, float dt) {
    // The file hears exactly the frame's time: 800 frames for each 1/60 s.
    s.debt += double(std::max(dt, 0.0f)) * kSampleRate;
    // The fraction carries over, or the mix would drift from the game: 0.0167 s is 801.6 frames,
    // so 801 are mixed now and 0.6 is owed to the next call.
    size_t n = size_t(std::floor(s.debt));
    s.debt -= double(n);
    while (n > 0) {
        size_t k = std::min<size_t>(n, 4096);
        scratch_.resize(k * 2);
        if (s.offline) {
            s.mixer->render(scratch_.data(), k);
            wav_.write(scratch_.data(), k);
        } else if (!s.mixer->renderInstead(scratch_.data(), k)) {
            return;  // the device came back just now
        }
        n -= k;
        // A frame's commands may be more than the ring holds: they go in between the blocks.
        s.post();
    }
}

void GameAudio::afterFrame(float dt, bool held) {
    if (sinks_.empty()) return;
    if (held != held_) {
        held_ = held;
        MixCommand c;
        c.kind = MixCommand::Kind::PauseAll;
        c.paused = held;
        send(c);
    }
    commands_.clear();
    world_.module<engine::AudioModule>().takeCommands(commands_);
    for (const auto& c : commands_) translate(c);
    for (auto& s : sinks_) {
        // Posted before any mixing, so that what fits the ring is heard in this frame's own
        // stretch of the mix.
        s->post();
        if (s->offline) {
            renderHere(*s, dt);
            continue;
        }
        uint64_t pulled = s->mixer->framesPulled();
        if (pulled != s->pulled) {
            s->pulled = pulled;
            s->quiet = 0;
            s->debt = 0;
            continue;
        }
        // Mixing in the device's place keeps the ring draining and lets sounds run out; otherwise
        // pending would grow and old sounds would start together when the device woke. At 1/60 s a
        // frame this begins after about 15 frames.
        s->quiet += std::max(dt, 0.0f);
        // At most a second per frame: a long stall is not worth mixing through.
        if (s->quiet >= kStandInAfter) renderHere(*s, std::min(dt, 1.0f));
    }
}

bool GameAudio::finish(std::string& error) {
    if (!wav_.isOpen()) return true;
    if (!wav_.close()) {
        error = "could not write the whole mix to " + wavPath_.string();
        return false;
    }
    return true;
}

}  // namespace app::audio
