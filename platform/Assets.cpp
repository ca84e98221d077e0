/*
 * Finds scenes, prefabs and typed assets by name, preferring entries added in memory to files
 * below the root folder. setRoot reads the build list that maps scene names to files, so it has to
 * run before scenes can be found on disk. Scene text is read again on each request, while prefabs
 * and assets are parsed once and then shared from a cache. mutex_ guards the in-memory maps and
 * caches; setRoot changes root_ and build_ without it, so it must not overlap with lookups.
 */
#include "platform/Assets.h"

#include <sys/stat.h>

#include <set>

#include "platform/DataFile.h"

namespace engine {
namespace {
std::optional<std::string> readFile(const std::filesystem::path& p, std::string& error) {
    return readDataFile(p, limits::kSceneFileBytes, error);
}
}  // namespace

// Fills a local list and moves it to out at the end, so a failed parse leaves out as it was. The
// first bad entry stops the parse and is named by its index.
bool BuildList::parse(const Json& doc, const std::string& fileLabel, BuildList& out, std::string& error) {
    BuildList list;
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        error = fileLabel + ": expected an object with an array \"scenes\"";
        return false;
    }
    std::set<std::string> seen;
    for (size_t i = 0; i < doc["scenes"].size(); ++i) {
        const Json& e = doc["scenes"][i];
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || !e.contains("file") ||
            !e["file"].is_string()) {
            error =
                fileLabel + ": scenes[" + std::to_string(i) + "]: expected {\"name\": text, \"file\": text}";
            return false;
        }
        std::string name = e["name"];
        // Lookup goes by name and returns the first match, so a second entry with the same name
        // could not be reached through indexOf.
        if (!seen.insert(name).second) {
            error = fileLabel + ": scenes[" + std::to_string(i) + "]: duplicate scene name \"" + name + "\"";
            return false;
        }
        std::string file = e["file"];
        // Subfolders such as "levels/one.json" are accepted. The test for two dots is a plain
        // substring search, so "a..b.json" is refused as well.
        if (file.find("..") != std::string::npos || (!file.empty() && file[0] == '/')) {
            error = fileLabel + ": scenes[" + std::to_string(i) + "]: file \"" + file +
                    "\" must stay inside the scenes folder";
            return false;
        }
        list.add(name, file);
    }
    out = std::move(list);
    return true;
}

int BuildList::indexOf(std::string_view name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return static_cast<int>(i);
    return -1;
}

// Accepts -1, so a result of indexOf can be passed straight in. The pointer leads into the list
// and must not be kept across a change to it.
const BuildEntry* BuildList::at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

// A root without build.json is valid and counts as success, with build_ left unchanged. root_ is
// already replaced when a bad list makes this return false.
bool AssetDB::setRoot(std::filesystem::path root, std::string* error) {
    root_ = std::move(root);
    std::filesystem::path build = root_ / "build.json";
    std::error_code ec;
    if (!std::filesystem::exists(build, ec)) return true;
    std::string err;
    auto text = readFile(build, err);
    if (text) {
        auto doc = parseJsonText(*text, build.string(), err);
        if (doc && BuildList::parse(*doc, build.string(), build_, err)) return true;
    }
    if (error) *error = err;
    return false;
}

std::optional<std::string> AssetDB::sceneText(const std::string& sceneName, std::string& fileLabel,
                                              std::string& error) const {
    {
        // The lock covers only the map lookup and the copy of the text, so a disk read does not
        // hold up other callers.
        std::lock_guard lock(mutex_);
        auto it = memoryScenes_.find(sceneName);
        if (it != memoryScenes_.end()) {
            fileLabel = "<scene " + sceneName + ">";
            return it->second;
        }
    }
    int index = build_.indexOf(sceneName);
    if (index < 0) {
        error = "Scene \"" + sceneName + "\" is not in the build list";
        return std::nullopt;
    }
    std::filesystem::path p = root_ / build_.at(index)->file;
    fileLabel = p.string();
    return readFile(p, error);
}

