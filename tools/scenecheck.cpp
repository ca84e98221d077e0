// Loads every scene of the build list, as the game would, and reports what is wrong with each.
// Exit status 0 when all load, 1 otherwise, 2 for bad arguments.

#include <iostream>

#include "game/RegisterAll.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/World.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).rfind("--", 0) == 0) {
        std::cerr << "Usage: scenecheck SCENES_DIR\n";
        return 2;
    }
    game::registerAll();
    engine::LogCapture quiet(false);
    engine::World::Options wo;
    wo.assetsRoot = argv[1];
    engine::World world(std::move(wo));
    const auto& list = world.assets().buildList();
    if (list.size() == 0) {
        std::cerr << "scenecheck: no build list in " << argv[1] << "\n";
        return 1;
    }
    int bad = 0;
    for (auto& e : list.entries()) {
        std::string label, error;
        auto text = world.assets().sceneText(e.name, label, error);
        engine::SceneParseResult r;
        if (!text)
            r.errors.push_back(error);
        else
            r = engine::parseSceneText(*text, label, world.assets());
        if (r.ok()) {
            std::cout << "ok    " << e.name << "\n";
        } else {
            ++bad;
            std::cout << "FAIL  " << e.name << "\n";
            for (auto& err : r.errors) std::cout << "      " << err << "\n";
        }
    }
    return bad ? 1 : 0;
}
