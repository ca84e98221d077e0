// The scene checker run on small scene folders: what it reports about broken meshes.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/Run.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;

// A throwaway scenes folder with one scene, Room, whose Chair object names the mesh "Chair". The
// constructor writes no mesh, so a test adds its meshes before it calls check().
struct SceneFolder {
    testing_support::TempDir dir;
    SceneFolder() {
        std::filesystem::create_directories(dir.path / "assets" / "mesh");
        std::ofstream(dir.path / "build.json") << R"({"scenes": [{"name": "Room", "file": "Room.json"}]})";
        std::ofstream(dir.path / "Room.json")
            << R"({"objects": [{"name": "Chair", "components": [{"type": "MeshRenderer", "fields": {"mesh": "Chair"}}]}]})";
    }
    // The name goes without ".json", and a repeated name replaces the earlier file. The temporary
    // stream closes at the end of the statement, so the mesh is on disk before the checker starts.
    void mesh(const std::string& name, const json& doc) {
        std::ofstream(dir.path / "assets" / "mesh" / (name + ".json")) << doc.dump();
    }
    int check(std::string& out) const {
        return testing_support::runCommand(
            std::string(NANADAY_TEST_BINARY_DIR) + "/tools/scenecheck " + dir.path.string(), out);
    }
};

// Nine position numbers make three vertices, so the valid indices are 0 to 2. Tests spoil a copy
// of this sound mesh in one place each.
json triangle() {
    return {{"parts",
             {{{"positions", {0, 0, 0, 0, 0, 1, 1, 0, 0}},
               {"normals", {0, 1, 0, 0, 1, 0, 0, 1, 0}},
               {"indices", {0, 1, 2}}}}}};
}

}  // namespace

TEST(SceneCheck, PassesAFolderWhoseMeshesAllLoad) {
    SceneFolder f;
    f.mesh("Chair", triangle());
    std::string out;
    EXPECT_EQ(f.check(out), 0) << out;
    EXPECT_NE(out.find("ok    Room"), std::string::npos) << out;
    EXPECT_NE(out.find("ok    1 of 1 meshes"), std::string::npos) << out;
}

TEST(SceneCheck, CatchesBadIndicesAndMissingNormalsInNamedAndUnnamedMeshes) {
    SceneFolder f;
    json badIndex = triangle();
    // With three vertices the last is 2, so the 3 in slot 2 is reported as indices[2].
    badIndex["parts"][0]["indices"] = {0, 1, 3};
    f.mesh("Chair", badIndex);  // named by the scene
    json noNormals = triangle();
    noNormals["parts"][0].erase("normals");
    f.mesh("Lamp", noNormals);  // named by no scene yet
    std::string out;
    // One run must report both meshes: a failure in Room doesn't end the check before Lamp.
    EXPECT_EQ(f.check(out), 1) << out;
    EXPECT_NE(out.find("FAIL  Room"), std::string::npos) << out;
    EXPECT_NE(out.find("Chair.json: parts[0].indices[2]: 3 is past the last vertex, 2"), std::string::npos)
        << out;
    EXPECT_NE(out.find("FAIL  mesh Lamp"), std::string::npos) << out;
    EXPECT_NE(out.find("Lamp.json: parts[0].normals: missing"), std::string::npos) << out;
}
