/*
 * Runs one level from loading to winning or failing. awake() reads the stored level and skin,
 * start() activates the level's content and opens it from kLevels, and update() counts Timer down
 * and fails the level at zero. currentLevel is the checked index into kLevels, times and the
 * children of levels, so awake() must run before anything uses it. The stored CurentLevel, in
 * contrast, decides what the next scene load plays: Next() and SkipYes() change the store and
 * reload. Failing, pausing and resuming work through the world's time scale.
 */
#include "mission/GameManager.h"

#include <cstring>

#include "ads/Ads.h"
#include "common/CarComponents.h"
#include "common/StoredProgress.h"
#include "cutscenes/TimelineController.h"
#include "cutscenes/TimelineManager.h"
#include "mission/Countdown.h"
#include "platform/Invariant.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace game {

namespace {

// A stored index into a scene array; a value outside it is a broken store: warn, use 0.
size_t storedIndex(engine::World& world, const char* key, size_t size) {
    int v = world.settings().getInt(key);
    // With size 3 a stored 2 is used as it is, while 3 or -1 is reported and becomes 0. With size
    // 0 the result is also 0, without a warning, and is not a valid index, so callers must test
    // for an empty array before using it.
    if (v >= 0 && static_cast<size_t>(v) < size) return static_cast<size_t>(v);
    if (size > 0)
        engine::Log::warning(std::string("Stored \"") + key + "\" is " + std::to_string(v) +
                             ", outside 0 to " + std::to_string(size - 1) + "; using 0");
    return 0;
}

// How a level opens; currentLevel is the index of its row.
struct LevelRow {
    const char* mission;  // null: no mission text
    Cutscene cutscene;
    bool cutsceneFirst;  // the cutscene is requested before the text is shown
    // When false, cutscene is ignored: row 1 names one, but levelSetUp() does not request it.
    bool hasCutscene;
};

// The fifteen rows of the level table (levels 7, 9, 10, 13 and 14 add their own steps).
const LevelRow kLevels[kLevelCount] = {
    {nullptr, Cutscene::DareveFirstTimeline, true, true},
    {"Go in the Kitchen and Ask Vora Zur to ready the BreakFast for Children!", Cutscene::Dareve1, false,
     false},
    {"Go and Dress Up Varuv and zire with school Uniforms", Cutscene::DressChangingTimeline, true, true},
    {"kids are waiting for BreakFast,Go in Kitchen and serve them. ",
     Cutscene::KidsWaitingForBreakfastTimeline, true, true},
    {"School Bus Has Arrived, Walk to the bus to drop your kids.", Cutscene::SchoolBusArrived, false, true},
    {"Pick the dirty clothes from cupboard and wash them in the machine.", Cutscene::Clothes_Machine, false,
     true},
    {"Take your car and go to the super market to buy some food.", Cutscene::SuperMarketTimeline, true, true},
    {"Kids are returned to home, Take your Items and get Back to Home.", Cutscene::KidsReturn, false, true},
    {"Its Time to Watering the Plants , Take the Water Pot.", Cutscene::Water_Plant1, false, true},
    {"Kids are waiting in the Car , Take them to the Park.", Cutscene::KidsWaiting_Car, false, true},
    {"Parents are at home now , Take kids back to home and have some family Time.", Cutscene::MomDadReturn,
     false, true},
    {"Your Family is getting Bored,Lets On Tv and have fun.", Cutscene::FamilyBored, false, true},
    {"Help the Kids to solve their HomeWork.", Cutscene::HomeWorkTime, false, true},
    {"It's a dinner time, Your Maid is done with Cooking, Take and serve the dinner.", Cutscene::DinnerOne,
     false, true},
    {"Kids are sleeping in their room, Go and sleep with them.", Cutscene::KidsSleepingNight, false, true},
};

}  // namespace

