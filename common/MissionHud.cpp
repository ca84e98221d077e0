/*
 * Keeps one replaceable function pointer and calls it afresh for every canvas request, yielding
 * null until one is installed.
 */
#include "common/MissionHud.h"

namespace game::missionhud {

namespace {
CanvasLookup installed = nullptr;
}  // namespace

void setCanvasLookup(CanvasLookup lookup) {
    installed = lookup;
}

engine::SceneObject* canvas() {
    return installed ? installed() : nullptr;
}

}  // namespace game::missionhud
