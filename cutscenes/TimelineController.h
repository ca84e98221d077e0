#pragma once
// Asks the registered TimelineManager for a catalogue cutscene, or plays its own override asset on
// a player it is handed, with its own skip button.

#include "common/GameVocabulary.h"
#include "platform/Cutscene.h"
#include "platform/FieldCodecs.h"
#include "platform/Ui.h"

namespace game {

class TimelineController : public engine::Component {
public:
    game::Cutscene Cutscene = game::Cutscene::Dareve1;
    engine::Asset<engine::CutsceneAsset> OverideThisTimeline;
    engine::Ref<engine::Button> SkipButton;

    void Play();
    void PlayThisTimeline(engine::SceneObject* playable);  // the object that carries the player
    void PlayThisTimeline(engine::CutscenePlayer& playable);
    void SkipCutscene();

    static void reflect();

private:
    engine::Ref<engine::CutscenePlayer> playableDirector;
};

}  // namespace game