void GameManager::awake() {
    engine::World& w = world();
    size_t skinMat = storedIndex(w, keys::Skin_, PlayerMats.size());
    auto setMaterial = [&] {
        // skinMat is 0 for an empty array, so indexing without this test would read past its end.
        if (PlayerMats.empty()) return;
        for (auto* r : {ActorRend.get(), PlayerRend.get()})
            if (r) r->setSharedMaterial(PlayerMats[skinMat].ptr);
    };
    setMaterial();
    engine::Log::info("Mat Index  " + std::to_string(w.settings().getInt(keys::Skin_)));
    instance = engine::Ref<GameManager>(this);
    currentLevel = w.settings().getInt(keys::CurentLevel);
    // Only the member is corrected here: a stored 20 plays level 0 while the store still says 20.
    // LevelCompletefunction() and SkipYes() write the corrected level back before they build on
    // it.
    if (currentLevel < 0 || currentLevel >= kLevelCount) {
        engine::Log::warning("Stored \"CurentLevel\" is " + std::to_string(currentLevel) +
                             ", outside 0 to 14; playing level 0");
        currentLevel = 0;
    }
    if (!Skins.empty()) {
        size_t skin = storedIndex(w, keys::Skin, Skins.size());
        for (auto* r : {ActorRend.get(), PlayerRend.get()})
            if (r) r->material().setMainTexture(Skins[skin].ptr);
    }
    // Applied again after the texture step, so the chosen entry of PlayerMats is the shared
    // material that both renderers have when awake() ends.
    setMaterial();
}

engine::SceneObject* GameManager::levelContent() const {
    // The cast relies on awake() having kept currentLevel from being negative. The result is null
    // when levels is unset or has too few children, and callers must test for that.
    engine::SceneObject* L = levels ? levels->child(static_cast<size_t>(currentLevel)) : nullptr;
    if (!L) engine::Log::error("GameManager: levels has no child " + std::to_string(currentLevel));
    return L;
}

// Moves an object to a marker inside the current level, copying position and rotation but not
// scale. An unset object is skipped silently; a missing marker leaves the object where it is and
// is logged by levelChild().
void GameManager::place(engine::SceneObject* what, const std::string& path) const {
    if (!what) return;
    engine::SceneObject* at = levelChild(path);
    if (!at) return;
    what->transform().setPosition(at->transform().position());
    what->transform().setRotation(at->transform().rotation());
}

// The path starts below the current level's own object, so "0" means a different object on each
// level. A missing level is logged by levelContent() and a missing child here, so callers only
// need to test for null.
engine::SceneObject* GameManager::levelChild(std::string_view path) const {
    engine::SceneObject* L = levelContent();
    if (!L) return nullptr;
    engine::SceneObject* o = L->childAt(path);
    if (!o)
        engine::Log::error("GameManager: level " + std::to_string(currentLevel) + " has no child " +
                           std::string(path));
    return o;
}

void GameManager::showMission(const std::string& text) {
    if (!MissionBrief) return;
    // The text box is opened before showMissionText() starts the effect inside it. A brief without
    // a parent still gets its text.
    if (engine::SceneObject* box = MissionBrief->sceneObject().parent()) box->setActive(true);
    showMissionText(text);
}

void GameManager::showMissionText(const std::string& text) {
    if (!MissionBrief) return;
    MissionBrief->setText(text);
    if (auto* effect = MissionBrief->sceneObject().getComponent<engine::TextEffect>()) {
        // Stops whatever is still running from the previous text before effect 0 starts for the
        // new one.
        effect->stopAll();
        effect->play(0);
    }
}

void GameManager::requestCutscene(Cutscene c) {
    auto* controller = ActionBtn ? ActionBtn->getComponent<TimelineController>() : nullptr;
    // Unlike the panels, which are skipped when unset, the controller is required: without it no
    // cutscene can be played.
    engine::invariant(controller != nullptr,
                      "GameManager: ActionBtn carries a TimelineController (scene contract)");
    // Play() takes no argument, so the choice must be stored in the controller before the call.
    controller->Cutscene = c;
    controller->Play();
}

