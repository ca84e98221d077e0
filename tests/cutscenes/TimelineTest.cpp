/*
 * Checks how cutscenes are chosen, played and skipped through TimelineManager and
 * TimelineController. A controller either asks the manager for a catalogue position or plays its
 * own override on a given player, and both routes tie a skip button to what was just started. The
 * fixture supplies one player, one skip button and one manager, and the manager is found through a
 * static instance that outlives a single test. Results are read back as the player's asset name
 * and playback time.
 */
#include <gtest/gtest.h>

#include "cutscenes/TimelineController.h"
#include "cutscenes/TimelineManager.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;
using namespace game;

namespace {

std::shared_ptr<CutsceneAsset> asset(const std::string& name, double duration) {
    auto a = std::make_shared<CutsceneAsset>();
    a->name = name;
    a->duration = duration;
    return a;
}

// Members initialise from top to bottom, so world and the owning objects have to stay above the
// references taken from them.
struct TimelineTest : ::testing::Test {
    World world;
    SceneObject& root = world.createObject("Cutscenes");
    CutscenePlayer& player = root.addComponent<CutscenePlayer>();
    SceneObject& skipObject = world.createObject("Skip");
    Button& skip = skipObject.addComponent<Button>();
    SceneObject& managerObject = world.createObject("Manager");
    TimelineManager* manager = nullptr;
    SceneObject& actionButton = world.createObject("ActionBtn");
    TimelineController& controller = actionButton.addComponent<TimelineController>();

    TimelineTest() {
        // Cleared before the component is added, because a live manager already registered would
        // keep this one from becoming the instance.
        TimelineManager::_Instance.reset();
        manager = &managerObject.addComponent<TimelineManager>();
        manager->playableDirector = Ref<CutscenePlayer>(&player);
        manager->SkipButton = Ref<Button>(&skip);
    }
    // The body runs before the members are destroyed, so the static lets go of the manager while
    // the world still exists.
    ~TimelineTest() override { TimelineManager::_Instance.reset(); }
    // Entry i is named c followed by i, so playing() tells which position was used. The 10 s
    // length is what the skip times are worked out from.
    void catalogue(int n) {
        manager->Custscens.clear();
        for (int i = 0; i < n; ++i)
            manager->Custscens.push_back({"c" + std::to_string(i), asset("c" + std::to_string(i), 10.0)});
    }
    std::string playing() const { return player.asset() ? player.asset()->name : "(none)"; }
};

}  // namespace

TEST_F(TimelineTest, TheFirstManagerRegistersAndASecondLiveOneDoesNot) {
    EXPECT_EQ(TimelineManager::Instance(), manager);
    auto& second = world.createObject("Second").addComponent<TimelineManager>();
    EXPECT_EQ(TimelineManager::Instance(), manager);
    managerObject.destroy();
    world.frame(0.016f);
    auto& third = world.createObject("Third").addComponent<TimelineManager>();
    EXPECT_EQ(TimelineManager::Instance(), &third) << "a destroyed manager no longer counts";
    (void)second;
}

TEST_F(TimelineTest, RequestsPlayTheirCatalogueEntryAndBeyondTheEndPlaysTheLast) {
    catalogue(20);
    // The enum value serves as the catalogue position, here 2.
    controller.Cutscene = Cutscene::Maid1stTalk;
    controller.Play();
    EXPECT_EQ(playing(), "c2");
    controller.Cutscene = Cutscene::DareveFirstTimeline;  // 24 with 20 entries
    controller.Play();
    EXPECT_EQ(playing(), "c19");
}

TEST_F(TimelineTest, AnEmptyCatalogueOrANegativePositionChangesNothing) {
    LogCapture log;
    catalogue(0);
    int handlersBefore = static_cast<int>(skip.onClick.listenerCount());
    controller.Cutscene = Cutscene::ChildWakeUp;
    controller.Play();
    EXPECT_EQ(playing(), "(none)");
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(log.texts(LogLevel::Error)[0],
              "TimelineManager: cutscene position 1 is out of range of Custscens (0 entries)");
    catalogue(3);
    // A valid play comes first, so that the refused -1 can be seen to leave c1 on the player.
    manager->PlayFromTimelines(1);
    manager->PlayFromTimelines(-1);
    EXPECT_EQ(playing(), "c1");
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 2u);
    // Only the accepted play adds a handler. Had the refused one cleared the button, the count
    // would have dropped back.
    EXPECT_EQ(static_cast<int>(skip.onClick.listenerCount()), handlersBefore + 1);
}

