// Scene files: any text given to the loader is a scene or a list of errors, never a crash or a
// hang; a scene that loads is copied exactly (the parse-once cache) and runs a few frames.
#include "fuzz/FuzzSupport.h"
#include "platform/SceneFile.h"
#include "platform/World.h"

namespace {

size_t countObjects(const engine::SceneObject& o) {
    size_t n = 1;
    for (auto& c : o.children()) n += countObjects(*c);
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    // Prefabs and assets come from the game's own scenes folder.
    static engine::AssetDB assets(NANADAY_SOURCE_DIR "/scenes");
    engine::SceneParseResult r = engine::parseSceneText(fuzz::text(data, size), "fuzz.json", assets);
    if (!r.ok()) {
        if (r.errors.empty() || r.root) fuzz::broken("a refused scene must say why and keep nothing");
        return 0;
    }
    std::vector<std::string> uncopied;
    auto copy = engine::copyTree(*r.root, &uncopied);
    if (uncopied.empty() && countObjects(*copy) != countObjects(*r.root)) fuzz::broken("a copy lost objects");
    engine::World world;
    world.adoptScene(std::move(r.root), "Fuzz");
    world.runFrames(3);
    return 0;
}
