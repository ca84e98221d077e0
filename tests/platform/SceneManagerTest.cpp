#include <gtest/gtest.h>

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
            next.clear();
            EXPECT_NE(world().find("A"), nullptr) << "the scene stays until the end of the frame";
        }
    }
    TimedSequence watch(std::shared_ptr<AsyncOperation> op) {
        while (!op->isDone()) {
            seen.push_back(op->progress());
            co_await NextFrame{};
        }
        seen.push_back(op->progress());
    }
    TimedSequence awaitLoad(std::shared_ptr<AsyncOperation> op) {
        co_await WaitFor{op};
        resumedAfterLoad = true;
    }
};

struct SceneManagerTest : ::testing::Test {
    JournalScope j;
    World world;
    SceneManagerTest() {
        world.assets().addScene("One", R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})");
        world.assets().addScene("Two", R"({"objects": [{"name": "B", "components": [{"type": "Recorder"}]}]})");
    }
};

}  // namespace

TEST_F(SceneManagerTest, SurvivorsStayAcrossTwoLoadsAndUpdateFirst) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& keeper = world.createObject("Keeper");
    auto& kr = keeper.addComponent<Recorder>();
    keeper.dontDestroyOnLoad();
    world.frame(0.016f);
    ASSERT_TRUE(world.loadSceneNow("Two"));
    ASSERT_TRUE(world.loadSceneNow("One"));
    EXPECT_NE(world.find("Keeper"), nullptr);
    EXPECT_EQ(world.find("B"), nullptr);
    EXPECT_NE(world.find("A"), nullptr);
    EXPECT_TRUE(keeper.survivesLoads());
    j.journal.clear();
    world.frame(0.016f);
    EXPECT_EQ(kr.updates, 2);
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
    EXPECT_EQ(j.lines(), (std::vector<std::string>{"A.start", "A.disable", "A.destroy", "B.awake", "B.enable"}));
}

TEST_F(SceneManagerTest, LoadByBuildPosition) {
    world.assets().buildList().add("Zero", "zero.json");
    EXPECT_FALSE(world.loadScene(7));
    EXPECT_EQ(world.activeSceneBuildIndex(), -1);
}

TEST_F(SceneManagerTest, BackgroundLoadReportsProgressThenActivates) {
    ASSERT_TRUE(world.loadSceneNow("One"));
    auto& keeper = world.createObject("Keeper");
    keeper.dontDestroyOnLoad();
    auto& l = keeper.addComponent<Loader>();
    auto op = world.loadSceneAsync("Two");
    l.startSequence(l.watch(op));
    l.startSequence(l.awaitLoad(op));
    EXPECT_FALSE(op->isDone());
    world.frame(0.016f);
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
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
}
