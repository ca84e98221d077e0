#pragma once
// Scene files and their loader. A scene file is JSON:
//   {"objects": [object, ...]}
//   object: {"name": text, "tag": text, "active": bool, "position": [x,y,z], "rotation": [pitch,yaw,roll],
//            "scale": [x,y,z], "components": [{"type": "Name", "enabled": bool, "fields": {...}}],
//            "children": [object, ...], "prefab": "Name"}
// An object with "prefab" starts as a copy of that prefab; its own keys override the prefab's,
// its components merge with the prefab's components of the same type (in order) and its children
// follow the prefab's children. The loader refuses a file whole on any error, each error naming
// the file, the object path, the component and the field.
//
// Limits: objects nest at most kMaxObjectNesting deep in "children" (prefab children count), a
// prefab may build on at most kMaxPrefabLayers prefabs, and the JSON text itself nests at most
// limits::kJsonNesting deep (platform/DataFile.h). Loading costs time and memory in proportion to
// the size of the file.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/SceneObject.h"

namespace engine {

constexpr int kMaxObjectNesting = 256;
constexpr int kMaxPrefabLayers = 32;

struct SceneParseResult {
    std::unique_ptr<SceneObject> root;  // a hidden scene container, not yet in any world
    std::vector<std::string> errors;
    bool ok() const { return root && errors.empty(); }
};

SceneParseResult parseSceneText(const std::string& text, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts = true);
SceneParseResult parseSceneJson(const Json& doc, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts = true);

// A scene container: the hidden root whose children are a scene's root objects.
std::unique_ptr<SceneObject> makeSceneContainer(const std::string& name);

// Scenes parsed once per run. The first load of a scene parses its file and keeps the staged
// tree; every load (that one included) gets a copy of it (copyTree), so the mission scene is
// read once however many levels are played. A scene whose text changed since (a file written, an
// in-memory scene added again) is parsed again; one with a component that cannot be copied is
// parsed at every load. Safe to use from the background loader and the game thread at once.
class SceneCache {
public:
    explicit SceneCache(AssetDB& assets) : assets_(assets) {}

    // A staged tree of the named scene, ready to adopt, or the errors that refuse it.
    SceneParseResult stage(const std::string& sceneName);
    // The same from text already read (stamp: AssetDB::sceneStamp when it was read).
    SceneParseResult stage(const std::string& sceneName, const std::string& stamp, const std::string& text,
                           const std::string& fileLabel);
    // The scene is kept parsed and its text has not changed since.
    bool has(const std::string& sceneName);
    // How many times a scene file was parsed (for tests and benchmarks).
    int parses() const { return parses_.load(); }
    void clear();

private:
    struct Entry {
        std::string stamp;
        std::shared_ptr<const SceneObject> tree;
    };
    AssetDB& assets_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    std::atomic<int> parses_{0};
};

}  // namespace engine
