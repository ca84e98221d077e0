// Loads every scene of the build list, as the game would, and reports what is wrong with each;
// then every mesh asset in the folder, so that a broken mesh no scene names yet is caught too.
// Exit status 0 when all load, 1 otherwise, 2 for bad arguments.

#include <algorithm>
#include <filesystem>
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
    // Meshes: bad indices, missing normals and the like (the loader's checks).
    std::filesystem::path meshes = std::filesystem::path(argv[1]) / "assets" / "mesh";
    std::vector<std::string> names;
    std::error_code ec;
    for (auto& f : std::filesystem::directory_iterator(meshes, ec))
        if (f.path().extension() == ".json") names.push_back(f.path().stem().string());
    std::sort(names.begin(), names.end());
    int badMeshes = 0;
    for (auto& name : names) {
        std::string error;
        if (!world.assets().asset("mesh", name, error)) {
            ++badMeshes;
            std::cout << "FAIL  mesh " << name << "\n      " << error << "\n";
        }
    }
    if (!names.empty())
        std::cout << (badMeshes ? "FAIL  " : "ok    ") << names.size() - size_t(badMeshes) << " of "
                  << names.size() << " meshes\n";
    return bad || badMeshes ? 1 : 0;
}
