/*
 * Registers the door and drawer components, with one static reflect call for each type.
 */
#include "fittings/RegisterFittings.h"

#include "fittings/h004_findCam.h"
#include "fittings/h004_openAnim_S.h"
#include "fittings/h004_openDoor_S.h"

namespace game {

void registerFittingsTypes() {
    h004_openAnim_S::reflect();
    h004_findCam::reflect();
    h004_openDoor_S::reflect();
}

}  // namespace game
