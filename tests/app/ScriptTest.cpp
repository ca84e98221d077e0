/*
 * Checks scripted play: JSON text becomes a Script, the script runs against a World with a small
 * scene, and the tests read the result and the world's state afterwards. A malformed script is
 * refused while parsing, with a null result and one message. A step that fails while running adds
 * a line to the failures, and the run goes on. The scene must be loaded before the run, since
 * steps find their objects by path. The tests of walking also ask for the physics module before
 * they load the scene.
 */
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
// The inner JSON parse throws on broken syntax, so the texts below must be valid JSON and only
// their meaning is on trial. The name given here is the prefix of each expected message.
std::unique_ptr<Script> parse(const char* text, std::string& error) {
    return Script::parse(nlohmann::json::parse(text), "script.json", error);
}
}  // namespace

TEST(Script, BadScriptsAreRefusedWithTheStepAndFieldNamed) {
    // Numbers are judged by kind first and then by range: 5e9 is a floating-point value in JSON
    // and is refused as not whole, while 5000000000 is whole but above 5184000, which is 86400
    // seconds at 60 frames each. 4294967296 is 2^32, one past what 32 bits can hold. Where a step
    // has two kinds, the message names "press" before "wait" although the text has them the other
    // way round, because the JSON library keeps an object's keys sorted.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"step": []})", "script.json: a script is an object with an array \"steps\""},
        {R"({"steps": [], "speed": 2})",
         "script.json: unknown key \"speed\" (a script holds only \"steps\")"},
        {R"({"steps": [{"jump": 1}]})", "script.json: steps[0]: unknown step \"jump\""},
        {R"({"steps": [3]})", "script.json: steps[0]: a step is an object naming one kind of step"},
        {R"({"steps": [{"wait": 1, "press": "A"}]})",
         "script.json: steps[0]: one step has one kind, not both \"press\" and \"wait\""},
        {R"({"steps": [{"wait": 1, "timeout": 2}]})",
         "script.json: steps[0]: \"timeout\" does not belong to a \"wait\" step"},
        {R"({"steps": [{"wait": 1}, {"wait": "long"}]})",
         "script.json: steps[1]: wait: expected a number, got \"long\""},
        {R"({"steps": [{"wait": 1e300}]})",
         "script.json: steps[0]: wait: 1e+300 is out of range (0 to 86400 seconds)"},
        {R"({"steps": [{"wait": -1}]})",
         "script.json: steps[0]: wait: -1 is out of range (0 to 86400 seconds)"},
        {R"({"steps": [{"frames": 5e9}]})",
         "script.json: steps[0]: frames: expected a whole number, got 5000000000.0"},
        {R"({"steps": [{"frames": 5000000000}]})",
         "script.json: steps[0]: frames: 5000000000 is out of range (0 to 5184000 frames)"},
        {R"({"steps": [{"press": ""}]})",
         "script.json: steps[0]: press: expected a non-empty text, got \"\""},
        {R"({"steps": [{"popup": 1.5}]})", "script.json: steps[0]: popup: expected a whole number, got 1.5"},
        {R"({"steps": [{"closeAd": false}]})", "script.json: steps[0]: closeAd: expected true, got false"},
        {R"({"steps": [{"until": {"scene": "A"}, "timeout": "soon"}]})",
         "script.json: steps[0]: timeout: expected a number, got \"soon\""},
        {R"({"steps": [{"until": {"scene": "A"}, "timeout": 1e300}]})",
         "script.json: steps[0]: timeout: 1e+300 is out of range (0 to 86400 seconds)"},
        {R"({"steps": [{"expect": {"colour": "red"}}]})",
         "script.json: steps[0]: expect: unknown condition \"colour\""},
        {R"({"steps": [{"expect": {"all": [{"setting": ["Cash", 4294967296]}]}}]})",
         "script.json: steps[0]: expect: all[0]: \"setting\" takes [key, 32-bit integer], not "
         "[\"Cash\",4294967296]"},
        {R"({"steps": [{"drag": {"from": [0, 0]}}]})", "script.json: steps[0]: drag.to: missing ([x, y])"},
        {R"({"steps": [{"drag": {"from": ["a", 0], "to": [1, 1]}}]})",
         "script.json: steps[0]: drag.from: expected [x, y], got [\"a\",0]"},
        {R"({"steps": [{"drag": {"from": [0, 0], "to": [1, 1], "finger": 10}}]})",
         "script.json: steps[0]: drag.finger: 10 is out of range (0 to 9)"},
        {R"({"steps": [{"walk": {"object": 3, "to": "Goal"}}]})",
         "script.json: steps[0]: walk.object: expected a non-empty text, got 3"},
        {R"({"steps": [{"walk": {"object": "Player", "to": 4}}]})",
         "script.json: steps[0]: walk.to: expected a non-empty text, got 4"},
        {R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "timeout": "x"}}]})",
         "script.json: steps[0]: walk.timeout: expected a number, got \"x\""},
        {R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "speed": 2}}]})",
         "script.json: steps[0]: walk: unknown field \"speed\""},
        {R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "via": [[1, 2], [3]]}}]})",
         "script.json: steps[0]: walk.via: [1]: expected [x, z] within 1000000, got [3]"},
        {R"({"steps": [{"driveTo": {"car": "Car", "controls": "C", "to": "Goal", "via": 5}}]})",
         "script.json: steps[0]: driveTo.via: expected an array of [x, z] points, got 5"},
        {R"({"steps": [{"drive": {"controls": 7}}]})",
         "script.json: steps[0]: drive.controls: expected a non-empty text, got 7"},
        {R"({"steps": [{"drive": {"controls": "C", "throttle": 2}}]})",
         "script.json: steps[0]: drive.throttle: 2 is out of range (0 to 1)"},
        {R"({"steps": [{"driveTo": {"car": "Car", "controls": "C"}}]})",
         "script.json: steps[0]: driveTo.to: missing (a non-empty text)"},
        {R"({"steps": [{"minimise": 1}]})", "script.json: steps[0]: minimise: expected true or false, got 1"},
        {R"({"steps": [{"expect": {"adOpen": "yes"}}]})",
         "script.json: steps[0]: expect: \"adOpen\" takes true or false, not \"yes\""},
        {R"({"steps": [{"pad": "z"}]})",
         "script.json: steps[0]: pad: \"z\" is not a pad button (a, b, x, y, back, start, dpup, ...)"},
        {R"({"steps": [{"padHold": {"buttons": ["a", "north"]}}]})",
         "script.json: steps[0]: padHold.buttons: [1]: \"north\" is not a pad button (a, b, x, y, back, "
         "start, dpup, ...)"},
        {R"({"steps": [{"padHold": {"leftStick": [0, -1.5]}}]})",
         "script.json: steps[0]: padHold.leftStick: [0,-1.5] is out of range (each within 1)"},
        {R"({"steps": [{"key": "tab", "holding": "left shift"}]})",
         "script.json: steps[0]: holding: expected an array of names, got \"left shift\""},
        {R"({"steps": [{"hold": {"keys": []}, "seconds": 1}]})",
         "script.json: steps[0]: \"seconds\" does not belong to a \"hold\" step"},
        {R"({"steps": [{"driveTo": "Car"}]})",
         "script.json: steps[0]: driveTo: expected an object of fields, got \"Car\""},
    };
    for (auto [text, expected] : cases) {
        std::string error;
        // Both halves matter: a refused script must give null as well as the message, so that it
        // can never be run in part.
        EXPECT_EQ(parse(text, error), nullptr) << text;
        EXPECT_EQ(error, expected);
    }
}

