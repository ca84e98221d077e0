/*
 * Registers the three cutscene components by calling each one's static reflect function in turn.
 */
#include "cutscenes/RegisterCutscenes.h"

#include "cutscenes/TimelineController.h"
#include "cutscenes/TimelineEvents.h"
#include "cutscenes/TimelineManager.h"

namespace game {

void registerCutscenesTypes() {
    TimelineManager::reflect();
    TimelineController::reflect();
    TimelineEvents::reflect();
}

}  // namespace game
