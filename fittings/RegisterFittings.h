#pragma once

namespace game {
// Registers the components of fittings/.
void registerFittingsTypes();
}  // namespace game
