/*
 * Plays catalogue cutscenes on one shared player and switches the scene between its normal and
 * cutscene views. The two are separate steps: PlayFromTimelines starts an entry and rebinds the
 * skip button, but the view changes only through isTimeLine, which Init calls to return to the
 * normal view. Other components reach the manager through the static reference that awake fills.
 */
#include "cutscenes/TimelineManager.h"

#include <string>

#include "platform/Log.h"

namespace game {

void TimelineManager::awake() {
    // The first manager keeps the slot; another one waking while it is held does not replace it.
    if (!_Instance) _Instance = engine::Ref<TimelineManager>(this);
}

void TimelineManager::Init() {
    isTimeLine(false);
}

void TimelineManager::isTimeLine(bool status) {
    // Unset references are skipped, so a partly filled scene still switches the rest.
    auto set = [](const engine::Ref<engine::SceneObject>& o, bool on) {
        if (o) o->setActive(on);
    };
    set(Player, !status);
    set(MainCamera, !status);
    set(CutsceneCamera, status);
    for (auto& o : CutscenesHideObjects) set(o, !status);
    // Applied last, so an object in both lists follows this one: on during a cutscene, off
    // afterwards.
    for (auto& o : CutscenesShowObject) set(o, status);
}

void TimelineManager::PlayFromTimelines(Cutscene cutscene) {
    PlayFromTimelines(static_cast<int>(cutscene));
}

void TimelineManager::PlayFromTimelines(int index) {
    int n = static_cast<int>(Custscens.size());
    int k = index;
    // Positions past the end play the last entry: with 25 entries, 30 becomes 24. An empty
    // catalogue gives -1 here and negative positions are not raised to 0, so both end in the error
    // below.
    if (k >= n) k = n - 1;
    if (n == 0 || k < 0) {
        engine::Log::error("TimelineManager: cutscene position " + std::to_string(index) +
                           " is out of range of Custscens (" + std::to_string(n) + " entries)");
        return;
    }
    if (!playableDirector) {
        engine::Log::error("TimelineManager: playableDirector is not set");
        return;
    }
    playableDirector->play(Custscens[static_cast<size_t>(k)]);
    if (SkipButton) {
        // Each play replaces the listener, so repeated plays do not stack up several skips on one
        // click.
        SkipButton->onClick.removeAllListeners();
        engine::Ref<TimelineManager> self(this);
        SkipButton->onClick.addListener([self] {
            if (self) self->SkipCutscene();
        });
    }
}

void TimelineManager::SkipCutscene() {
    if (!playableDirector) return;
    // Leaves one second to run: a 12 second cutscene jumps to 11.
    playableDirector->setTime(playableDirector->duration() - 1.0);
}

void TimelineManager::SetAllTimeLineAssets() {
    if (!AllCutscenesAssets) return;
    // Only the direct children are switched off; the parent object keeps its own state.
    for (size_t i = 0; i < AllCutscenesAssets->childCount(); ++i)
        AllCutscenesAssets->child(i)->setActive(false);
}

void TimelineManager::checkContract(engine::ContractCheck& c) const {
    c.requireSet(SkipButton, "SkipButton");
    c.requireSet(playableDirector, "playableDirector");
    c.requireSet(Player, "Player");
    c.requireSet(MainCamera, "MainCamera");
    c.requireSet(CutsceneCamera, "CutsceneCamera");
    c.require(!Custscens.empty(), "Custscens holds no cutscene");
}

void TimelineManager::reflect() {
    engine::Reflect<TimelineManager>("TimelineManager")
        .field("CutsceneCamera", &TimelineManager::CutsceneCamera)
        .field("Fade", &TimelineManager::Fade)
        .field("SkipButton", &TimelineManager::SkipButton)
        .field("playableDirector", &TimelineManager::playableDirector)
        .field("Custscens", &TimelineManager::Custscens)
        .field("CurrentCutscene", &TimelineManager::CurrentCutscene)
        .field("AllCutscenesAssets", &TimelineManager::AllCutscenesAssets)
        .field("CutscenesShowObject", &TimelineManager::CutscenesShowObject)
        .field("CutscenesHideObjects", &TimelineManager::CutscenesHideObjects)
        .field("Player", &TimelineManager::Player)
        .field("MainCamera", &TimelineManager::MainCamera)
        .op("Init", &TimelineManager::Init)
        .op("isTimeLine", &TimelineManager::isTimeLine)
        .op("PlayFromTimelines",
            static_cast<void (TimelineManager::*)(int)>(&TimelineManager::PlayFromTimelines))
        .op("SkipCutscene", &TimelineManager::SkipCutscene)
        .op("SetAllTimeLineAssets", &TimelineManager::SetAllTimeLineAssets)
        .contract(&TimelineManager::checkContract);
}

}  // namespace game