TEST_F(TimelineTest, TheSkipButtonSkipsOnlyTheLastPlayToOneSecondBeforeItsEnd) {
    catalogue(25);
    for (auto c : {Cutscene::ChildWakeUp, Cutscene::Lunch, Cutscene::FamilyTvOn}) {
        controller.Cutscene = c;
        controller.Play();
    }
    // Three plays leave one listener because a new play replaces the handler of the one before;
    // left in place, the old handlers would also run on a click.
    EXPECT_EQ(skip.onClick.listenerCount(), 1u);
    world.runFrames(3);
    skip.click();
    EXPECT_EQ(playing(), "c15");
    EXPECT_DOUBLE_EQ(player.time(), 9.0);
    // Already past the skip target of 10 - 1 = 9, so the click sets an absolute time instead of
    // moving forward.
    player.setTime(9.5);
    skip.click();
    EXPECT_DOUBLE_EQ(player.time(), 9.0) << "a press near the end moves playback back";
}

TEST_F(TimelineTest, TheOverridePlayRebindsItsOwnButtonAndSkipsToAFifthBeforeTheEnd) {
    auto& own = world.createObject("OwnSkip").addComponent<Button>();
    controller.OverideThisTimeline = {"override", asset("override", 10.0)};
    controller.SkipButton = Ref<Button>(&own);
    controller.PlayThisTimeline(player);
    EXPECT_EQ(playing(), "override");
    own.click();
    // The offset is 0.2 in single precision, about 0.20000000298 as a double, so 10 minus it is
    // not quite 9.8 and a plain 9.8 would fail this comparison.
    EXPECT_DOUBLE_EQ(player.time(), 9.799999997019768);
}

TEST_F(TimelineTest, AnOverridePlayWithoutSkipButtonLogsOncePerPlay) {
    LogCapture log;
    controller.OverideThisTimeline = {"override", asset("override", 4.0)};
    controller.PlayThisTimeline(player);
    // root carries the same player, so passing the object works like passing the component. The
    // absent button is logged again but does not stop playback.
    controller.PlayThisTimeline(&root);
    EXPECT_EQ(playing(), "override");
    EXPECT_EQ(log.texts(LogLevel::Error), (std::vector<std::string>{"NoSkipButtton", "NoSkipButtton"}));
}

TEST_F(TimelineTest, CutsceneModeSwitchesTheObjectsBothWays) {
    auto& playerObj = world.createObject("Player");
    auto& orbit = world.createObject("Orbit");
    auto& cam = world.createObject("CutsceneCam");
    auto& hud = world.createObject("HUD");
    auto& bars = world.createObject("Bars");
    manager->Player = playerObj.ref();
    manager->MainCamera = orbit.ref();
    manager->CutsceneCamera = cam.ref();
    manager->CutscenesHideObjects = {hud.ref()};
    manager->CutscenesShowObject = {bars.ref()};
    auto state = [&] {
        return std::vector<bool>{playerObj.activeSelf(), orbit.activeSelf(), cam.activeSelf(),
                                 hud.activeSelf(), bars.activeSelf()};
    };
    // Init() alone has to bring about normal mode, which includes switching off the cutscene
    // camera and the bars.
    manager->Init();
    const std::vector<bool> normal{true, true, false, true, false};
    EXPECT_EQ(state(), normal);
    manager->isTimeLine(true);
    EXPECT_EQ(state(), (std::vector<bool>{false, false, true, false, true}));
    manager->isTimeLine(false);
    EXPECT_EQ(state(), normal);
}

TEST_F(TimelineTest, TheBindableAssetSweepSwitchesEveryCutsceneObjectOff) {
    auto& all = world.createObject("AllCutscenes");
    for (const char* n : {"Wake", "Bus", "Park"}) world.createObject(n).setParent(&all);
    manager->AllCutscenesAssets = all.ref();
    ASSERT_TRUE(callOperation(*manager, "SetAllTimeLineAssets")) << "reachable from a scene binding";
    // Reads the children's own flags, so switching off just the parent would not pass.
    for (size_t i = 0; i < all.childCount(); ++i)
        EXPECT_FALSE(all.child(i)->activeSelf()) << all.child(i)->name();
}
