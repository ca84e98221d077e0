#pragma once

namespace game {
// Registers the components of vehicles/.
void registerVehiclesTypes();
}  // namespace game
