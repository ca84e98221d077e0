// The background scene loader parses on its own thread while the game thread goes on with its
// frames (the desktop's way: frames never wait for it). The thread sanitizer pass runs these.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A scenes folder whose "Big" scene is large enough for its parse to span many frames: objects
// with renderers naming materials that are read from files on first use, and prefab instances.
struct ScenesOnDisk {
    TempDir dir;
    static constexpr int kObjects = 400;
    ScenesOnDisk() {
        writeFile(dir.path / "build.json",
                  R"({"scenes": [{"name": "Small", "file": "Small.json"}, {"name": "Big", "file": "Big.json"},
                                 {"name": "Other", "file": "Other.json"}]})");
        writeFile(dir.path / "Small.json", R"({"objects": [{"name": "Start"}]})");
        writeFile(dir.path / "Other.json", R"({"objects": [{"name": "Elsewhere"}]})");
        writeFile(dir.path / "prefabs/Lamp.json",
                  R"({"name": "Lamp", "components": [{"type": "Light"}], "children": [{"name": "Shade"}]})");
        for (int i = 0; i < 20; ++i)
            writeFile(dir.path / ("assets/material/M" + std::to_string(i) + ".json"),
                      R"({"color": "#808080"})");
        Json objects = Json::array();
        for (int i = 0; i < kObjects; ++i) {
            Json o = {{"name", "O" + std::to_string(i)},
                      {"position", {i, 0, 0}},
                      {"components",
                       {{{"type", "MeshRenderer"},
                         {"fields", {{"shape", "box"}, {"materials", {"M" + std::to_string(i % 10)}}}}},
                        {{"type", "BoxCollider"}}}},
                      {"children", {{{"name", "Lamp"}, {"prefab", "Lamp"}}}}};
            objects.push_back(o);
        }
        writeFile(dir.path / "Big.json", Json{{"objects", objects}}.dump());
    }
};

std::unique_ptr<World> desktopLikeWorld(const ScenesOnDisk& scenes) {
    World::Options o;
    o.assetsRoot = scenes.dir.path;
    o.deterministic = false;
    return std::make_unique<World>(std::move(o));
}

// Frames until the operation is done, doing what a game thread does meanwhile: objects come and
// go, assets are looked up (the loader reads others from the same store), lines are logged.
int framesUntilDone(World& world, const AsyncOperation& op) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    int frames = 0;
    while (!op.isDone() && std::chrono::steady_clock::now() < deadline) {
        SceneObject& o = world.createObject("Busy");
        o.addComponent<MeshRenderer>().setSharedMaterial(
            world.assets().get<Material>("M" + std::to_string(10 + frames % 10)));
        o.destroy();
        Log::info("frame " + std::to_string(frames));
        world.frame(1.0f / 60.0f);
        ++frames;
    }
    return frames;
}

}  // namespace

