#include <gtest/gtest.h>

#include "app/Script.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

using namespace engine;
using app::Script;

namespace {
std::unique_ptr<Script> parse(const char* text, std::string& error) {
    return Script::parse(nlohmann::json::parse(text), "script.json", error);
}
}  // namespace

TEST(Script, BadScriptsAreRefusedWithTheStepNamed) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"step": []})", "script.json: a script is an object with an array \"steps\""},
        {R"({"steps": [{"jump": 1}]})", "script.json: steps[0]: unknown step \"jump\""},
        {R"({"steps": [{"wait": 1}, {"wait": "long"}]})", "script.json: steps[1]: wrong value type"},
        {R"({"steps": [{"expect": {"colour": "red"}}]})",
         "script.json: steps[0]: unknown condition \"colour\""},
        {R"({"steps": [{"drag": {"from": [0, 0]}}]})",
         "script.json: steps[0]: \"drag\" needs \"from\" and \"to\" as [x, y]"},
        {R"({"steps": [{"minimise": 1}]})", "script.json: steps[0]: wrong value type"},
        {R"({"steps": [{"expect": {"adOpen": "yes"}}]})",
         "script.json: steps[0]: \"adOpen\" takes true or false"},
    };
    for (auto [text, expected] : cases) {
        std::string error;
        EXPECT_EQ(parse(text, error), nullptr);
        EXPECT_EQ(error, expected);
    }
}

TEST(Script, PressesWaitsAndChecks) {
    World world;
    world.assets().addScene("S", R"({"objects": [
        {"name": "Panel", "active": false},
        {"name": "UI", "children": [{"name": "Open", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Panel", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]},
            {"name": "Label", "components": [{"type": "Text", "fields": {"text": "hello"}}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    auto script = parse(R"({"steps": [
        {"expect": {"inactive": "Panel"}},
        {"press": "UI/Open"},
        {"wait": 0.5},
        {"expect": {"all": [{"active": "Panel"}, {"text": ["UI/Label", "hello"]}, {"scene": "S"}]}},
        {"expect": {"text": ["UI/Label", "bye"]}},
        {"press": "UI/Missing"},
        {"until": {"setting": ["Cash", 5]}, "timeout": 0.1}
    ]})", error);
    ASSERT_NE(script, nullptr) << error;
    auto r = script->run(world);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.steps, 7);
    EXPECT_EQ(r.failures, (std::vector<std::string>{"script.json: steps[4]: UI/Label shows \"hello\"",
                                                    "script.json: steps[5]: no button at UI/Missing",
                                                    "script.json: steps[6]: timed out: Cash is 0"}));
    EXPECT_NEAR(world.unscaledTime(), 0.5 + 2.0 / 60 + 0.1, 0.02);
}

TEST(Script, WalksAWalkingBodyToATarget) {
    World world;
    world.module<PhysicsWorld>();
    world.assets().addScene("S", R"({"objects": [
        {"name": "Player", "position": [0, 1, 0], "components": [{"type": "RigidBody"}, {"type": "CapsuleCollider"},
                                                                  {"type": "WalkingBody"}]},
        {"name": "Goal", "position": [4, 1, 3]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    auto script = parse(R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "within": 0.3, "timeout": 10}}]})", error);
    ASSERT_NE(script, nullptr) << error;
    auto r = script->run(world);
    EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
    Vec3 p = world.findByPath("Player")->transform().position();
    EXPECT_NEAR(p.x, 4, 0.4);
    EXPECT_NEAR(p.z, 3, 0.4);
}

// A player cannot press what a panel covers, and a minimised app runs no game time.
TEST(Script, APressUnderAFullScreenPanelIsRefusedAndAMinimisedAppStandsStill) {
    World world;
    world.assets().addScene("S",
                            R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Open", "components": [{"type": "RectLayout", "fields": {"size": [200, 100]}}, {"type": "Image"},
            {"type": "Button", "fields": {"onClick": [{"target": "UI/Panel", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]},
        {"name": "Panel", "active": false, "components": [
            {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}, {"type": "Image"}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    auto script = parse(R"({"steps": [
        {"press": "UI/Open"},
        {"press": "UI/Open"},
        {"minimise": true},
        {"wait": 2},
        {"expect": {"adOpen": false}},
        {"minimise": false}
    ]})",
                        error);
    ASSERT_NE(script, nullptr) << error;
    auto r = script->run(world);
    EXPECT_EQ(r.failures,
              (std::vector<std::string>{
                  "script.json: steps[1]: the button UI/Open cannot be pressed: it is covered by UI/Panel"}));
    EXPECT_EQ(world.frameCount(), 3u) << "two presses and the restore ran frames; the minimised app none";
}
