/*
 * Registers the shared component by calling its own reflect function.
 */
#include "common/RegisterCommon.h"

#include "common/CarComponents.h"

namespace game {

void registerCommonTypes() {
    CarComponents::reflect();
}

}  // namespace game
