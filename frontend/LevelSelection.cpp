/*
 * Moves through a row of level panels and starts the chosen level. The member i is the panel in
 * view; Right and Left shift it by one and leave the tweens and indicators to slide. start reads
 * the unlocked level once and makes buttons pressable from it. PlayLevel stores and flushes the
 * choice before Play_Fun begins the load, and BackButton uses the same Loading method for the main
 * menu. Lookups of panels, indicators and task texts are range-checked and log an error when they
 * fail.
 */
#include "frontend/LevelSelection.h"

#include <algorithm>

#include "common/GameVocabulary.h"
#include "common/StoredProgress.h"
#include "frontend/FrontendCommon.h"
#include "frontend/ProgressLoading.h"
#include "platform/Log.h"
#include "platform/Tween.h"
#include "platform/World.h"

namespace game {

void LevelSelection::start() {
    startSequence(StartTaskWithDelay());
    engine::StoredSettings& s = world().settings();
    unlockLevelNum = s.getInt(keys::UnlockedLevel);
    if (unlockLevelNum >= 0) {
        // A value at or past the last button (15 once the last level was won) opens them all.
        int last = std::min(unlockLevelNum, static_cast<int>(Level.size()) - 1);
        // The stored number is an index, not a count: 0 opens the first button and 3 opens buttons
        // 0 to 3. With an empty Level, last is -1 and the loop does not run. Buttons above last
        // are left as the scene set them.
        for (int k = 0; k <= last; ++k)
            if (engine::Button* b = Level[static_cast<size_t>(k)].get()) b->setInteractable(true);
        // The first task's text is set here only for a stored level of 0; otherwise the
        // description changes when PlayLevel calls showTask.
        if (unlockLevelNum == 0) showTask(0);
    }
    if (CashText) CashText->setText(std::to_string(s.getInt(keys::Cash)));
}

// The first panel's entrance a second after the screen opens, whatever panel is in view by then.
engine::TimedSequence LevelSelection::StartTaskWithDelay() {
    co_await engine::Wait{1.0f};
    restartTween(0, "PanelIn");
    setIndicator(0, true);
}

// The tweens sit on the button's own object. An index outside Level and an unset entry both end in
// the error line, so the dereference below has a button to work on.
void LevelSelection::restartTween(int panel, const char* id) {
    engine::Button* b = panel >= 0 && static_cast<size_t>(panel) < Level.size()
                            ? Level[static_cast<size_t>(panel)].get()
                            : nullptr;
    if (!b) {
        engine::Log::error("LevelSelection: Level has no button " + std::to_string(panel));
        return;
    }
    engine::Tween::restartById(b->sceneObject(), id);
}

void LevelSelection::setIndicator(int index, bool on) {
    engine::SceneObject* o = index >= 0 && static_cast<size_t>(index) < whiteSprite.size()
                                 ? whiteSprite[static_cast<size_t>(index)].get()
                                 : nullptr;
    if (!o) {
        engine::Log::error("LevelSelection: whiteSprite has no indicator " + std::to_string(index));
        return;
    }
    o->setActive(on);
}

void LevelSelection::showTask(int lvl) {
    if (lvl < 0 || static_cast<size_t>(lvl) >= tasks.size()) {
        engine::Log::error("LevelSelection: tasks has no text for level " + std::to_string(lvl));
        return;
    }
    if (description) description->setText(tasks[static_cast<size_t>(lvl)]);
}

// Each of the four calls checks its own index, so a missing indicator is logged without stopping
// the panels. from and to must differ, or the panel would be sent out and brought in at once.
void LevelSelection::slide(int from, int to) {
    restartTween(from, "PanelOut");
    restartTween(to, "PanelIn");
    setIndicator(from, false);
    setIndicator(to, true);
}

void LevelSelection::Right() {
    int last = static_cast<int>(Level.size()) - 1;
    ++i;
    // At the end i is put back and slide is not called, so the last panel stays in view: with 15
    // panels, i goes from 14 to 15 and back to 14. With no panels last is -1, and max keeps i at
    // 0.
    if (i > last) {
        i = std::max(last, 0);
        return;
    }
    slide(i - 1, i);
    engine::Log::info("Right   " + std::to_string(i));
}

void LevelSelection::Left() {
    --i;
    // On panel 0 the step is undone before slide, which would otherwise be asked for panel -1.
    if (i < 0) {
        i = 0;
        return;
    }
    slide(i + 1, i);
    engine::Log::info("Left   " + std::to_string(i));
}

// The level is written and flushed before the load starts, so the choice is already in the
// settings when the next scene reads them. A failed flush is logged and the level still starts.
void LevelSelection::PlayLevel(int lvl) {
    engine::StoredSettings& s = world().settings();
    s.setInt(keys::CurentLevel, lvl);
    showTask(lvl);
    if (!s.flush()) engine::Log::error("LevelSelection: the stored settings could not be written");
    Play_Fun();
}

void LevelSelection::Play_Fun() {
    if (loading) loading->setActive(true);
    // The load is started before the ad request, so a scene without the facade logs an error and
    // still goes on to the level.
    Loading(scenes::GamePlay);
    if (Ads* ads = adsFacade("LevelSelection")) ads->ShowAds();
}

void LevelSelection::BackButton() {
    if (loading) loading->setActive(true);
    Loading(scenes::MainMenu);
}

// The sequence receives a pointer to the member asynLoading, which is valid only as long as this
// component exists. Note the case: loading is the object shown during a load, Loading is this
// method.
void LevelSelection::Loading(const std::string& levelName) {
    startSequence(progressLoading(world(), LoadingText, levelName, 0.0f, &asynLoading));
}

void LevelSelection::FreeCash_Fun() {
    engine::StoredSettings& s = world().settings();
    addToStored(s, keys::Cash, 300);
    // The label is filled from the value read back from the settings, so it shows the stored total
    // and not a sum kept here.
    if (CashText) CashText->setText(std::to_string(s.getInt(keys::Cash)));
}

void LevelSelection::PressButton() {
    playOnOwnSource(*this, Clip);
}

void LevelSelection::checkContract(engine::ContractCheck& c) const {
    c.requireSet(loading, "loading");
    c.requireSet(LoadingText, "LoadingText");
    c.requireSet(CashText, "CashText");
    c.requireSet(description, "description");
    c.requireSize(Level, kLevelCount, "Level");
    // The indicators and task texts are sized against Level because one panel index is used for
    // all three lists.
    c.requireSize(whiteSprite, Level.size(), "whiteSprite");
    c.requireSize(tasks, Level.size(), "tasks");
    for (size_t k = 0; k < Level.size(); ++k) {
        const std::string at = "[" + std::to_string(k) + "]";
        // An unset button is reported and skipped, since the tween check dereferences it.
        if (!c.requireSet(Level[k], "Level" + at)) continue;
        for (const char* id : {"PanelIn", "PanelOut"})
            c.require(!engine::Tween::withId(Level[k]->sceneObject(), id).empty(),
                      "Level" + at + " has no tween \"" + id + "\"");
    }
    for (size_t k = 0; k < whiteSprite.size(); ++k)
        c.requireSet(whiteSprite[k], "whiteSprite[" + std::to_string(k) + "]");
    c.require(sceneObject().getComponent<engine::SoundSource>() != nullptr,
              "the level selection's object has no sound source");
}

void LevelSelection::reflect() {
    engine::Reflect<LevelSelection>("LevelSelection")
        .field("loading", &LevelSelection::loading)
        .field("LoadingText", &LevelSelection::LoadingText)
        .field("CashText", &LevelSelection::CashText)
        .field("description", &LevelSelection::description)
        .field("levels", &LevelSelection::levels)
        .field("PlayBtn", &LevelSelection::PlayBtn)
        .field("tasks", &LevelSelection::tasks)
        .field("Level", &LevelSelection::Level)
        .field("whiteSprite", &LevelSelection::whiteSprite)
        .field("Clip", &LevelSelection::Clip)
        .op("Right", &LevelSelection::Right)
        .op("Left", &LevelSelection::Left)
        .op("PlayLevel", &LevelSelection::PlayLevel)
        .op("Play_Fun", &LevelSelection::Play_Fun)
        .op("BackButton", &LevelSelection::BackButton)
        .op("FreeCash_Fun", &LevelSelection::FreeCash_Fun)
        .op("PressButton", &LevelSelection::PressButton)
        .contract(&LevelSelection::checkContract);
}

}  // namespace game
