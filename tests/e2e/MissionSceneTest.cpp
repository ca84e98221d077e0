// The real mission scene loaded in a test world: things the level scripts do not look at.
#include <gtest/gtest.h>

#include "app/Script.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct MissionScene : ::testing::Test {
    World world{[] {
        World::Options o;
        o.assetsRoot = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        return o;
    }()};
    void play(const char* steps) {
        std::string error;
        auto script = app::Script::parse(Json::parse(steps), "test", error);
        ASSERT_NE(script, nullptr) << error;
        auto r = script->run(world);
        ASSERT_TRUE(r.ok) << r.failures.front();
    }
};
}  // namespace

TEST_F(MissionScene, TypingADoorsNumberSwingsItOpen) {
    world.settings().setInt("CurentLevel", 1);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    SceneObject* door = world.findByPath("Fittings/Door0");
    ASSERT_NE(door, nullptr);
    Quat shut = door->transform().rotation();
    play(R"({"steps": [{"wait": 0.3}, {"walk": {"object": "Player", "to": "Fittings/Door0", "within": 1.0}},
                       {"wait": 0.5}]})");
    ASSERT_GT(door->childCount(), 0u) << "a number label sits on the door";
    auto* label = door->child(door->childCount() - 1)->getComponent<Text3D>();
    ASSERT_NE(label, nullptr);
    std::string number = label->text();
    play((R"({"steps": [{"type": ")" + number + R"("}, {"wait": 1.5}]})").c_str());
    EXPECT_GT(angleBetween(shut, door->transform().rotation()), 60.0f) << "the door swung open";
}

TEST_F(MissionScene, TheOrbitCameraFollowsThePlayer) {
    world.settings().setInt("CurentLevel", 3);
    ASSERT_TRUE(world.loadSceneNow("GamePlay"));
    play(R"({"steps": [{"until": {"active": "Player"}, "timeout": 8},
                       {"walk": {"object": "Player", "to": "Levels/3/1/0", "within": 0.4}}, {"wait": 1}]})");
    Vec3 rig = world.findByPath("PlayerCam")->transform().position();
    Vec3 player = world.findByPath("Player")->transform().position();
    EXPECT_LT(glm::length(Vec3(rig.x - player.x, 0, rig.z - player.z)), 0.5f);
}
