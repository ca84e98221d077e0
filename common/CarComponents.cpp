/*
 * Binds the car record's object references and its driving flag to string names for the engine's
 * reflection. It registers data only, with no operations and no contract check.
 */
#include "common/CarComponents.h"

namespace game {

void CarComponents::reflect() {
    engine::Reflect<CarComponents>("CarComponents")
        .field("handleTrigger", &CarComponents::handleTrigger)
        .field("sitPoint", &CarComponents::sitPoint)
        .field("Trans1", &CarComponents::Trans1)
        .field("Trans2", &CarComponents::Trans2)
        .field("CamAnim", &CarComponents::CamAnim)
        .field("door", &CarComponents::door)
        .field("Kids", &CarComponents::Kids)
        .field("driving", &CarComponents::driving);
}

}  // namespace game
