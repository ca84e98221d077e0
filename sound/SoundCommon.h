#pragma once
// What the sound components share: the sound source they play on (the one named in the scene,
// else the one on their own object), found once at start.

#include "platform/Audio.h"
#include "platform/Component.h"

namespace game::sound {

// The source a component plays on; warns once (naming the component) when there is none.
engine::SoundSource* sourceFor(engine::Component& owner, engine::Ref<engine::SoundSource>& source);

}  // namespace game::sound
