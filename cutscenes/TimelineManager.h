#pragma once
// The mission scene's cutscene catalogue: plays catalogue entries by identifier on one cutscene
// player, rebinds the skip button at every play, and switches cutscene mode on and off.

#include <vector>

#include "common/GameVocabulary.h"
#include "platform/Contract.h"
#include "platform/Cutscene.h"
#include "platform/FieldCodecs.h"
#include "platform/Ui.h"

namespace game {

class TimelineManager : public engine::Component {
public:
    static inline engine::Ref<TimelineManager> _Instance;
    static TimelineManager* Instance() { return _Instance.get(); }

    engine::Ref<engine::SceneObject> CutsceneCamera;  // the object of the camera that films cutscenes
    engine::Ref<engine::CanvasGroup> Fade;
    engine::Ref<engine::Button> SkipButton;
    engine::Ref<engine::CutscenePlayer> playableDirector;
    std::vector<engine::Asset<engine::CutsceneAsset>> Custscens;
    Cutscene CurrentCutscene = Cutscene::Dareve1;
    engine::Ref<engine::SceneObject> AllCutscenesAssets;
    std::vector<engine::Ref<engine::SceneObject>> CutscenesShowObject;
    std::vector<engine::Ref<engine::SceneObject>> CutscenesHideObjects;
    engine::Ref<engine::SceneObject> Player;      // the player character's object
    engine::Ref<engine::SceneObject> MainCamera;  // the orbit camera's object

    void awake() override;

    void Init();
    void isTimeLine(bool status);
    void PlayFromTimelines(Cutscene CurrentCutscene);
    void PlayFromTimelines(int index);
    void SkipCutscene();

    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void SetAllTimeLineAssets();
};

}  // namespace game
