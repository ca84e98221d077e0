#pragma once

namespace game {
// Registers the components of sound/: the small components that make the game's sounds from what
// happens in the scene (footsteps, the engine, doors, things picked up and put down, the last
// seconds of a level, splashes, the music and the place's ambience).
void registerSoundTypes();
}  // namespace game