TEST(Script, EveryKindOfStepParsesWithItsDefaults) {
    std::string error;
    // Each step is given in about its shortest form, leaving out optional fields such as timeouts.
    // Zero is the lower limit for wait and frames and must be accepted. Nothing is run, so the
    // names need not belong to any scene.
    auto script = parse(R"({"steps": [
        {"wait": 0}, {"frames": 0}, {"press": "A"}, {"key": "1"}, {"hold": {"keys": ["w"]}}, {"type": "12"},
        {"pad": "a"}, {"padHold": {}}, {"padConnected": false},
        {"drag": {"from": [0, 0], "to": [1, 1]}}, {"walk": {"object": "P", "to": "G"}},
        {"drive": {"controls": "C"}}, {"driveTo": {"car": "Car", "controls": "C", "to": "G"}},
        {"select": {"list": "L", "index": 2}}, {"popup": 0}, {"closeAd": true}, {"minimise": false},
        {"until": {"scene": "S"}},
        {"expect": {"scene": "S"}}, {"note": "hi"}
    ]})",
                        error);
    ASSERT_NE(script, nullptr) << error;
    // The list fixes both the names and their order, and the script above uses the same 20 kinds.
    // A new kind makes this comparison fail until it is added here, which is the reminder to add
    // it to the script as well.
    EXPECT_EQ(Script::stepKinds(),
              (std::vector<std::string>{"wait",    "frames",   "press",   "key",          "hold",
                                        "type",    "pad",      "padHold", "padConnected", "drag",
                                        "walk",    "drive",    "driveTo", "select",       "popup",
                                        "closeAd", "minimise", "until",   "expect",       "note"}));
}

