#pragma once
// The look selection on one model: the arrows swap the main texture of the grandmother's material
// in place and play a short thinking animation; confirming stores the texture index under "Skin"
// and opens the level selection 2.5 s later.

#include <vector>

#include "platform/Animator.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Rendering.h"
#include "platform/Ui.h"

namespace game {

class CharacterSelection : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Loading;
    std::vector<engine::Asset<engine::Texture>> skins;
    engine::Ref<engine::Renderer> granyRend;
    engine::Ref<engine::Animator> Anim;  // with the bool "Think"
    engine::Ref<engine::SceneObject> Partical;
    engine::Ref<engine::Text> txt;

    void start() override;

    void Right();
    void Left();
    void AnimFalse();
    void Select();
    void SceneLoad();

    int shownIndex() const { return index; }
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void show(float thinkSeconds);

    int index = 0;
};

}  // namespace game
