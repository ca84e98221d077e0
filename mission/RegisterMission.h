#pragma once

namespace game {
// Registers the mission controller, the action steps' zones, the car's destinations and the small
// triggers, and lets the folders below mission/ reach the controller's marker canvas.
void registerMissionTypes();
}  // namespace game
