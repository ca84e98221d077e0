#pragma once
// Small pieces the front-end screens share: the ads facade with a clear line when a scene lacks
// it, a stored index checked against the scene array it indexes, and the click sound on the
// screen's own sound source.

#include <cstddef>
#include <string_view>

#include "ads/Ads.h"
#include "platform/Assets.h"
#include "platform/Audio.h"
#include "platform/Component.h"

namespace game {

// The registered facade, or null with an error naming the caller.
Ads* adsFacade(std::string_view caller);

// The stored value under key when it indexes an array of `size` entries; otherwise a warning
// naming the key and 0.
size_t storedIndex(engine::World& world, const char* key, size_t size, std::string_view owner);

// Plays clip once on the owner's own sound source; an error names the owner when it has none.
void playOnOwnSource(engine::Component& owner, const engine::Asset<engine::SoundClip>& clip);
void playOnOwnSource(engine::Component& owner, const std::string& clipName);

}  // namespace game
