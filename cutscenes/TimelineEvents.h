#pragma once
// On an object that a cutscene switches on and off: fires its start list when enabled and its end
// list when disabled, then hides or shows the mission controller's navigation marker canvas.

#include "platform/EventList.h"
#include "platform/FieldCodecs.h"

namespace game {

class TimelineEvents : public engine::Component {
public:
    engine::SceneEventList OnTimelineStart;
    engine::SceneEventList OnTimelineEnd;

    void onEnable() override;
    void onDisable() override;
    static void reflect();
};

}  // namespace game
