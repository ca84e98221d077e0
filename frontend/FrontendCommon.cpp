/*
 * Looks up things the front-end screens need and logs a line when one is missing or out of range.
 * The caller then gets a value it can act on: null for the facade, 0 for an index, and silence
 * when there is no sound source. The caller or owner names passed in only label the log lines.
 */
#include "frontend/FrontendCommon.h"

#include <string>

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace game {

Ads* adsFacade(std::string_view caller) {
    Ads* ads = Ads::Calling.get();
    if (!ads) engine::Log::error(std::string(caller) + ": no ads facade is registered");
    return ads;
}

size_t storedIndex(engine::World& world, const char* key, size_t size, std::string_view owner) {
    int v = world.settings().getInt(key);
    // The sign is tested before the cast, which would turn -1 into a huge number. With size 3, a
    // stored 2 is accepted, while 3 and -1 give 0. An empty array also gives 0, so callers must
    // check for that before they index.
    if (v >= 0 && static_cast<size_t>(v) < size) return static_cast<size_t>(v);
    engine::Log::warning(std::string(owner) + ": stored \"" + key + "\" is " + std::to_string(v) +
                         ", outside 0 to " + std::to_string(static_cast<long>(size) - 1) + "; using 0");
    return 0;
}

namespace {
engine::SoundSource* ownSource(engine::Component& owner) {
    auto* source = owner.sceneObject().getComponent<engine::SoundSource>();
    if (!source)
        engine::Log::error(owner.typeName() + " on \"" + owner.sceneObject().path() +
                           "\" has no sound source");
    return source;
}
}  // namespace

void playOnOwnSource(engine::Component& owner, const engine::Asset<engine::SoundClip>& clip) {
    if (auto* source = ownSource(owner)) source->playOneShot(clip);
}

void playOnOwnSource(engine::Component& owner, const std::string& clipName) {
    if (auto* source = ownSource(owner)) source->PlayOneShot(clipName);
}

}  // namespace game
