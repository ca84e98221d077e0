/*
 * Logs every sound that starts and, while an output is attached, turns the sources' and music
 * slot's calls into queued mixer commands. A source starts a sound through record(), which writes
 * the log entry and asks the module for a voice number; later changes and stops refer to that
 * number. Numbers are handed out with or without an output, so attachOutput() can start a
 * still-playing source under the number it already holds. Spatial voices are tracked, and
 * refresh() re-sends their gain and pan as things move. It runs at the end of each frame and again
 * in takeCommands(), which empties the queue.
 */
#include "platform/Audio.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "platform/DataFile.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"

namespace engine {

namespace {
// Shared by all worlds. The setter only stores the value; each attached module notices the change
// in refresh() by comparing it with what it last sent.
float gListenerVolume = 1.0f;
constexpr float kMinPitch = 0.1f, kMaxPitch = 4.0f;
}  // namespace

float SoundListener::volume() {
    return gListenerVolume;
}
void SoundListener::setVolume(float v) {
    gListenerVolume = std::clamp(v, 0.0f, 1.0f);
}

const Transform* SoundListener::transform() {
    Camera* cam = Camera::main();
    if (!cam) {
        auto all = Camera::allCameras();
        cam = all.empty() ? nullptr : all.front();
    }
    return cam ? &cam->transform() : nullptr;
}

void SoundSource::setVolume(float v) {
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (voice_ && playing_ && sceneObject().world())
        sceneObject().world()->module<AudioModule>().updateVoice(voice_, volume_, pitch_);
}

void SoundSource::setPitch(float p) {
    // The lower limit also keeps the divisions of clip length by pitch in isPlaying() and start()
    // away from zero.
    pitch_ = std::clamp(p, kMinPitch, kMaxPitch);
    if (voice_ && playing_ && sceneObject().world())
        sceneObject().world()->module<AudioModule>().updateVoice(voice_, volume_, pitch_);
}

void SoundSource::gainAndPan(const Vec3& position, const Transform* listener, float& gain, float& pan) const {
    gain = 1;
    pan = 0;
    if (!spatial_ || !listener) return;
    Vec3 d = position - listener->position();
    float dist = glm::length(d);
    // Both limits are forced apart so the divisions below have a nonzero divisor. A maximum at or
    // below the minimum becomes the minimum plus 0.01.
    float lo = std::max(minDistance_, 0.01f), hi = std::max(maxDistance_, lo + 0.01f);
    if (dist >= hi) {
        gain = 0;
    } else if (dist > lo) {
        float t = (dist - lo) / (hi - lo);
        // With distances 4 and 40 and a sound 22 away, t is 0.5 and the gain is 4/22 x 0.75, about
        // 0.14. At the near limit the formula gives 1, so it joins the full-gain zone without a
        // step.
        gain = (lo / dist) * (1 - t * t);  // inverse distance, eased to nothing at the far end
    }
    // Direction is undefined at zero distance, so a sound practically on the listener keeps pan 0.
    if (dist > 1e-3f) {
        float side = glm::dot(d / dist, listener->right());
        float near = std::clamp(dist / lo, 0.0f, 1.0f);  // right beside the listener it sits in the middle
        // A sound directly to the right pans 0.8 from the near limit outwards, and 0.4 at half
        // that distance.
        pan = std::clamp(side * 0.8f * near, -1.0f, 1.0f);
    }
}

// The log entry includes the listener volume, but the voice does not, because the mixer gets that
// as its own command. Distance gain is not in the log. Only the source's own clip keeps its voice
// number, so a one-shot cannot be changed or stopped through the source afterwards.
bool SoundSource::record(const std::shared_ptr<const SoundClip>& c, float scale, float pitch, bool oneShot) {
    World* w = sceneObject().world();
    if (!w) return false;
    auto& audio = w->module<AudioModule>();
    audio.played.push_back(PlayedSound{c->name, sceneObject().path(),
                                       volume_ * scale * SoundListener::volume(), oneShot, w->time(),
                                       w->unscaledTime(), pitch, bus_});
    uint32_t v = audio.startVoice(*this, c, volume_ * scale, pitch, oneShot ? false : loop_);
    if (!oneShot) voice_ = v;
    return true;
}

bool SoundSource::playOneShot(std::shared_ptr<const SoundClip> c, float scale, float pitchScale) {
    if (!c) {
        Log::warning("Sound source on object \"" + sceneObject().path() +
                     "\": PlayOneShot was called with no clip");
        return false;
    }
    if (!isActiveAndEnabled()) {
        Log::warning("Sound source on object \"" + sceneObject().path() + "\" is disabled; cannot play \"" +
                     c->name + "\"");
        return false;
    }
    // The product is clamped again: pitch 2 with scale 3 plays at 4, not 6.
    return record(c, scale, std::clamp(pitch_ * pitchScale, kMinPitch, kMaxPitch), true);
}

bool SoundSource::play() {
    if (!clip_) return false;
    if (!isActiveAndEnabled()) {
        Log::warning("Sound source on object \"" + sceneObject().path() + "\" is disabled; cannot play \"" +
                     clip_->name + "\"");
        return false;
    }
    // Must come before playing_ is set, since stop() clears it. The old voice fades out briefly
    // under its own number while the new one starts under another.
    stop(0.01f);
    playing_ = true;
    startedAt_ = sceneObject().world() ? sceneObject().world()->time() : 0;
    return record(clip_.ptr, 1, pitch_, false);
}

void SoundSource::stop(float fadeSeconds) {
    playing_ = false;
    if (voice_) {
        if (World* w = sceneObject().world()) w->module<AudioModule>().stopVoice(voice_, fadeSeconds);
        voice_ = 0;
    }
}

// Nothing clears playing_ when a clip runs out; the end is worked out here from scaled world time.
// A 0.2 second clip at pitch 2 ends after 0.1. A looping clip, or one of unknown length, counts as
// playing until stopped.
bool SoundSource::isPlaying() const {
    if (!playing_ || !clip_) return false;
    if (loop_ || clip_->length <= 0) return true;
    World* w = sceneObject().world();
    return !w || w->time() - startedAt_ < double(clip_->length / pitch_);
}

void SoundSource::awake() {
    // Scene values are used as the setters would have them.
    volume_ = std::clamp(volume_, 0.0f, 1.0f);
    pitch_ = std::clamp(pitch_, kMinPitch, kMaxPitch);
    // maxDistance_ needs no correction here because gainAndPan() raises it above the minimum.
    minDistance_ = std::max(minDistance_, 0.0f);
}

void SoundSource::onEnable() {
    // Runs at each enabling, not just the first, so a source switched off and on again starts its
    // clip from the beginning.
    if (playOnAwake_ && clip_) play();
}

void SoundSource::PlayOneShot(const std::string& clipName) {
    World* w = sceneObject().world();
    std::string err;
    auto p = w ? w->assets().asset(SoundClip::assetKind, clipName, err) : nullptr;
    if (!p) {
        // Without a world no lookup happens and err stays empty, hence the fallback text.
        Log::warning("Sound source on object \"" + sceneObject().path() +
                     "\": PlayOneShot: " + (err.empty() ? "missing clip asset \"" + clipName + "\"" : err));
        return;
    }
    playOneShot(std::static_pointer_cast<const SoundClip>(p));
}

void SoundSource::reflect() {
    // The fields bind to the members themselves, bypassing the setters, which is why awake()
    // clamps the loaded values.
    Reflect<SoundSource>("SoundSource")
        .field("clip", &SoundSource::clip_)
        .field("volume", &SoundSource::volume_)
        .field("pitch", &SoundSource::pitch_)
        .field("loop", &SoundSource::loop_)
        .field("playOnAwake", &SoundSource::playOnAwake_)
        .field("bus", &SoundSource::bus_)
        .field("spatial", &SoundSource::spatial_)
        .field("minDistance", &SoundSource::minDistance_)
        .field("maxDistance", &SoundSource::maxDistance_)
        .op("PlayOneShot", &SoundSource::PlayOneShot)
        .op("Play", &SoundSource::Play)
        .op("Stop", &SoundSource::Stop);
}

// ---- the module

void AudioModule::queue(AudioCommand c) {
    // The single gate for commands: without an output they are dropped, so state that must survive
    // until one attaches has to be kept elsewhere and re-sent by attachOutput().
    if (attached_) commands_.push_back(std::move(c));
}

uint32_t AudioModule::newVoice() {
    uint32_t id = nextVoice_++;
    // 0 means no voice, so the counter skips it when it wraps around.
    if (nextVoice_ == 0) nextVoice_ = 1;
    return id;
}

uint32_t AudioModule::startVoice(SoundSource& source, std::shared_ptr<const SoundClip> clip, float volume,
                                 float pitch, bool loop) {
    uint32_t id = newVoice();
    if (attached_) start(source, id, std::move(clip), volume, pitch, loop);
    return id;
}

void AudioModule::start(SoundSource& source, uint32_t id, std::shared_ptr<const SoundClip> clip, float volume,
                        float pitch, bool loop) {
    float gain = 1, pan = 0;
    if (source.spatial()) {
        source.gainAndPan(source.transform().position(), SoundListener::transform(), gain, pan);
        // Tracking ends on unscaled time, one second after the expected end: a 2 second clip at
        // pitch 0.5 is tracked for 5 seconds. A clip of unknown length is given 30 seconds plus
        // that margin.
        double length = clip->length > 0 ? double(clip->length / pitch) : 30.0;
        tracked_.push_back(
            Tracked{id, Ref<SoundSource>(&source), volume, pitch, gain, pan,
                    loop ? std::numeric_limits<double>::infinity() : world_.unscaledTime() + length + 1});
    }
    AudioCommand c;
    c.kind = AudioCommand::Kind::Start;
    c.voice = id;
    c.clip = std::move(clip);
    c.volume = volume * gain;
    c.pitch = pitch;
    c.pan = pan;
    c.loop = loop;
    c.bus = source.bus();
    queue(std::move(c));
}

void AudioModule::updateVoice(uint32_t voice, float volume, float pitch) {
    if (!attached_) return;
    float gain = 1, pan = 0;
    for (auto& t : tracked_)
        if (t.voice == voice) {
            // The tracked volume is the one before distance gain, so refresh() can multiply it by
            // a fresh gain each time. The last sent gain is reused here: volume 0.5 at gain 0.4
            // goes out as 0.2. An untracked voice uses gain 1 and pan 0.
            t.volume = volume;
            t.pitch = pitch;
            gain = t.gain;
            pan = t.pan;
        }
    AudioCommand c;
    c.kind = AudioCommand::Kind::Update;
    c.voice = voice;
    c.volume = volume * gain;
    c.pitch = pitch;
    c.pan = pan;
    queue(std::move(c));
}

void AudioModule::stopVoice(uint32_t voice, float fadeSeconds) {
    // Dropped from tracking first, so refresh() sends no further updates for a stopped voice.
    std::erase_if(tracked_, [voice](const Tracked& t) { return t.voice == voice; });
    AudioCommand c;
    c.kind = AudioCommand::Kind::Stop;
    c.voice = voice;
    c.fade = std::max(fadeSeconds, 0.0f);
    queue(std::move(c));
}

void AudioModule::playMusic(std::shared_ptr<const SoundClip> clip, float volume, float fadeSeconds) {
    // Clips are compared by name, so a different object with the same name counts as the same
    // music and keeps playing; only a changed volume is sent.
    if (clip && music_ && clip->name == music_->name) {
        if (volume != musicVolume_) {
            musicVolume_ = volume;
            AudioCommand c;
            c.kind = AudioCommand::Kind::Update;
            c.voice = musicVoice_;
            c.volume = volume;
            queue(std::move(c));
        }
        return;
    }
    // The old clip fades out under its own voice while the new one fades in, which makes the
    // crossfade. A null clip ends here, leaving the slot empty.
    stopMusic(fadeSeconds);
    if (!clip) return;
    music_ = clip;
    musicVolume_ = volume;
    musicVoice_ = newVoice();
    AudioCommand c;
    c.kind = AudioCommand::Kind::Start;
    c.voice = musicVoice_;
    c.clip = std::move(clip);
    c.volume = volume;
    c.loop = true;
    c.bus = SoundBus::Music;
    c.fade = fadeSeconds;
    queue(std::move(c));
}

void AudioModule::stopMusic(float fadeSeconds) {
    if (!music_) return;
    stopVoice(musicVoice_, fadeSeconds);
    music_.reset();
    musicVoice_ = 0;
}

void AudioModule::setMusicGain(float gain, float fadeSeconds) {
    gain = std::clamp(gain, 0.0f, 1.0f);
    if (gain == musicGain_) return;
    // Stored even without an output, so attachOutput() can pass it on.
    musicGain_ = gain;
    AudioCommand c;
    c.kind = AudioCommand::Kind::MusicDuck;
    c.volume = gain;
    c.fade = std::max(fadeSeconds, 0.0f);
    c.bus = SoundBus::Music;
    queue(std::move(c));
}

void AudioModule::attachOutput() {
    if (attached_) return;
    // Must be set before anything is queued below, because queue() drops commands while detached.
    attached_ = true;
    commands_.clear();
    // No real volume is negative, so the next refresh() is certain to send the listener volume.
    sentListener_ = -1;
    // An output that arrives late still hears the music and the bus states.
    AudioCommand pause;
    // Sent even when not paused, since refresh() reports only changes.
    pause.kind = AudioCommand::Kind::BusPause;
    pause.bus = SoundBus::Game;
    pause.paused = gamePaused_;
    queue(pause);
    if (music_) {
        AudioCommand c;
        c.kind = AudioCommand::Kind::Start;
        c.voice = musicVoice_;
        c.clip = music_;
        c.volume = musicVolume_;
        c.loop = true;
        c.bus = SoundBus::Music;
        queue(std::move(c));
    }
    // Sent only when it differs from 1, so an output has to begin with the music bus at full gain.
    if (musicGain_ != 1) {
        AudioCommand c;
        c.kind = AudioCommand::Kind::MusicDuck;
        c.volume = musicGain_;
        c.bus = SoundBus::Music;
        queue(std::move(c));
    }
    // Going through start() also puts spatial sources back into tracking, which detachOutput()
    // empties. One-shots are left out because no source holds their voice.
    for (SoundSource* s : world_.findComponents<SoundSource>())
        if (s->voice_ && s->isPlaying()) start(*s, s->voice_, s->clip_.ptr, s->volume_, s->pitch_, s->loop_);
}

void AudioModule::detachOutput() {
    // The music slot and the sources' voice numbers stay, so a later attach can start them again.
    attached_ = false;
    commands_.clear();
    tracked_.clear();
}

void AudioModule::refresh() {
    bool paused = world_.timeScale() < kPausedTimeScale;
    if (paused != gamePaused_) {
        gamePaused_ = paused;
        AudioCommand c;
        c.kind = AudioCommand::Kind::BusPause;
        c.bus = SoundBus::Game;
        c.paused = paused;
        queue(c);
    }
    float listener = SoundListener::volume();
    if (listener != sentListener_) {
        sentListener_ = listener;
        AudioCommand c;
        c.kind = AudioCommand::Kind::Listener;
        c.volume = listener;
        queue(c);
    }
    if (tracked_.empty()) return;
    const Transform* ear = SoundListener::transform();
    double now = world_.unscaledTime();
    // Must precede the loop, which dereferences each source: this removes voices whose source is
    // gone as well as those past their end.
    std::erase_if(tracked_, [now](const Tracked& t) { return !t.source || now > t.endsAt; });
    for (auto& t : tracked_) {
        float gain = 1, pan = 0;
        t.source->gainAndPan(t.source->transform().position(), ear, gain, pan);
        // Compared with the last sent values, not the previous frame's, so slow movement adds up
        // until it crosses a threshold and is sent.
        if (std::abs(gain - t.gain) < 0.003f && std::abs(pan - t.pan) < 0.01f) continue;
        t.gain = gain;
        t.pan = pan;
        AudioCommand c;
        c.kind = AudioCommand::Kind::Update;
        c.voice = t.voice;
        c.volume = t.volume * gain;
        c.pitch = t.pitch;
        c.pan = pan;
        queue(c);
    }
}

void AudioModule::endOfFrame() {
    if (attached_) refresh();
}

void AudioModule::takeCommands(std::vector<AudioCommand>& out) {
    if (!attached_) return;
    // A repeat with nothing changed queues nothing, so running after endOfFrame() in the same
    // frame adds no duplicates.
    refresh();
    std::move(commands_.begin(), commands_.end(), std::back_inserter(out));
    commands_.clear();
}

void registerAudioAssets() {
    AssetDB::registerKind(
        "clip",
        [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
            if (!doc.is_object()) {
                error = "expected an object";
                return nullptr;
            }
            auto c = std::make_shared<SoundClip>();
            c->name = name;
            // Both keys are optional, and an empty text counts as absent in the check below.
            for (const char* key : {"synth", "file"}) {
                if (!doc.contains(key)) continue;
                if (!doc[key].is_string()) {
                    error = std::string(key) + ": expected a text";
                    return nullptr;
                }
                (std::string_view(key) == "synth" ? c->synth : c->file) = doc[key].get<std::string>();
            }
            if (!c->synth.empty() && !c->file.empty()) {
                error = "a clip is either synthesised (\"synth\") or a file (\"file\"), not both";
                return nullptr;
            }
            // Left out, the length stays 0, which the playback code treats as unknown.
            if (doc.contains("length")) {
                float length = 0;
                if (!jsonToFloat(doc["length"], length) || length < 0) {
                    error = "length: expected a number of seconds, 0 or more";
                    return nullptr;
                }
                c->length = length;
            }
            return c;
        });
}

}  // namespace engine