void GameManager::start() {
    // Pause() and GameOver() lower the time scale, so a level begins by setting it back to 1.
    world().setTimeScale(1);
    // Init() comes before the first cutscene request, which is made further down or in
    // levelSetUp().
    if (auto* tm = TimelineManager::Instance())
        tm->Init();
    else
        engine::Log::error("GameManager: no TimelineManager is registered");
    engine::SceneObject* L = levelContent();
    if (L) L->setActive(true);
    // Level 0 is opened here because levelSetUp() returns at once for it. Its player is not moved
    // to a spawn point, which is why checkContract() asks for child "0" only from level 1 on.
    if (currentLevel == 0) {
        requestCutscene(Cutscene::DareveFirstTimeline);
        if (MissionBrief) MissionBrief->setText("Go and wake Varuv and Vivov Up!");
    } else if (Player) {
        place(Player.get(), "0");
    }
    levelSetUp();
    // A level without an entry in times gets 0, which update() takes as time run out if Gameover
    // is set.
    Timer =
        static_cast<size_t>(currentLevel) < times.size() ? times[static_cast<size_t>(currentLevel)] : 0.0f;
    // This first text is the plain number; update() then replaces it with the countdown form, so
    // 90 becomes "1:30".
    if (timertxt) timertxt->setText(formatFloat(Timer));
}

void GameManager::levelSetUp() {
    // Row 0 has a null mission, and building the std::string for showMission() from null is
    // undefined behaviour, so level 0 must not get past this line.
    if (currentLevel == 0) return;
    const LevelRow& row = kLevels[currentLevel];
    auto night = [&] {
        engine::Sky::setMaterial(nightSky);
        if (DRLight) DRLight->setColor(engine::Color::blue());
    };
    // Shows the children in the car. A missing car, CarComponents or Kids object is logged and the
    // level goes on without them.
    auto kids = [&] {
        auto* parts = Car ? Car->getComponent<CarComponents>() : nullptr;
        if (parts && parts->Kids)
            parts->Kids->setActive(true);
        else
            engine::Log::error("GameManager: the car has no Kids object");
    };
    // Level 7 puts the car on child "0", the same marker that start() used for the player, and
    // returns so that the common steps below do not show the text and request the cutscene a
    // second time.
    if (currentLevel == 7) {
        showMission(row.mission);
        requestCutscene(row.cutscene);
        place(Car.get(), "0");
        return;
    }
    if (currentLevel == 9) kids();
    if (currentLevel == 10) {
        // On level 10 the player starts at child "0" and the car at child "1".
        place(Car.get(), "1");
        kids();
    }
    if (currentLevel == 13 || currentLevel == 14) night();
    // The flag only moves the request to one side of the text: row 6 requests its cutscene before
    // the text, row 8 after it. The two conditions exclude each other, so a cutscene is requested
    // at most once.
    if (row.hasCutscene && row.cutsceneFirst) requestCutscene(row.cutscene);
    showMission(row.mission);
    if (row.hasCutscene && !row.cutsceneFirst) requestCutscene(row.cutscene);
}

void GameManager::update() {
    // The win panel stops the clock by being visible, because LevelCompleteStuff() sets the time
    // scale to 1 and time would otherwise go on counting.
    if (!(GameWinPanel && GameWinPanel->activeInHierarchy()) && TimeCounter) Timer -= world().deltaTime();
    // Gameover means that a time-out may still fire. It is cleared after the first one, or
    // GameOver() would open the panel and ask for an ad on every frame; ExtraTimeYes() sets it
    // again.
    if (Timer <= 0 && Gameover) {
        // Written directly because this branch returns before the formatting below; it is the same
        // text that formatCountdown() gives for 0.
        if (timertxt && timertxt->text != "0:0") timertxt->text.assign("0:0");
        Timer = 0;
        GameOver();
        Gameover = false;
        return;
    }
    if (!timertxt) return;
    if (Timer < 10) timertxt->color = engine::Color::red();
    size_t n = formatCountdown(Timer, timerText_);
    // The text changes about once a second, so it is assigned only when it differs. Comparing the
    // lengths first keeps memcmp within both buffers.
    if (timertxt->text.size() != n || std::memcmp(timertxt->text.data(), timerText_, n) != 0)
        timertxt->text.assign(timerText_, n);
}

void GameManager::showAds() {
    if (Ads* ads = Ads::Calling.get())
        ads->ShowAds();
    else
        engine::Log::error("GameManager: no ads facade is registered");
}

