/*
 * Slides models in and out by restarting or reversing the tweens "Right" and "Left" on them, and
 * stores the index of the chosen one. Right and Left change only index, while SelctSkin also
 * stores it and keeps its previous choice in temp and k to know which model to send out. Select
 * stores index and schedules SceneLoad. The tween helpers and SceneLoad reach a model through
 * skin, so a missing one costs an error line and the step is left out.
 */
#include "frontend/Character_Selection.h"

#include <algorithm>

#include "common/GameVocabulary.h"
#include "frontend/FrontendCommon.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace game {

// Returns null both for an index outside Skins and for an entry with no object, and logs the same
// error for either. Callers must test the result. The range test comes first so that the subscript
// runs only on an existing entry.
engine::SceneObject* Character_Selection::skin(int at) const {
    engine::SceneObject* o =
        at >= 0 && static_cast<size_t>(at) < Skins.size() ? Skins[static_cast<size_t>(at)].get() : nullptr;
    if (!o) engine::Log::error("Character_Selection: Skins has no model " + std::to_string(at));
    return o;
}

void Character_Selection::restartTween(int at, const char* id) {
    if (engine::SceneObject* o = skin(at)) engine::Tween::restartById(*o, id);
}

void Character_Selection::playBackwards(int at, const char* id) {
    if (engine::SceneObject* o = skin(at)) engine::Tween::playBackwardsById(*o, id);
}

void Character_Selection::start() {
    (void)Skin;
    // index is 0 unless something has changed it before, so the first model slides in. The stored
    // number is only logged below and does not move index.
    restartTween(index, "Right");
    engine::Log::info("Index   =" + std::to_string(world().settings().getInt(keys::Skin_)));
}

void Character_Selection::Right() {
    ++index;
    if (RightBtn) RightBtn->setInteractable(false);
    // A step past the end is undone before a tween starts: with three models, index 2 becomes 3,
    // is put back to 2, and the model in view is not sent out.
    if (index >= static_cast<int>(Skins.size())) {
        index = std::max(static_cast<int>(Skins.size()) - 1, 0);
        return;
    }
    // The new model comes in and its left neighbour goes out. Going from 0 to 1 restarts "Right"
    // on model 1 and "Left" on model 0; index was just raised, so index - 1 is not below 0.
    restartTween(index, "Right");
    restartTween(index - 1, "Left");
    invoke("AnimFalse", 2.2f);
}

void Character_Selection::Left() {
    if (LeftBtn) LeftBtn->setInteractable(false);
    // Left undoes what Right did, so index must drop before the tweens are chosen. Going from 2 to
    // 1 reverses "Left" on model 1, which brings it back, and "Right" on model 2, which takes it
    // away.
    index = std::max(index - 1, 0);
    // On skin 0 this plays the movements of skins 0 and 1 backwards.
    playBackwards(index, "Left");
    playBackwards(index + 1, "Right");
    engine::Log::info("Left Index  =   " + std::to_string(index));
    invoke("AnimFalse", 2.5f);
}

void Character_Selection::SelctSkin(int i) {
    if (i < 0 || static_cast<size_t>(i) >= Skins.size()) {
        // Storing it would break every screen that indexes its materials by "Skin_".
        engine::Log::error("Character_Selection: SelctSkin(" + std::to_string(i) + ") is outside Skins (" +
                           std::to_string(Skins.size()) + " models); ignored");
        return;
    }
    index = i;
    engine::StoredSettings& s = world().settings();
    s.setInt(keys::Skin_, i);
    engine::Log::info("Skin_" + std::to_string(s.getInt(keys::Skin_)));
    // temp receives the previous direct choice before k is overwritten, and the order matters.
    // With k at 0, SelctSkin(2) leaves temp 0 and k 2, so model 2 comes in and model 0 goes out. A
    // second SelctSkin(2) finds temp equal to i and only replays the entrance, because sending out
    // the same model would hide the choice.
    temp = k;
    k = i;
    if (RightBtn) RightBtn->setInteractable(false);
    restartTween(i, "Right");
    if (i != temp) {
        restartTween(temp, "Left");
        invoke("AnimFalse", 2.2f);
    }
}

void Character_Selection::Select() {
    world().settings().setInt(keys::Skin_, index);
    if (Partical) Partical->setActive(true);
    invoke("SceneLoad", 2.5f);
}

void Character_Selection::SceneLoad() {
    if (Loading) Loading->setActive(true);
    if (engine::SceneObject* o = skin(index)) o->setActive(false);
    world().loadScene(scenes::LevelSelection);
}

void Character_Selection::Back() {
    if (Loading) Loading->setActive(true);
    startSequence(backSequence());
}

// The sequence gives up control for two seconds and then loads the main menu; Back has already
// switched on the loading object, so it is visible during the wait.
engine::TimedSequence Character_Selection::backSequence() {
    co_await engine::Wait{2.0f};
    world().loadScene(scenes::MainMenu);
}

void Character_Selection::PressButton() {
    playOnOwnSource(*this, this->Clip);
}

// The parameter hides the member of the same name. Its string type selects the playOnOwnSource
// overload that takes a clip name, while PressButton passes the member asset through this->Clip.
void Character_Selection::OneTimePlay(const std::string& Clip) {
    playOnOwnSource(*this, Clip);
}

void Character_Selection::checkContract(engine::ContractCheck& c) const {
    c.requireSet(Loading, "Loading");
    c.requireSet(RightBtn, "RightBtn");
    c.requireSet(LeftBtn, "LeftBtn");
    c.requireSet(Partical, "Partical");
    // Left on skin 0 moves skin 1 as well.
    c.requireSize(Skins, 2, "Skins");
    for (size_t n = 0; n < Skins.size(); ++n) {
        const std::string at = "Skins[" + std::to_string(n) + "]";
        // An unset entry is reported and skipped, because the tween lookup below dereferences it.
        if (!c.requireSet(Skins[n], at)) continue;
        for (const char* id : {"Right", "Left"})
            c.require(!engine::Tween::withId(*Skins[n], id).empty(), at + " has no tween \"" + id + "\"");
    }
    c.require(sceneObject().getComponent<engine::SoundSource>() != nullptr,
              "the character selection's object has no sound source");
}

// Two field names differ only in case: "skins" is the texture list and "Skins" the list of models
// that the code above moves.
void Character_Selection::reflect() {
    engine::Reflect<Character_Selection>("Character_Selection")
        .field("Loading", &Character_Selection::Loading)
        .field("skins", &Character_Selection::skins)
        .field("RightBtn", &Character_Selection::RightBtn)
        .field("LeftBtn", &Character_Selection::LeftBtn)
        .field("Partical", &Character_Selection::Partical)
        .field("Mats", &Character_Selection::Mats)
        .field("Skins", &Character_Selection::Skins)
        .field("Clip", &Character_Selection::Clip)
        .op("Right", &Character_Selection::Right)
        .op("Left", &Character_Selection::Left)
        .op("SelctSkin", &Character_Selection::SelctSkin)
        .op("AnimFalse", &Character_Selection::AnimFalse)
        .op("Select", &Character_Selection::Select)
        .op("SceneLoad", &Character_Selection::SceneLoad)
        .op("Back", &Character_Selection::Back)
        .op("PressButton", &Character_Selection::PressButton)
        .op("OneTimePlay", &Character_Selection::OneTimePlay)
        .contract(&Character_Selection::checkContract);
}

}  // namespace game
