#pragma once
// The mission controller's navigation marker canvas, for the components below mission/ that switch
// it (the cutscene objects' TimelineEvents). mission/ installs the lookup when it registers its
// types, so those folders read the registered controller's canvas without including mission/.

#include "platform/SceneObject.h"

namespace game::missionhud {

using CanvasLookup = engine::SceneObject* (*)();

void setCanvasLookup(CanvasLookup lookup);
// The registered controller's canvas; none without a controller, a canvas or an installed lookup.
engine::SceneObject* canvas();

}  // namespace game::missionhud
