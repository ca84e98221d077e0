#include "cutscenes/TimelineEvents.h"

#include "mission/GameManager.h"

namespace game {

namespace {
void setHud(bool on) {
    GameManager* gm = GameManager::instance.get();
    if (gm && gm->HUDCanvas) gm->HUDCanvas->setActive(on);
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