void GameManager::SetPlayerPositionRotation(engine::SceneObject* t) {
    if (!t || !Player) return;
    // Position and rotation are set in one call; the scale is left alone.
    Player->transform().setPositionAndRotation(t->transform().position(), t->transform().rotation());
}

// Fails the level for a time-out, for the water and for a refused offer of extra time. It leaves
// Timer and Gameover alone; update() handles those itself when time runs out.
void GameManager::GameOver() {
    if (GameFailedPanel) GameFailedPanel->setActive(true);
    // Nearly stopped but not zero, as it is in Pause(): one second of game time takes about 1000
    // real seconds.
    world().setTimeScale(0.001f);
    showAds();
}

void GameManager::ExtraTimeFunction() {
    // The offer is made once. The flag is set when the panel opens, not when the offer is
    // accepted, so a refusal uses it up too and the next call fails the level directly.
    if (extralivecheck) {
        GameOver();
        return;
    }
    if (ExtraTimePanel) ExtraTimePanel->setActive(true);
    extralivecheck = true;
}

void GameManager::ExtraTimeYes() {
    if (ExtraTimePanel) ExtraTimePanel->setActive(false);
    // Added to what is left: after a time-out Timer is about 0, so the player gets about 30
    // seconds.
    Timer += 30;
    world().setTimeScale(1);
    // Arms the time-out in update() again; without this the extra time could run out with no
    // failure.
    Gameover = true;
    showAds();
}

void GameManager::ExtraTimeNo() {
    world().setTimeScale(1);
    if (ExtraTimePanel) ExtraTimePanel->setActive(false);
    // Must come after the time scale is set to 1, because GameOver() lowers it again to 0.001.
    GameOver();
}

void GameManager::LevelCompletefunction() {
    engine::StoredSettings& s = world().settings();
    // A store without Cash is first given 300, so the first win ends at 600; a stored 500 becomes
    // 800.
    if (!s.hasKey(keys::Cash)) s.setInt(keys::Cash, 300);
    addToStored(s, keys::Cash, 300);
    // The level played is the checked one: a stored "CurentLevel" outside 0 to 14 was played as
    // level 0, so it is that level that is won (and stored, so that Next goes on from it).
    if (s.getInt(keys::CurentLevel) != currentLevel) s.setInt(keys::CurentLevel, currentLevel);
    // Only winning the newest unlocked level opens another: level 5 with UnlockedLevel 5 raises it
    // to 6, while replaying level 2 leaves it at 5. The line above does not affect this test,
    // which uses currentLevel.
    if (currentLevel == s.getInt(keys::UnlockedLevel)) addToStored(s, keys::UnlockedLevel, 1);
    LevelCompleteStuff();
}

void GameManager::LevelCompleteStuff() {
    engine::StoredSettings& s = world().settings();
    // After the last level the store goes back to 0, while currentLevel stays 14 until the scene
    // is loaded again.
    if (currentLevel == 14) s.setInt(keys::CurentLevel, 0);
    if (GameWinPanel) GameWinPanel->setActive(true);
    world().setTimeScale(1);
}

void GameManager::Next() {
    engine::StoredSettings& s = world().settings();
    // Only the store changes, for example from 4 to 5; awake() picks the new value up after
    // Restart() has loaded the scene. The test keeps the stored level from passing 14.
    if (s.getInt(keys::CurentLevel) <= 13) s.setInt(keys::CurentLevel, s.getInt(keys::CurentLevel) + 1);
    Restart();
}

void GameManager::Restart() {
    // Restart may be chosen while the game is paused or failed, so the time scale is put back
    // before the scene loads.
    world().setTimeScale(1);
    world().loadScene(scenes::GamePlay);
    showAds();
}

void GameManager::Pause() {
    // A full stop, undone by Resume(), Restart() or Menu(), which all set the scale to 1.
    world().setTimeScale(0);
    if (PausePanel) PausePanel->setActive(true);
    showAds();
}

void GameManager::Resume() {
    world().setTimeScale(1);
    if (PausePanel) PausePanel->setActive(false);
}

