#include "vehicles/RegisterVehicles.h"

namespace game {

void registerVehiclesTypes() {}

}  // namespace game