// Gives a text to compare with an earlier one to tell whether a scene has changed. The "memory"
// and "file" prefixes keep the two sources apart, and an empty result means the scene is unknown
// or its file cannot be examined.
std::string AssetDB::sceneStamp(const std::string& sceneName) const {
    {
        std::lock_guard lock(mutex_);
        if (auto it = memorySceneVersions_.find(sceneName); it != memorySceneVersions_.end())
            return "memory " + std::to_string(it->second);
    }
    const BuildEntry* e = build_.at(build_.indexOf(sceneName));
    if (!e) return "";
    struct stat st {};
    if (::stat((root_ / e->file).c_str(), &st) != 0) return "";
    // The inode reveals a file swapped for another of equal size, and the nanoseconds separate
    // quick successive writes as far as the file system records them.
    return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// Looks only at the names; a listed scene whose file is missing still counts as present.
bool AssetDB::hasScene(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return memoryScenes_.count(name) > 0 || build_.indexOf(name) >= 0;
}

void AssetDB::addScene(const std::string& name, std::string jsonText) {
    std::lock_guard lock(mutex_);
    memoryScenes_[name] = std::move(jsonText);
    // A new name starts at 0 and becomes 1 here. Adding the same text again also raises the
    // number, so its stamp changes to "memory 2".
    ++memorySceneVersions_[name];
}

std::shared_ptr<const Json> AssetDB::prefab(const std::string& name, std::string& error) {
    // Held through reading and parsing, so two threads asking for the same prefab load it once.
    // Failures are not cached, and a later call tries again.
    std::lock_guard lock(mutex_);
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    // Comes after the cache lookup, so the limits on names apply to files only; addPrefab accepts
    // other names.
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos) {
        error = "bad prefab name \"" + name + "\"";
        return nullptr;
    }
    std::filesystem::path p = root_ / "prefabs" / (name + ".json");
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) {
        error = "missing prefab \"" + name + "\"";
        return nullptr;
    }
    auto text = readFile(p, error);
    if (!text) return nullptr;
    auto doc = parseJsonText(*text, p.string(), error);
    if (!doc) return nullptr;
    auto shared = std::make_shared<const Json>(std::move(*doc));
    prefabs_[name] = shared;
    return shared;
}

void AssetDB::addPrefab(const std::string& name, Json object) {
    std::lock_guard lock(mutex_);
    // Replaces the cache entry only: holders of the previous pointer keep the old document.
    prefabs_[name] = std::make_shared<const Json>(std::move(object));
}

std::map<std::string, AssetDB::Loader>& AssetDB::loaders() {
    // Built on first use, so a kind can be registered even during static initialisation. The table
    // is shared by all databases.
    static std::map<std::string, Loader> l;
    return l;
}

void AssetDB::registerKind(const std::string& kind, Loader loader) {
    loaders()[kind] = std::move(loader);
}

std::shared_ptr<const void> AssetDB::asset(const std::string& kind, const std::string& name,
                                           std::string& error) {
    std::lock_guard lock(mutex_);
    auto key = std::make_pair(kind, name);
    // Checked before the loader, so assets added from code work even for a kind nobody registered.
    if (auto it = assets_.find(key); it != assets_.end()) return it->second;
    auto lit = loaders().find(kind);
    if (lit == loaders().end()) {
        error = "missing " + kind + " asset \"" + name + "\"";
        return nullptr;
    }
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos) {
        error = "bad " + kind + " asset name \"" + name + "\"";
        return nullptr;
    }
    std::filesystem::path p = root_ / "assets" / kind / (name + ".json");
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) {
        error = "missing " + kind + " asset \"" + name + "\"";
        return nullptr;
    }
    auto text = readFile(p, error);
    if (!text) return nullptr;
    auto doc = parseJsonText(*text, p.string(), error);
    if (!doc) return nullptr;
    std::string err;
    std::shared_ptr<const void> result;
    try {
        // The loader runs with mutex_ held. It reports failure by returning null with err set or
        // by throwing a standard exception; both end in one message led by the file path.
        result = lit->second(*doc, name, err);
    } catch (const std::exception& e) {
        err = std::string("cannot be read: ") + e.what();
        result = nullptr;
    }
    if (!result) {
        error = p.string() + ": " + err;
        return nullptr;
    }
    assets_[key] = result;
    return result;
}

// The type is erased here, so the pointer must be to the same type that the loader of this kind
// produces.
void AssetDB::addAsset(const std::string& kind, const std::string& name, std::shared_ptr<const void> asset) {
    std::lock_guard lock(mutex_);
    assets_[std::make_pair(kind, name)] = std::move(asset);
}

}  // namespace engine
