#pragma once
// Assets by name: the build list, scene files, prefabs and asset files of each kind, read from one
// folder (scenes/ of the project). Assets of other kinds are read by loaders the engine modules
// register; code can also add assets made in memory (tests, benchmarks).
//
// Layout of the folder:
//   build.json                 {"scenes": [{"name": "Main Menu", "file": "MainMenu.json"}, ...]}
//   <file>                     one scene per file
//   prefabs/<name>.json        one object (with components and children) per file
//   assets/<kind>/<name>.json  an asset of a kind ("controller", "cutscene", "material", ...)

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace engine {

using Json = nlohmann::json;

struct BuildEntry {
    std::string name;
    std::string file;
};

class BuildList {
public:
    // Errors name the file; a duplicate scene name refuses the list.
    static bool parse(const Json& doc, const std::string& fileLabel, BuildList& out, std::string& error);
    int indexOf(std::string_view name) const;
    const BuildEntry* at(int index) const;
    size_t size() const { return entries_.size(); }
    const std::vector<BuildEntry>& entries() const { return entries_; }
    void add(std::string name, std::string file) { entries_.push_back({std::move(name), std::move(file)}); }

private:
    std::vector<BuildEntry> entries_;
};

class AssetDB {
public:
    AssetDB() = default;
    explicit AssetDB(std::filesystem::path root) { setRoot(std::move(root)); }

    // Reads build.json if present. False (with error) when it is there but unusable.
    bool setRoot(std::filesystem::path root, std::string* error = nullptr);
    const std::filesystem::path& root() const { return root_; }

    BuildList& buildList() { return build_; }
    const BuildList& buildList() const { return build_; }

    // The JSON of a scene by name (from the build list) or an in-memory scene.
    std::optional<std::string> sceneText(const std::string& sceneName, std::string& fileLabel,
                                         std::string& error) const;
    void addScene(const std::string& name, std::string jsonText);
    bool hasScene(const std::string& name) const;
    // Changes whenever the scene's text may have changed (an in-memory scene added again, a file
    // written); empty when the scene cannot be read.
    std::string sceneStamp(const std::string& sceneName) const;

    // Prefab JSON by name; null when there is none.
    std::shared_ptr<const Json> prefab(const std::string& name, std::string& error);
    void addPrefab(const std::string& name, Json object);

    // Assets of other kinds. A loader's exception is a load error naming the file, like its error text.
    using Loader = std::function<std::shared_ptr<const void>(const Json& doc, const std::string& name,
                                                             std::string& error)>;
    static void registerKind(const std::string& kind, Loader loader);
    std::shared_ptr<const void> asset(const std::string& kind, const std::string& name, std::string& error);
    void addAsset(const std::string& kind, const std::string& name, std::shared_ptr<const void> asset);
    template <class T>
    std::shared_ptr<const T> get(const std::string& name) {
        std::string err;
        return std::static_pointer_cast<const T>(asset(T::assetKind, name, err));
    }

private:
    static std::map<std::string, Loader>& loaders();

    std::filesystem::path root_;
    BuildList build_;
    std::map<std::string, std::string> memoryScenes_;
    std::map<std::string, uint64_t> memorySceneVersions_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const Json>> prefabs_;
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const void>> assets_;
};

// A reference to a named asset held in a component field ("material": "Skin2").
template <class T>
struct Asset {
    std::string name;
    std::shared_ptr<const T> ptr;
    const T* get() const { return ptr.get(); }
    const T* operator->() const { return ptr.get(); }
    explicit operator bool() const { return static_cast<bool>(ptr); }
};

}  // namespace engine