void GameManager::time(float t) {
    world().setTimeScale(t);
}

void GameManager::Menu() {
    world().setTimeScale(1);
    // The loading panel is shown before the load is requested.
    if (loading) loading->setActive(true);
    world().loadScene(scenes::MainMenu);
    showAds();
}

void GameManager::SkipYes() {
    engine::StoredSettings& s = world().settings();
    // A skip skips the level played (see LevelCompletefunction), not a stored value outside 0 to 14.
    if (s.getInt(keys::CurentLevel) != currentLevel) s.setInt(keys::CurentLevel, currentLevel);
    // On level 14 there is no level to skip to, so nothing is advanced and the scene load below
    // plays it again.
    if (s.getInt(keys::CurentLevel) <= 13) {
        s.setInt(keys::CurentLevel, s.getInt(keys::CurentLevel) + 1);
        addToStored(s, keys::UnlockedLevel, 1);
    }
    world().setTimeScale(1);
    if (loading) loading->setActive(true);
    world().loadScene(world().activeSceneName());
    showAds();
}

void GameManager::FreeCash_Fun() {
    engine::StoredSettings& s = world().settings();
    addToStored(s, keys::Cash, 300);
    // Read back after the addition, so the label shows the new total: 200 becomes "500".
    if (Earnings) Earnings->setText(std::to_string(s.getInt(keys::Cash)));
}

void GameManager::OneTimeClip(const std::string& clip) {
    if (audio) audio->PlayOneShot(clip);
}

void GameManager::Loading(const std::string& levelName) {
    // Returns at once; the load itself happens later, inside the sequence.
    startSequence(loadingSequence(levelName));
}

// The name is taken by value on purpose: the coroutine keeps its own copy across the wait, whereas
// a reference could outlive the caller's string.
engine::TimedSequence GameManager::loadingSequence(std::string levelName) {
    world().setTimeScale(1);
    if (loading) loading->setActive(true);
    co_await engine::Wait{2.5f};
    // Set a second time because Pause() or GameOver() may have lowered the scale during the wait.
    world().setTimeScale(1);
    world().loadScene(levelName);
}

void GameManager::checkContract(engine::ContractCheck& c) const {
    c.requireSize(times, kLevelCount, "times");
    if (c.requireSet(levels, "levels")) {
        // A short list does not end the check, so the loops below are bounded by the real child
        // count: with 12 children the count is reported and levels 1 to 11 are still examined.
        c.require(levels->childCount() >= static_cast<size_t>(kLevelCount),
                  "levels has " + std::to_string(levels->childCount()) + " children, needs 15");
        for (int i = 1; i < kLevelCount && static_cast<size_t>(i) < levels->childCount(); ++i)
            c.requireChildAt(levels->child(static_cast<size_t>(i)), "0",
                             "the spawn point of level " + std::to_string(i));
        // Child 10 exists only when there are more than 10 children; levelSetUp() places the car
        // on its child "1".
        if (levels->childCount() > 10)
            c.requireChildAt(levels->child(10), "1", "the car placement of level 10");
        // The drive markers that the driving levels switch.
        for (auto [level, path] : {std::pair{6, "4"}, {7, "3"}, {9, "1"}, {9, "2"}, {10, "2/0"}, {10, "3"}})
            if (levels->childCount() > static_cast<size_t>(level))
                c.requireChildAt(levels->child(static_cast<size_t>(level)), path,
                                 "the drive marker of level " + std::to_string(level));
    }
    // These must be set. References not required in this function, such as loading, Earnings and
    // audio, are tested for null where they are used.
    for (auto [ref, name] : {std::pair{&Car, "Car"},
                             {&Player, "Player"},
                             {&ActionBtn, "ActionBtn"},
                             {&GameWinPanel, "GameWinPanel"},
                             {&GameFailedPanel, "GameFailedPanel"},
                             {&PausePanel, "PausePanel"},
                             {&ExtraTimePanel, "ExtraTimePanel"}})
        c.requireSet(*ref, name);
    // Checks the condition that requestCutscene() insists on.
    if (ActionBtn)
        c.require(ActionBtn->getComponent<TimelineController>() != nullptr,
                  "ActionBtn has no TimelineController");
    // levelSetUp() reaches the Kids object through this component on levels 9 and 10.
    if (Car) c.require(Car->getComponent<CarComponents>() != nullptr, "Car has no CarComponents");
    c.requireSet(timertxt, "timertxt");
    if (c.requireSet(MissionBrief, "MissionBrief"))
        c.require(MissionBrief->sceneObject().parent() != nullptr, "MissionBrief has no text box parent");
}

