#pragma once

namespace game {
// Registers the cutscene catalogue, its controller and the cutscene objects' event component.
void registerCutscenesTypes();
}  // namespace game
