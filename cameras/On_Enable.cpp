/*
 * Exposes by name the two event lists that the enable and disable callbacks invoke.
 */
#include "cameras/On_Enable.h"

namespace game {

void On_Enable::reflect() {
    engine::Reflect<On_Enable>("On_Enable")
        .field("onEnableTask", &On_Enable::onEnableTask)
        .field("OnDisableTask", &On_Enable::OnDisableTask);
}

}  // namespace game
