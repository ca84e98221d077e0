#pragma once

namespace game {
// Registers the components of cameras/.
void registerCamerasTypes();
}  // namespace game
