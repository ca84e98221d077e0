#pragma once
// The look selection with one model per skin: tweens "Right" (into view) and "Left" (out of view)
// on each model slide them; arrows browse, direct buttons jump to a skin and store it at once.
// Confirming stores the index under "Skin_" and opens the level selection 2.5 s later. The arrows
// are made non-interactable by each slide; the scene turns them on again (a tween's end, say).

#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Rendering.h"
#include "platform/Sequence.h"
#include "platform/Ui.h"

namespace game {

class Character_Selection : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Loading;
    std::vector<engine::Asset<engine::Texture>> skins;
    engine::Ref<engine::Button> RightBtn;
    engine::Ref<engine::Button> LeftBtn;
    engine::Ref<engine::SceneObject> Partical;
    std::vector<engine::Asset<engine::Material>> Mats;
    std::vector<engine::Ref<engine::SceneObject>> Skins;  // one model per skin
    engine::Asset<engine::SoundClip> Clip;

    void start() override;

    void Right();
    void Left();
    void SelctSkin(int i);
    void AnimFalse() {}
    void Select();
    void SceneLoad();
    void Back();
    void PressButton();
    // The clip by its asset name, as a scene binding passes it.
    void OneTimePlay(const std::string& Clip);

    int shownIndex() const { return index; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    engine::SceneObject* skin(int at) const;
    void restartTween(int at, const char* id);
    void playBackwards(int at, const char* id);
    engine::TimedSequence backSequence();

    int index = 0;
    int temp = 0;
    int k = 0;
    bool Skin = false;
};

}  // namespace game