TEST(Script, AStopRequestEndsTheRunBeforeTheNextFrame) {
    World world;
    world.assets().addScene("S", R"({"objects": [{"name": "A"}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    // Object A stays active, so the second step can end only by its day-long timeout or by the
    // stop request.
    auto script = parse(
        R"({"steps": [{"frames": 3}, {"until": {"inactive": "A"}, "timeout": 86400}, {"wait": 1}]})", error);
    ASSERT_NE(script, nullptr) << error;
    // Static variables can be used by the lambda without a capture, so it stays a plain function.
    // They are set again before each run, so repeating the test in one process does not meet old
    // values.
    static uint64_t stopAtFrame;
    static World* seen;
    stopAtFrame = world.frameCount() + 10;
    seen = &world;
    // The request comes true after ten frames: three go to the first step and seven to the second.
    auto r = script->run(world, [] { return seen->frameCount() >= stopAtFrame; });
    EXPECT_TRUE(r.interrupted);
    EXPECT_TRUE(r.ok) << "a stop is not a failed check";
    // The step that was cut short is counted, and the wait after it never starts.
    EXPECT_EQ(r.steps, 2);
    // Exact equality shows that the request is asked about before a frame runs, since one check
    // too late would give a frame more.
    EXPECT_EQ(world.frameCount(), stopAtFrame);
}

TEST(Script, PressesWaitsAndChecks) {
    World world;
    // The button's click action switches Panel on, which gives the script something to see before
    // and after the press.
    world.assets().addScene("S", R"({"objects": [
        {"name": "Panel", "active": false},
        {"name": "UI", "children": [{"name": "Open", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Panel", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]},
            {"name": "Label", "components": [{"type": "Text", "fields": {"text": "hello"}}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    // Steps 0 to 3 should pass and steps 4 to 6 should fail, each in its own way: a wrong text, a
    // missing button and a condition that never comes true. The good steps come first so that the
    // failures cannot disturb them.
    auto script = parse(R"({"steps": [
        {"expect": {"inactive": "Panel"}},
        {"press": "UI/Open"},
        {"wait": 0.5},
        {"expect": {"all": [{"active": "Panel"}, {"text": ["UI/Label", "hello"]}, {"scene": "S"}]}},
        {"expect": {"text": ["UI/Label", "bye"]}},
        {"press": "UI/Missing"},
        {"until": {"setting": ["Cash", 5]}, "timeout": 0.1}
    ]})",
                        error);
    ASSERT_NE(script, nullptr) << error;
    auto r = script->run(world);
    EXPECT_FALSE(r.ok);
    // All seven steps are counted, so a failure does not end the run.
    EXPECT_EQ(r.steps, 7);
    // The failures are listed in step order, and each gives what was found: the text really shown,
    // or the setting's value of 0, which was never stored.
    EXPECT_EQ(r.failures, (std::vector<std::string>{"script.json: steps[4]: UI/Label shows \"hello\"",
                                                    "script.json: steps[5]: no button at UI/Missing",
                                                    "script.json: steps[6]: timed out: Cash is 0"}));
    // The wait takes 0.5 seconds, the two presses a frame each and the timeout 0.1, about 0.633 in
    // all. The tolerance is a little more than one frame of 0.0167, as waits end on whole frames.
    EXPECT_NEAR(world.unscaledTime(), 0.5 + 2.0 / 60 + 0.1, 0.02);
}

TEST(Script, WalksAWalkingBodyToATarget) {
    World world;
    world.module<PhysicsWorld>();
    // The goal is 4 along x and 3 along z, so the straight way is 5 units long. The scene has no
    // floor, and for that reason only x and z are checked at the end.
    world.assets().addScene("S", R"({"objects": [
        {"name": "Player", "position": [0, 1, 0], "components": [{"type": "RigidBody"}, {"type": "CapsuleCollider"},
                                                                  {"type": "WalkingBody"}]},
        {"name": "Goal", "position": [4, 1, 3]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    auto script = parse(
        R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "within": 0.3, "timeout": 10}}]})", error);
    ASSERT_NE(script, nullptr) << error;
    auto r = script->run(world);
    // The list may be empty even when the check fails, so the first entry is read only after
    // asking.
    EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
    Vec3 p = world.findByPath("Player")->transform().position();
    // The step ends within 0.3 of the goal, and 0.4 leaves room for a little movement after that.
    EXPECT_NEAR(p.x, 4, 0.4);
    EXPECT_NEAR(p.z, 3, 0.4);
}

// A wall stands between Nana and the goal: straight at it she stops at the wall; through the way
// points she goes round it.
TEST(Script, WalksRoundAWallThroughWayPoints) {
    // Both runs use the same scene in a world of their own, so the only differences are the way
    // points and the time allowed. The failing run shows that the wall really blocks, without
    // which the other would prove little.
    for (bool round : {false, true}) {
        World world;
        world.module<PhysicsWorld>();
        // The wall is 6 wide and 0.2 thick, centred at z = 3, so it covers x from -3 to 3 and z
        // from 2.9 to 3.1. It stands square across the straight line from the player to the goal.
        world.assets().addScene("S", R"({"objects": [
            {"name": "Floor", "components": [{"type": "GroundPlane"}]},
            {"name": "Player", "position": [0, 1, 0], "components": [{"type": "RigidBody", "fields": {"freezeRotation": true}},
                {"type": "CapsuleCollider", "fields": {"radius": 0.4, "height": 1.8}}, {"type": "WalkingBody", "fields": {"speed": 4}}]},
            {"name": "Wall", "position": [0, 1.4, 3], "components": [{"type": "BoxCollider", "fields": {"size": [6, 2.8, 0.2]}}]},
            {"name": "Goal", "position": [0, 1, 6]}
        ]})");
        ASSERT_TRUE(world.loadSceneNow("S"));
        std::string error;
        // The way points pass at x = 4, one unit beyond the wall's end, which leaves 0.6 beside a
        // body of radius 0.4. That route is about 11.5 units, near 3 seconds at speed 4, well
        // within 8. The straight way of 6 units would take 1.5 seconds, so 3 seconds is enough to
        // arrive if nothing stood in between.
        auto script = parse(
            round
                ? R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "within": 0.3, "timeout": 8,
                                                             "via": [[4, 1.5], [4, 4.5]]}}]})"
                : R"({"steps": [{"walk": {"object": "Player", "to": "Goal", "within": 0.3, "timeout": 3}}]})",
            error);
        ASSERT_NE(script, nullptr) << error;
        auto r = script->run(world);
        Vec3 p = world.findByPath("Player")->transform().position();
        if (round) {
            EXPECT_TRUE(r.ok) << (r.failures.empty() ? "" : r.failures[0]);
            EXPECT_NEAR(p.z, 6, 0.4);
        } else {
            EXPECT_FALSE(r.ok);
            // The body's centre should stop one radius short of the wall's face, at 2.9 - 0.4 =
            // 2.5; the limit adds 0.1 for contact.
            EXPECT_LT(p.z, 2.6) << "the wall stops her";
        }
    }
}

