#include "platform/Audio.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace engine {

namespace {
float gListenerVolume = 1.0f;
}

float SoundListener::volume() { return gListenerVolume; }
void SoundListener::setVolume(float v) { gListenerVolume = std::clamp(v, 0.0f, 1.0f); }

bool SoundSource::record(const SoundClip& c, float scale, bool oneShot) {
    World* w = sceneObject().world();
    if (!w) return false;
    w->module<AudioModule>().played.push_back(
        PlayedSound{c.name, sceneObject().path(), volume_ * scale * SoundListener::volume(), oneShot, w->time()});
    return true;
}

bool SoundSource::playOneShot(std::shared_ptr<const SoundClip> c, float scale) {
    if (!c) {
        Log::warning("Sound source on object \"" + sceneObject().path() + "\": PlayOneShot was called with no clip");
        return false;
    }
    if (!isActiveAndEnabled()) {
        Log::warning("Sound source on object \"" + sceneObject().path() + "\" is disabled; cannot play \"" + c->name + "\"");
        return false;
    }
    return record(*c, scale, true);
}

bool SoundSource::play() {
    if (!clip_) return false;
    if (!isActiveAndEnabled()) {
        Log::warning("Sound source on object \"" + sceneObject().path() + "\" is disabled; cannot play \"" + clip_->name + "\"");
        return false;
    }
    playing_ = true;
    startedAt_ = sceneObject().world() ? sceneObject().world()->time() : 0;
    return record(*clip_.get(), 1, false);
}

void SoundSource::stop() { playing_ = false; }

bool SoundSource::isPlaying() const {
    if (!playing_ || !clip_) return false;
    if (loop_ || clip_->length <= 0) return true;
    World* w = sceneObject().world();
    return !w || w->time() - startedAt_ < double(clip_->length);
}

void SoundSource::onEnable() {
    if (playOnAwake_ && clip_) play();
}

void SoundSource::PlayOneShot(const std::string& clipName) {
    World* w = sceneObject().world();
    std::string err;
    auto p = w ? w->assets().asset(SoundClip::assetKind, clipName, err) : nullptr;
    if (!p) {
        Log::warning("Sound source on object \"" + sceneObject().path() + "\": PlayOneShot: " +
                     (err.empty() ? "missing clip asset \"" + clipName + "\"" : err));
        return;
    }
    playOneShot(std::static_pointer_cast<const SoundClip>(p));
}

void SoundSource::reflect() {
    Reflect<SoundSource>("SoundSource")
        .field("clip", &SoundSource::clip_)
        .field("volume", &SoundSource::volume_)
        .field("loop", &SoundSource::loop_)
        .field("playOnAwake", &SoundSource::playOnAwake_)
        .op("PlayOneShot", &SoundSource::PlayOneShot)
        .op("Play", &SoundSource::Play)
        .op("Stop", &SoundSource::Stop);
}

void registerAudioAssets() {
    AssetDB::registerKind("clip", [](const Json& doc, const std::string& name, std::string& error) -> std::shared_ptr<const void> {
        if (!doc.is_object()) {
            error = "expected an object";
            return nullptr;
        }
        auto c = std::make_shared<SoundClip>();
        c->name = name;
        if (doc.contains("file")) {
            if (!doc["file"].is_string()) {
                error = "file: expected a text";
                return nullptr;
            }
            c->file = doc["file"].get<std::string>();
        }
        if (doc.contains("length")) {
            if (!doc["length"].is_number() || doc["length"].get<float>() < 0) {
                error = "length: expected a number of seconds, 0 or more";
                return nullptr;
            }
            c->length = doc["length"].get<float>();
        }
        return c;
    });
}

}  // namespace engine
