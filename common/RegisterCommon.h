#pragma once

namespace game {
// Registers the components that several game folders share (the car's parts record).
void registerCommonTypes();
}  // namespace game
