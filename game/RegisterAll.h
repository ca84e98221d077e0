#pragma once

namespace game {
// The one explicit registration of every type the scenes may name: the engine's, then the game's.
void registerAll();
}  // namespace game
