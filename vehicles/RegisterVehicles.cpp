/*
 * Hands both vehicle components to the engine by running their static reflect functions.
 */
#include "vehicles/RegisterVehicles.h"

#include "vehicles/DriveVehical.h"
#include "vehicles/GameControl.h"

namespace game {

void registerVehiclesTypes() {
    GameControl::reflect();
    DriveVehical::reflect();
}

}  // namespace game
