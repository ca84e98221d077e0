/*
 * Checks the animator's state machine and the parsing of its controller assets. The fixture shares
 * one small controller between the tests: they set parameters, run frames, and read back the
 * current state and its normalised time, which is time in the state divided by the state's length.
 * Frames last 1/60 s, so frame counts convert directly to seconds. The controller tests feed in
 * broken JSON and expect an error naming the exact entry, first from the parser alone and then
 * through a scene load.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Animator.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;
using Json = nlohmann::json;

namespace {
// The player's controller in miniature: "Drive Car" takes its length from "CarStatus".
const char* kController = R"({
  "parameters": [
    {"name": "CarStatus", "type": "float"},
    {"name": "DriveCar", "type": "bool"},
    {"name": "Carrying", "type": "bool"},
    {"name": "waterTred", "type": "trigger"},
    {"name": "Lives", "type": "int", "default": 3}
  ],
  "states": [
    {"name": "Idle", "length": 1.0},
    {"name": "Carry", "length": 0.5},
    {"name": "Water", "length": 2.0},
    {"name": "Drive Car", "length": 1.0, "lengthBy": {"parameter": "CarStatus", "lengths": {"1": 2.0, "5": 0.5}}}
  ],
  "transitions": [
    {"from": "Idle", "to": "Carry", "conditions": [{"parameter": "Carrying", "mode": "true"}]},
    {"from": "Carry", "to": "Idle", "conditions": [{"parameter": "Carrying", "mode": "false"}]},
    {"from": "Any", "to": "Water", "conditions": [{"parameter": "waterTred"}]},
    {"from": "Drive Car", "to": "Idle", "conditions": [{"parameter": "DriveCar", "mode": "false"}]}
  ]
})";

// The world is declared before the animator pointer and owns the object behind it, so anim stays
// valid for the whole test. The controller is registered as an asset and also set directly, so no
// scene is needed.
struct Anim : ::testing::Test {
    World world;
    Animator* anim = nullptr;
    Anim() {
        std::string err;
        auto c = AnimatorController::parse(Json::parse(kController), err);
        EXPECT_TRUE(c) << err;
        world.assets().addAsset("controller", "Player", c);
        anim = &world.createObject("Player").addComponent<Animator>();
        anim->setController(c);
    }
};
}  // namespace

TEST_F(Anim, StartsInTheFirstStateWithDefaultsAndAdvancesWithScaledTime) {
    EXPECT_EQ(anim->currentStateName(), "Idle");
    EXPECT_EQ(anim->getInteger("Lives"), 3);
    // 30 frames are 0.5 s, half of Idle's 1 s length. After the pause, 60 more add a full length
    // and give 1.5.
    world.runFrames(30);
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
    world.setTimeScale(0);
    world.runFrames(30);
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f) << "paused";
    world.setTimeScale(1);
    world.runFrames(60);
    EXPECT_NEAR(anim->normalizedTime(), 1.5f, 1e-4f) << "keeps growing past 1";
}

TEST_F(Anim, RestartedStateBeginsAgainAndLengthFollowsTheFloatParameter) {
    // Drive Car has a transition to Idle that fires while DriveCar is false, so without this the
    // state would be left on the first frame.
    anim->setBool("DriveCar", true);
    anim->play("Drive Car");
    anim->setFloat("CarStatus", 1);  // a 2 s clip
    // CarStatus 1 selects a length of 2 s, so 60 frames, or 1 s, are half of it. Further down,
    // CarStatus 5 selects 0.5 s and 15 frames, or 0.25 s, are again half.
    world.runFrames(60);
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
    anim->setFloat("CarStatus", 5);  // a 0.5 s clip
    anim->restartState();
    EXPECT_EQ(anim->normalizedTime(), 0.0f);
    world.runFrames(15);
    EXPECT_NEAR(anim->normalizedTime(), 0.5f, 1e-4f);
    EXPECT_TRUE(anim->isInState("Drive Car"));
    anim->setFloat("CarStatus", 3);  // not listed: the state's own length
    EXPECT_FLOAT_EQ(anim->currentStateLength(), 1.0f);
}

TEST_F(Anim, TransitionsFollowParametersAndATriggerIsUsedUpByItsTransition) {
    anim->setBool("Carrying", true);
    world.runFrames(1);
    EXPECT_EQ(anim->currentStateName(), "Carry");
    // The frame that takes the transition does not also advance the new state, so its time is
    // still about 0.
    EXPECT_LT(anim->normalizedTime(), 1e-6f);
    // The transition starts from "Any", so it applies in Carry although Carry lists no way to
    // Water.
    anim->setTrigger("waterTred");
    world.runFrames(1);
    EXPECT_EQ(anim->currentStateName(), "Water");
    // A trigger can be read like a bool: true while it waits and false once a transition has used
    // it.
    EXPECT_FALSE(anim->getBool("waterTred")) << "consumed";
    world.runFrames(10);
    EXPECT_EQ(anim->currentStateName(), "Water") << "no second transition from the spent trigger";
    anim->play("Drive Car");
    anim->setBool("DriveCar", false);
    // Carrying is still true, so Idle would lead on to Carry. Finding Idle after one frame shows
    // that a frame takes one transition at most.
    world.runFrames(1);
    EXPECT_EQ(anim->currentStateName(), "Idle");
}

TEST_F(Anim, UnknownNamesWarnOncePerAnimatorAndName) {
    LogCapture cap;
    // Three calls share the name "Nope" and two share "Nowhere", yet each name is reported once. A
    // failed play leaves the current state alone.
    anim->setBool("Nope", true);
    anim->setFloat("Nope", 1);
    EXPECT_FALSE(anim->getBool("Nope"));
    anim->play("Nowhere");
    anim->play("Nowhere");
    EXPECT_EQ(cap.texts(LogLevel::Warning),
              (std::vector<std::string>{"Animator on object \"Player\": parameter \"Nope\" does not exist",
                                        "Animator on object \"Player\": state \"Nowhere\" does not exist"}));
    EXPECT_EQ(anim->currentStateName(), "Idle");
    // This animator has no controller, so it has no parameters at all. Its warning is the third,
    // after the two above.
    auto& other = world.createObject("Other").addComponent<Animator>();
    other.setBool("Nope", true);
    EXPECT_EQ(cap.texts(LogLevel::Warning).size(), 3u) << "each animator warns for itself";
}

TEST(AnimatorController, BadAssetsNameTheEntryAndField) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each text is valid JSON, so the refusal comes from the controller's own checks. Errors give
    // the path with indexes from 0, and the comparison below is exact, wording included.
    const Case cases[] = {
        {R"({"states":[{"name":"A"}],"transitions":[{"from":"A","to":"B"}]})",
         "transitions[0].to: no state \"B\""},
        {R"({"states":[{"name":"A"}],"transitions":[{"from":"Z","to":"A"}]})",
         "transitions[0].from: no state \"Z\""},
        {R"({"states":[{"name":"A"}],"transitions":[{"from":"A","to":"A","conditions":[{"parameter":"x"}]}]})",
         "transitions[0].conditions[0].parameter: no parameter \"x\""},
        {R"({"parameters":[{"name":"f","type":"float"}],"states":[{"name":"A"}],
             "transitions":[{"from":"A","to":"A","conditions":[{"parameter":"f","mode":"true"}]}]})",
         "transitions[0].conditions[0].mode: \"true\" does not fit parameter \"f\""},
        {R"({"states":[{"name":"A","length":0}]})", "states[0].length: must be above 0"},
        {R"({"states":[{"name":"A","lengthBy":{"parameter":"q","lengths":{}}}]})",
         "states[0].lengthBy.parameter: no parameter \"q\""},
        {R"({"parameters":[{"name":"p","type":"vector"}],"states":[{"name":"A"}]})",
         "parameters[0].type: \"vector\" is not bool, int, float or trigger"},
        {R"({"states":[]})", "states: expected an array of at least one state"},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(AnimatorController::parse(Json::parse(c.json), err)) << c.json;
        EXPECT_EQ(err, c.error);
    }
}

TEST(AnimatorController, ASceneNamingABrokenAssetIsRefusedWithTheFile) {
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folder.
    auto dir = std::filesystem::temp_directory_path() / ("nanaday_anim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "assets" / "controller");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the world looks for it.
    std::ofstream(dir / "assets" / "controller" / "Bad.json")
        << R"({"states":[{"name":"A"}],"transitions":[{"from":"A","to":"B"}]})";
    LogCapture cap;
    {
        // The inner scope destroys the world before the folder is removed at the end of the test.
        World::Options o;
        o.assetsRoot = dir;
        o.openSettings = false;
        World world(std::move(o));
        world.assets().addScene(
            "S",
            R"({"objects":[{"name":"P","components":[{"type":"Animator","fields":{"controller":"Bad"}}]}]})");
        EXPECT_FALSE(world.loadSceneNow("S"));
    }
    bool named = false;
    // A single message must hold all three parts: the file, the entry inside it, and the component
    // field that asked for it.
    for (auto& e : cap.texts(LogLevel::Error))
        if (e.find("Bad.json") != std::string::npos && e.find("transitions[0].to") != std::string::npos &&
            e.find("controller") != std::string::npos)
            named = true;
    EXPECT_TRUE(named);
    std::filesystem::remove_all(dir);
}
