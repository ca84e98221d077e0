#pragma once
// The state a run ends in, as --digest prints it and --world-state writes it: the engine's world
// digest (platform/Digest.h) with the game's countdown added (the mission controller's time left,
// whether it counts, the level and whether the game is over), which no reflected field holds.

#include <string>

#include "platform/Digest.h"

namespace engine {
class World;
}

namespace app {

engine::DigestExtras gameDigestExtras(const engine::World& world);
engine::WorldDigest gameDigest(const engine::World& world);

// What --digest prints: "World digest: <16 hex digits>".
std::string digestLine(const engine::World& world);

// At the end of a run: prints the digest line on standard output (digest) and writes the world's
// state as text to stateFile (when not empty). False, with an error line, when the file could not
// be written.
bool reportState(const engine::World& world, bool digest, const std::string& stateFile);

}  // namespace app
