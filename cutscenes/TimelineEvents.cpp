/*
 * Turns the enable and disable callbacks into an event list plus a canvas switch. The canvas is
 * looked up again at each switch, and a missing one is skipped while the list still fires.
 */
#include "cutscenes/TimelineEvents.h"

#include "common/MissionHud.h"

namespace game {

namespace {
void setHud(bool on) {
    if (engine::SceneObject* canvas = missionhud::canvas()) canvas->setActive(on);
}
}  // namespace

void TimelineEvents::onEnable() {
    OnTimelineStart.invoke();
    setHud(false);
}

void TimelineEvents::onDisable() {
    OnTimelineEnd.invoke();
    setHud(true);
}

void TimelineEvents::reflect() {
    engine::Reflect<TimelineEvents>("TimelineEvents")
        .field("OnTimelineStart", &TimelineEvents::OnTimelineStart)
        .field("OnTimelineEnd", &TimelineEvents::OnTimelineEnd);
}

}  // namespace game
