// Input scripts: any text is a script or a message naming the step and the field; a script that
// parses runs (here for at most 240 frames of a small scene) without a crash.
#include "app/Script.h"
#include "fuzz/FuzzSupport.h"
#include "platform/DataFile.h"
#include "platform/Physics.h"
#include "platform/World.h"

namespace {

// Gives a script a physical player and a button whose click deactivates Goal, so input can change
// the scene.
constexpr const char* kScene = R"({"objects": [
    {"name": "Player", "position": [0, 1, 0], "components": [{"type": "RigidBody"}, {"type": "CapsuleCollider"},
                                                              {"type": "WalkingBody"}]},
    {"name": "Goal", "position": [4, 1, 3]},
    {"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Open", "components": [{"type": "RectLayout", "fields": {"size": [200, 100]}}, {"type": "Image"},
            {"type": "Button", "fields": {"onClick": [{"target": "Goal", "type": "SceneObject", "op": "SetActive", "arg": false}]}}]},
        {"name": "Label", "components": [{"type": "Text", "fields": {"text": "1:30"}}]},
        {"name": "Pads", "components": [{"type": "CarControls"}]}]}
]})";

// stopAfterBudget takes no arguments, so it reaches the world through this pointer, which must be
// set before the script runs.
engine::World* gWorld = nullptr;
// False at frame 239, true from 240 on.
bool stopAfterBudget() {
    return gWorld->frameCount() >= 240;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    std::string error;
    auto doc = engine::parseJsonText(fuzz::text(data, size), "fuzz.json", error);
    // Text that fails as JSON ends here with its message unchecked; only refusals by Script::parse
    // are held to the name rule below.
    if (!doc) return 0;
    auto script = app::Script::parse(*doc, "fuzz.json", error);
    if (!script) {
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        if (error.rfind("fuzz.json: ", 0) != 0) fuzz::broken("a refused script must name its file: " + error);
        return 0;
    }
    engine::World world;
    world.module<engine::PhysicsWorld>();
    world.assets().addScene("S", kScene);
    if (!world.loadSceneNow("S")) fuzz::broken("the fuzz scene does not load");
    gWorld = &world;
    script->run(world, stopAfterBudget);
    // The world is a local of this call, so the pointer is cleared before it dangles.
    gWorld = nullptr;
    return 0;
}
