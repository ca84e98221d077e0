#pragma once

namespace game {
// Registers the components of frontend/.
void registerFrontendTypes();
}  // namespace game
