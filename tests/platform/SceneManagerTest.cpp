/*
 * Drives a World through immediate, end-of-frame and background scene loads and checks which
 * objects remain, what progress reads and in which frame the new scene takes over. The scenes are
 * JSON text that addTestScenes registers. A Loader component works from inside the frame loop: its
 * update asks for a load mid-frame, and its sequences sample an AsyncOperation as frames pass.
 * Tests that start such a sequence put the Loader on an object marked to survive loads, since it
 * must still be running after the switch. Each JournalScope is built before its World and so
 * outlives it.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;

namespace {

class Loader : public Component {
public:
    std::string next;
    std::vector<float> seen;
    bool resumedAfterLoad = false;
    void update() override {
        if (!next.empty()) {
            world().loadScene(next);
            // Cleared so that one assignment makes one request; a Loader that outlives the load
            // would otherwise ask again in every update.
            next.clear();
            EXPECT_NE(world().find("A"), nullptr) << "the scene stays until the end of the frame";
        }
    }
    // Takes the pointer by value so that the coroutine's own frame keeps the operation alive
    // across each co_await. It adds one sample per resume while the load is pending and one after
    // the loop, so the last entry is the progress at completion.
    TimedSequence watch(std::shared_ptr<AsyncOperation> op) {
        while (!op->isDone()) {
            seen.push_back(op->progress());
            co_await NextFrame{};
        }
        seen.push_back(op->progress());
    }
    // Waits on the operation itself instead of polling it; the flag can only turn true once that
    // wait has ended.
    TimedSequence awaitLoad(std::shared_ptr<AsyncOperation> op) {
        co_await WaitFor{op};
        resumedAfterLoad = true;
    }
};

// Each scene holds one object with a name of its own, so looking up A or B tells which scene is in
// the world. Broken is valid JSON but names a component type that cannot be created.
void addTestScenes(World& world) {
    world.assets().addScene("One", R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
    world.assets().addScene("Two", R"({"objects": [{"name": "B", "components": [{"type": "Recorder"}]}]})");
    world.assets().addScene("Broken",
                            R"({"objects": [{"name": "C", "components": [{"type": "NoSuchType"}]}]})");
}

struct SceneManagerTest : ::testing::Test {
    JournalScope j;
    World world;
    SceneManagerTest() { addTestScenes(world); }
};

World::Options loadsIn(World::BackgroundLoads where, bool deterministic) {
    World::Options o;
    o.backgroundLoads = where;
    o.deterministic = deterministic;
    return o;
}

// Background loads on a loader thread or in steps on the main thread.
struct BackgroundLoadTest : ::testing::TestWithParam<World::BackgroundLoads> {
    // The fixture holds no World: each test builds one from GetParam(), after j, and it is
    // destroyed before j.
    JournalScope j;
};

}  // namespace

TEST_F(SceneManagerTest, SurvivorsStayAcrossTwoLoadsAndUpdateFirst) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& keeper = world.createObject("Keeper");
    auto& kr = keeper.addComponent<Recorder>();
    keeper.dontDestroyOnLoad();
    // Gives Keeper its start and first update before the loads, so that neither shows up in the
    // journal checked at the end.
    world.frame(0.016f);
    ASSERT_TRUE(world.loadSceneNow("Two"));
    ASSERT_TRUE(world.loadSceneNow("One"));
    EXPECT_NE(world.find("Keeper"), nullptr);
    EXPECT_EQ(world.find("B"), nullptr);
    EXPECT_NE(world.find("A"), nullptr);
    EXPECT_TRUE(keeper.survivesLoads());
    j.journal.clear();
    world.frame(0.016f);
    // One update in the frame before the loads and one in the frame after them; the immediate
    // loads themselves run none.
    EXPECT_EQ(kr.updates, 2);
    // The journal was cleared after the loads, so only the first frame of the newly made A is left
    // in it. Updates leave no line.
    EXPECT_EQ(j.lines(), std::vector<std::string>{"A.start"});
}

TEST_F(SceneManagerTest, ALoadRequestedMidFrameTakesEffectAtTheEndOfIt) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& l = world.createObject("L").addComponent<Loader>();
    l.next = "Two";
    j.journal.clear();
    world.frame(0.016f);
    EXPECT_EQ(world.activeSceneName(), "Two");
    EXPECT_EQ(world.find("A"), nullptr);
    EXPECT_NE(world.find("B"), nullptr);
    // A starts in this frame because the immediate load ran no frame. The request comes during
    // update, and at the end of the frame the old scene is taken down before the new one wakes.
    // B.start is absent: it has to wait for the next frame.
    EXPECT_EQ(j.lines(),
              (std::vector<std::string>{"A.start", "A.disable", "A.destroy", "B.awake", "B.enable"}));
}

TEST_F(SceneManagerTest, LoadByBuildPosition) {
    world.assets().buildList().add("Zero", "zero.json");
    // The list has one entry, at position 0, so 7 is out of range and the request is refused at
    // once. Nothing was loaded before, hence the -1.
    EXPECT_FALSE(world.loadScene(7));
    EXPECT_EQ(world.activeSceneBuildIndex(), -1);
}

TEST_F(SceneManagerTest, BackgroundLoadReportsProgressThenActivates) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& keeper = world.createObject("Keeper");
    keeper.dontDestroyOnLoad();
    auto& l = keeper.addComponent<Loader>();
    auto op = world.loadSceneAsync("Two");
    // startSequence runs watch up to its first wait, which puts a 0.0 in seen before any frame has
    // run.
    l.startSequence(l.watch(op));
    l.startSequence(l.awaitLoad(op));
    EXPECT_FALSE(op->isDone());
    world.frame(0.016f);
    // The sequence resumes before the load moves on within a frame, so its samples lag: the
    // operation reads 0.9 after this frame, but seen gets its first 0.9 in the second one. For the
    // same reason it takes a fourth frame to record 1.0.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_EQ(world.activeSceneName(), "One") << "activation comes some frames later";
    world.frame(0.016f);
    EXPECT_FALSE(op->isDone()) << "a frame that reads 0.9 is drawn before the scene changes";
    world.frame(0.016f);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(world.activeSceneName(), "Two");
    world.frame(0.016f);
    // Read when the sequence starts, in the frame of the request, the two frames after it, then done.
    EXPECT_EQ(l.seen, (std::vector<float>{0.0f, 0.0f, 0.9f, 0.9f, 1.0f}));
    EXPECT_TRUE(l.resumedAfterLoad);
}

TEST_F(SceneManagerTest, BackgroundLoadOfAnUnknownSceneIsDoneAndFailed) {
    auto op = world.loadSceneAsync("Nowhere");
    // No frame is needed: the caller still gets an operation to query, already finished.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
}

// A deterministic world gives the same frames whichever way it loads: the browser's runner
// counts the same frames as the native one.
TEST_P(BackgroundLoadTest, DeterministicLoadsActivateAtTheSameFrameEitherWay) {
    World world(loadsIn(GetParam(), true));
    addTestScenes(world);
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& keeper = world.createObject("Keeper");
    keeper.dontDestroyOnLoad();
    auto& l = keeper.addComponent<Loader>();
    auto op = world.loadSceneAsync("Two");
    l.startSequence(l.watch(op));
    // Three frames bring the load to activation and the fourth lets the sequence read 1.0.
    world.runFrames(4);
    EXPECT_EQ(l.seen, (std::vector<float>{0.0f, 0.0f, 0.9f, 0.9f, 1.0f}));
    EXPECT_EQ(world.activeSceneName(), "Two");
}

TEST_P(BackgroundLoadTest, ABrokenSceneFailsTheLoadAndTheCurrentSceneStays) {
    World world(loadsIn(GetParam(), true));
    addTestScenes(world);
    ASSERT_TRUE(world.loadSceneNow("One"));
    LogCapture log;
    auto op = world.loadSceneAsync("Broken");
    world.runFrames(4);
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    // The failure is found before the current scene is taken down, so both its name and its object
    // are still there.
    EXPECT_EQ(world.activeSceneName(), "One");
    EXPECT_NE(world.find("A"), nullptr);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Scene \"Broken\" was not loaded; the current scene stays"));
}

INSTANTIATE_TEST_SUITE_P(Where, BackgroundLoadTest,
                         ::testing::Values(World::BackgroundLoads::Thread, World::BackgroundLoads::Frames),
                         [](const auto& info) {
                             // Names the two runs in place of the indices 0 and 1. gtest requires
                             // these names to be unique and made of letters, digits and
                             // underscores.
                             return info.param == World::BackgroundLoads::Thread ? "Thread" : "Frames";
                         });

// On the main thread of a real-time host the load takes a step per frame: the text, then the
// parse; progress climbs to 0.9, a frame showing 0.9 is drawn, then the new scene takes over.
TEST(FrameSpreadLoad, StepsOverFramesWithProgressThenActivates) {
    JournalScope j;
    World world(loadsIn(World::BackgroundLoads::Frames, false));
    addTestScenes(world);
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& keeper = world.createObject("Keeper");
    keeper.dontDestroyOnLoad();
    auto& l = keeper.addComponent<Loader>();
    auto op = world.loadSceneAsync("Two");
    l.startSequence(l.watch(op));
    world.frame(0.016f);
    EXPECT_FLOAT_EQ(op->progress(), 0.45f) << "the text is read";
    EXPECT_EQ(world.activeSceneName(), "One");
    world.frame(0.016f);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f) << "parsed: loading proper is done";
    world.frame(0.016f);
    EXPECT_FALSE(op->isDone()) << "a frame that reads 0.9 is drawn before the scene changes";
    EXPECT_NE(world.find("A"), nullptr);
    world.frame(0.016f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed());
    EXPECT_EQ(world.activeSceneName(), "Two");
    world.frame(0.016f);
    // The first sample comes from startSequence and the other five from one frame each. The load
    // activates at the end of the fourth frame, one later than in a deterministic world, because
    // reading and parsing take a frame each.
    EXPECT_EQ(l.seen, (std::vector<float>{0.0f, 0.0f, 0.45f, 0.9f, 0.9f, 1.0f}));
}

TEST(FrameSpreadLoad, ALaterRequestReplacesALoadHalfWayAndAMissingFileFails) {
    JournalScope j;
    World world(loadsIn(World::BackgroundLoads::Frames, false));
    addTestScenes(world);
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto first = world.loadSceneAsync("Two");
    // One frame gets the first load as far as its text, so the next request meets it half way.
    world.frame(0.016f);
    auto second = world.loadSceneAsync("One");
    EXPECT_TRUE(first->isDone() && first->failed()) << "the replaced load ends, failed";
    for (int i = 0; i < 4; ++i) world.frame(0.016f);
    EXPECT_TRUE(second->isDone());
    EXPECT_FALSE(second->failed());
    // The name is One before and after, so it is the two flags above that show the second load
    // went through.
    EXPECT_EQ(world.activeSceneName(), "One");

    // The name is in the build list but its file does not exist, so the failure comes from reading
    // it.
    world.assets().buildList().add("Gone", "no-such-file.json");
    LogCapture log;
    auto gone = world.loadSceneAsync("Gone");
    for (int i = 0; i < 4; ++i) world.frame(0.016f);
    EXPECT_TRUE(gone->isDone() && gone->failed());
    EXPECT_EQ(world.activeSceneName(), "One");
    EXPECT_TRUE(log.contains(LogLevel::Error, "Scene \"Gone\" was not loaded; the current scene stays"));
}