void GameManager::reflect() {
    // Each string is the name under which a member is published, and renaming the C++ member does
    // not change it. Two contract checks are registered, and both belong to this component.
    engine::Reflect<GameManager>("GameManager")
        .field("Car", &GameManager::Car)
        .field("Player", &GameManager::Player)
        .field("levels", &GameManager::levels)
        .field("playerCam", &GameManager::playerCam)
        .field("CarCam", &GameManager::CarCam)
        .field("RccCam", &GameManager::RccCam)
        .field("PlayerCam", &GameManager::PlayerCam)
        .field("UniformMaterials", &GameManager::UniformMaterials)
        .field("nightSky", &GameManager::nightSky)
        .field("DRLight", &GameManager::DRLight)
        .field("ActionBtn", &GameManager::ActionBtn)
        .field("CarControls", &GameManager::CarControls)
        .field("playerCnt", &GameManager::playerCnt)
        .field("GameWinPanel", &GameManager::GameWinPanel)
        .field("GameFailedPanel", &GameManager::GameFailedPanel)
        .field("PausePanel", &GameManager::PausePanel)
        .field("ExtraTimePanel", &GameManager::ExtraTimePanel)
        .field("loading", &GameManager::loading)
        .field("timertxt", &GameManager::timertxt)
        .field("Earnings", &GameManager::Earnings)
        .field("MissionBrief", &GameManager::MissionBrief)
        .field("times", &GameManager::times)
        .field("PlayerAnim", &GameManager::PlayerAnim)
        .field("Skins", &GameManager::Skins)
        .field("ActorRend", &GameManager::ActorRend)
        .field("PlayerRend", &GameManager::PlayerRend)
        .field("PlayerMats", &GameManager::PlayerMats)
        .field("audio", &GameManager::audio)
        .field("HUDCanvas", &GameManager::HUDCanvas)
        .field("hns", &GameManager::hns)
        .op("Timer_Stop", &GameManager::Timer_Stop)
        .op("Timer_Start", &GameManager::Timer_Start)
        .op("SetPlayerPositionRotation", &GameManager::SetPlayerPositionRotation)
        .op("GameOver", &GameManager::GameOver)
        .op("ExtraTimeFunction", &GameManager::ExtraTimeFunction)
        .op("ExtraTimeYes", &GameManager::ExtraTimeYes)
        .op("ExtraTimeNo", &GameManager::ExtraTimeNo)
        .op("LevelCompletefunction", &GameManager::LevelCompletefunction)
        .op("Next", &GameManager::Next)
        .op("Restart", &GameManager::Restart)
        .op("Pause", &GameManager::Pause)
        .op("Resume", &GameManager::Resume)
        .op("time", &GameManager::time)
        .op("Menu", &GameManager::Menu)
        .op("SkipYes", &GameManager::SkipYes)
        .op("FreeCash_Fun", &GameManager::FreeCash_Fun)
        .op("OneTimeClip", &GameManager::OneTimeClip)
        .op("Loading", &GameManager::Loading)
        .op("ActionBtn_Fun", &GameManager::ActionBtn_Fun)
        .op("Change_Uniform", &GameManager::Change_Uniform)
        .op("Change_CustomizeTarget", &GameManager::Change_CustomizeTarget)
        .op("Show_CarDrirection", &GameManager::Show_CarDrirection)
        .op("CarHnsSystem", &GameManager::CarHnsSystem)
        .op("PlayerHnsSystem", &GameManager::PlayerHnsSystem)
        .contract(&GameManager::checkContract)
        .contract(&GameManager::checkStepContract);
}

}  // namespace game
