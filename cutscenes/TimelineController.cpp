/*
 * Starts cutscenes in two ways: by handing an identifier to the registered manager, or by playing
 * its own asset on a player passed in. The second way remembers that player and points the skip
 * button at it, so a later skip acts on the player used last. Skipping before any such play does
 * nothing.
 */
#include "cutscenes/TimelineController.h"

#include "cutscenes/TimelineManager.h"
#include "platform/Log.h"

namespace game {

void TimelineController::Play() {
    TimelineManager* manager = TimelineManager::Instance();
    if (!manager) {
        engine::Log::error("No TimelineManager is registered: cutscene " +
                           std::to_string(static_cast<int>(Cutscene)) + " was not played");
        return;
    }
    manager->PlayFromTimelines(Cutscene);
}

void TimelineController::PlayThisTimeline(engine::SceneObject* playable) {
    auto* player = playable ? playable->getComponent<engine::CutscenePlayer>() : nullptr;
    if (!player) {
        engine::Log::error("PlayThisTimeline: " + (playable ? playable->path() : std::string("(none)")) +
                           " has no CutscenePlayer");
        return;
    }
    PlayThisTimeline(*player);
}

void TimelineController::PlayThisTimeline(engine::CutscenePlayer& playable) {
    playable.play(OverideThisTimeline);
    // Stored before the button check, so SkipCutscene also works as an operation when no button is
    // set.
    playableDirector = engine::Ref<engine::CutscenePlayer>(&playable);
    if (!SkipButton) {
        engine::Log::error("NoSkipButtton");
        return;
    }
    // Clearing first keeps a single skip listener however often a cutscene is played.
    SkipButton->onClick.removeAllListeners();
    engine::Ref<TimelineController> self(this);
    // The listener tests its Ref, so a click that finds the component gone does nothing.
    SkipButton->onClick.addListener([self] {
        if (self) self->SkipCutscene();
    });
}

void TimelineController::SkipCutscene() {
    // With a player set, a 10 second cutscene jumps to about 9.8.
    if (!playableDirector) return;
    // The 0.2 is a single-precision constant widened to double.
    playableDirector->setTime(playableDirector->duration() - static_cast<double>(0.2f));
}

void TimelineController::reflect() {
    engine::Reflect<TimelineController>("TimelineController")
        .field("Cutscene", &TimelineController::Cutscene)
        .field("OverideThisTimeline", &TimelineController::OverideThisTimeline)
        .field("SkipButton", &TimelineController::SkipButton)
        .op("Play", &TimelineController::Play)
        .op("PlayThisTimeline", static_cast<void (TimelineController::*)(engine::SceneObject*)>(
                                    &TimelineController::PlayThisTimeline))
        .op("SkipCutscene", &TimelineController::SkipCutscene);
}

}  // namespace game