// A player cannot press what a panel covers, and a minimised app runs no game time.
TEST(Script, APressUnderAFullScreenPanelIsRefusedAndAMinimisedAppStandsStill) {
    World world;
    // Panel's anchors stretch it over its whole parent and it has an image, so once active it
    // covers the button. It comes after the button among the children, which puts it on top.
    world.assets().addScene("S",
                            R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Open", "components": [{"type": "RectLayout", "fields": {"size": [200, 100]}}, {"type": "Image"},
            {"type": "Button", "fields": {"onClick": [{"target": "UI/Panel", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]},
        {"name": "Panel", "active": false, "components": [
            {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}, {"type": "Image"}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    // The first press opens the panel, and the same press is then refused because of it. Between
    // the two minimise steps, the wait must still come to an end although no frame runs, and the
    // condition must still be answered.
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
    // At 60 frames a second, the wait of 2 would have added 120 frames had the app not been
    // minimised. The refused press still takes its frame.
    EXPECT_EQ(world.frameCount(), 3u) << "two presses and the restore ran frames; the minimised app none";
}

// A drop-down list is chosen from as a player would: on the screen, uncovered, an entry it has.
TEST(Script, SelectChoosesAnEntryOfAListOnTheScreen) {
    World world;
    // Shown starts inactive and is switched on only by the list's change action, so it tells
    // whether a choice reached the list's listeners and not just its stored value.
    world.assets().addScene("S", R"({"objects": [{"name": "Shown", "active": false},
        {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "List", "components": [{"type": "RectLayout", "fields": {"size": [200, 60]}}, {"type": "Image"},
            {"type": "Dropdown", "fields": {"options": ["a", "b"], "onValueChanged": [
                {"target": "Shown", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]},
        {"name": "Cover", "active": false, "components": [
            {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}}, {"type": "Image"}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    std::string error;
    // Entries count from 0, so a list of two has 0 and 1, and index 2 is the first one past the
    // end. The bad choice comes first, and the valid one after it must still work.
    auto script = parse(R"({"steps": [
        {"select": {"list": "UI/List", "index": 2}},
        {"select": {"list": "UI/List", "index": 1}},
        {"expect": {"active": "Shown"}},
        {"select": {"list": "UI/Nothing", "index": 0}}
    ]})",
                        error);
    ASSERT_NE(script, nullptr) << error;
    EXPECT_EQ(
        script->run(world).failures,
        (std::vector<std::string>{"script.json: steps[0]: the list UI/List has 2 entries, no entry 2",
                                  "script.json: steps[3]: no drop-down list on the screen at UI/Nothing"}));
    // The cover is switched on directly, not by a script step, and the same world is used again.
    // Index 0 exists, so being covered is the only ground left for refusing the second script.
    world.findByPath("UI/Cover")->setActive(true);
    auto covered = parse(R"({"steps": [{"select": {"list": "UI/List", "index": 0}}]})", error);
    EXPECT_EQ(covered->run(world).failures,
              (std::vector<std::string>{
                  "script.json: steps[0]: the list UI/List cannot be reached: it is covered by UI/Cover"}));
}