TEST(SceneLoaderThread, FramesRunWhileTheNextSceneIsParsedThenItTakesOver) {
    ScenesOnDisk scenes;
    auto world = desktopLikeWorld(scenes);
    LogCapture log;
    ASSERT_TRUE(world->loadSceneNow("Small"));
    auto op = world->loadSceneAsync("Big");
    int frames = framesUntilDone(*world, *op);
    ASSERT_TRUE(op->isDone());
    EXPECT_FALSE(op->failed()) << testing::PrintToString(log.texts(LogLevel::Error));
    EXPECT_GE(frames, 3) << "ready, drawn at 0.9, then activated";
    EXPECT_EQ(world->activeSceneName(), "Big");
    EXPECT_EQ(world->find("Start"), nullptr);
    SceneObject* last = world->find("O" + std::to_string(ScenesOnDisk::kObjects - 1));
    ASSERT_NE(last, nullptr);
    ASSERT_NE(last->getComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(last->getComponent<MeshRenderer>()->sharedMaterial()->name, "M9");
    EXPECT_NE(world->findByPath("O7/Lamp/Shade"), nullptr);
    EXPECT_TRUE(log.texts(LogLevel::Error).empty());
}

TEST(SceneLoaderThread, ALoadReplacedOrAbandonedMidParseEndsCleanly) {
    ScenesOnDisk scenes;
    {
        // A second request while the first is still parsing: the first fails, the second wins.
        auto world = desktopLikeWorld(scenes);
        ASSERT_TRUE(world->loadSceneNow("Small"));
        auto first = world->loadSceneAsync("Big");
        auto second = world->loadSceneAsync("Other");
        EXPECT_TRUE(first->isDone());
        EXPECT_TRUE(first->failed());
        framesUntilDone(*world, *second);
        EXPECT_FALSE(second->failed());
        EXPECT_EQ(world->activeSceneName(), "Other");
    }
    {
        // The same scene asked for twice completes both requests with one parse.
        auto world = desktopLikeWorld(scenes);
        ASSERT_TRUE(world->loadSceneNow("Small"));
        auto a = world->loadSceneAsync("Big");
        world->frame(1.0f / 60.0f);
        auto b = world->loadSceneAsync("Big");
        framesUntilDone(*world, *b);
        EXPECT_TRUE(a->isDone());
        EXPECT_FALSE(a->failed());
        EXPECT_EQ(world->activeSceneName(), "Big");
    }
    {
        // The world goes while its loader is still parsing.
        auto world = desktopLikeWorld(scenes);
        ASSERT_TRUE(world->loadSceneNow("Small"));
        auto op = world->loadSceneAsync("Big");
        world->frame(1.0f / 60.0f);
        world.reset();  // joins the loader: the sanitizers see any leak or race
        EXPECT_FALSE(op->isDone() && !op->failed()) << "a load that never took over is not reported as done";
    }
}

// A recorder notes the frame where the desktop's load was taken; a replay takes it at that frame.
TEST(SceneLoaderThread, TheLoadReadyHookDecidesTheFrameTheLoadIsTaken) {
    ScenesOnDisk scenes;
    {
        // Held while the hook says no, even long after the loader is done.
        auto world = desktopLikeWorld(scenes);
        ASSERT_TRUE(world->loadSceneNow("Small"));
        int asked = 0;
        bool sawDone = false, allow = false;
        world->setLoadReadyHook([&](bool done) {
            ++asked;
            sawDone = sawDone || done;
            return allow;
        });
        auto op = world->loadSceneAsync("Big");
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!sawDone && std::chrono::steady_clock::now() < deadline) world->frame(1.0f / 60.0f);
        ASSERT_TRUE(sawDone);
        for (int i = 0; i < 5; ++i) world->frame(1.0f / 60.0f);
        EXPECT_EQ(op->progress(), 0.0f);
        EXPECT_EQ(world->activeSceneName(), "Small");
        allow = true;
        int before = asked;
        world->frame(1.0f / 60.0f);
        EXPECT_EQ(op->progress(), 0.9f);
        world->frame(1.0f / 60.0f);
        world->frame(1.0f / 60.0f);
        EXPECT_EQ(world->activeSceneName(), "Big");
        EXPECT_EQ(asked, before + 1) << "asked no more once the load was taken";
    }
    {
        // Taken at the first frame end when the hook says yes at once: the frame waits for the thread.
        auto world = desktopLikeWorld(scenes);
        ASSERT_TRUE(world->loadSceneNow("Small"));
        world->setLoadReadyHook([](bool) { return true; });
        auto op = world->loadSceneAsync("Big");
        world->frame(1.0f / 60.0f);
        EXPECT_EQ(op->progress(), 0.9f);
    }
    {
        // A deterministic world never asks.
        World::Options o;
        o.assetsRoot = scenes.dir.path;
        World world(std::move(o));
        ASSERT_TRUE(world.loadSceneNow("Small"));
        bool asked = false;
        world.setLoadReadyHook([&](bool) { return asked = true; });
        auto op = world.loadSceneAsync("Big");
        for (int i = 0; i < 3; ++i) world.frame(1.0f / 60.0f);
        EXPECT_TRUE(op->isDone());
        EXPECT_FALSE(asked);
    }
}
