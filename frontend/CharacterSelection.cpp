/*
 * Steps through a list of textures on one renderer and keeps the chosen position in index. Right
 * and Left move index by one inside the list and then call show, which puts the texture on the
 * material, raises the Animator's bool and schedules AnimFalse to lower it again. Select writes
 * index to the stored settings and schedules SceneLoad, which hides the model and loads the level
 * selection.
 */
#include "frontend/CharacterSelection.h"

#include <algorithm>

#include "common/GameVocabulary.h"
#include "frontend/FrontendCommon.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace game {

namespace {
constexpr const char* kThink = "Think";
}

void CharacterSelection::start() {
    int stored = world().settings().getInt(keys::Skin);
    engine::Log::info("Index   =" + std::to_string(stored));
    // A stored index this screen's textures do not hold falls back to the first texture.
    index = static_cast<int>(storedIndex(world(), keys::Skin, skins.size(), "CharacterSelection"));
    if (granyRend && !skins.empty())
        granyRend->material().setMainTexture(skins[static_cast<size_t>(index)].ptr);
}

// The range test is needed because index stays 0 when skins is empty, and skins[0] would then be
// outside the vector. The animation runs either way and ends when AnimFalse is called after
// thinkSeconds.
void CharacterSelection::show(float thinkSeconds) {
    if (granyRend && index >= 0 && static_cast<size_t>(index) < skins.size())
        granyRend->material().setMainTexture(skins[static_cast<size_t>(index)].ptr);
    if (Anim) Anim->setBool(kThink, true);
    invoke("AnimFalse", thinkSeconds);
}

void CharacterSelection::Right() {
    ++index;
    engine::Log::info("Right Index  =   " + std::to_string(index));
    // Browsing stops at the last texture instead of wrapping: with three skins, index 2 becomes 3,
    // is logged as 3 and is set back to 2. The size is cast to int first so that an empty list
    // gives -1, which max raises to 0.
    if (index >= static_cast<int>(skins.size())) index = std::max(static_cast<int>(skins.size()) - 1, 0);
    show(2.2f);
}

void CharacterSelection::Left() {
    index = std::max(index - 1, 0);
    engine::Log::info("Left Index  =   " + std::to_string(index));
    show(2.5f);
}

void CharacterSelection::AnimFalse() {
    if (Anim) Anim->setBool(kThink, false);
}

// The index is stored at once, while the scene change waits 2.5 s. SceneLoad is named by a string
// here, so a rename must change this text too.
void CharacterSelection::Select() {
    world().settings().setInt(keys::Skin, index);
    if (Partical) Partical->setActive(true);
    invoke("SceneLoad", 2.5f);
}

void CharacterSelection::SceneLoad() {
    if (Loading) Loading->setActive(true);
    if (Anim) Anim->sceneObject().setActive(false);
    world().loadScene(scenes::LevelSelection);
}

void CharacterSelection::checkContract(engine::ContractCheck& c) const {
    c.requireSet(Loading, "Loading");
    c.requireSize(skins, 1, "skins");
    for (size_t k = 0; k < skins.size(); ++k) c.requireSet(skins[k], "skins[" + std::to_string(k) + "]");
    c.requireSet(granyRend, "granyRend");
    // The parameter is looked up only when Anim is set and has a controller, since both are
    // dereferenced; a negative index means the controller lacks it.
    if (c.requireSet(Anim, "Anim") && Anim->controller())
        c.require(Anim->controller()->parameterIndex(kThink) >= 0,
                  "Anim's controller has no parameter \"Think\"");
    c.requireSet(Partical, "Partical");
}

void CharacterSelection::reflect() {
    engine::Reflect<CharacterSelection>("CharacterSelection")
        .field("Loading", &CharacterSelection::Loading)
        .field("skins", &CharacterSelection::skins)
        .field("granyRend", &CharacterSelection::granyRend)
        .field("Anim", &CharacterSelection::Anim)
        .field("Partical", &CharacterSelection::Partical)
        .field("txt", &CharacterSelection::txt)
        .op("Right", &CharacterSelection::Right)
        .op("Left", &CharacterSelection::Left)
        .op("AnimFalse", &CharacterSelection::AnimFalse)
        .op("Select", &CharacterSelection::Select)
        .op("SceneLoad", &CharacterSelection::SceneLoad)
        .contract(&CharacterSelection::checkContract);
}

}  // namespace game
