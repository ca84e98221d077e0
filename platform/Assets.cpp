#include "platform/Assets.h"

#include <fstream>
#include <set>
#include <sstream>

namespace engine {
namespace {
std::optional<std::string> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
}  // namespace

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
            error = fileLabel + ": scenes[" + std::to_string(i) + "]: expected {\"name\": text, \"file\": text}";
            return false;
        }
        std::string name = e["name"];
        if (!seen.insert(name).second) {
            error = fileLabel + ": scenes[" + std::to_string(i) + "]: duplicate scene name \"" + name + "\"";
            return false;
        }
        std::string file = e["file"];
        if (file.find("..") != std::string::npos || (!file.empty() && file[0] == '/')) {
            error = fileLabel + ": scenes[" + std::to_string(i) + "]: file \"" + file + "\" must stay inside the scenes folder";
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

const BuildEntry* BuildList::at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
    return &entries_[static_cast<size_t>(index)];
}

bool AssetDB::setRoot(std::filesystem::path root, std::string* error) {
    root_ = std::move(root);
    std::filesystem::path build = root_ / "build.json";
    std::error_code ec;
    if (!std::filesystem::exists(build, ec)) return true;
    auto text = readFile(build);
    std::string err;
    if (!text) {
        err = build.string() + ": cannot be read";
    } else {
        Json doc = Json::parse(*text, nullptr, false);
        if (doc.is_discarded()) {
            err = build.string() + ": not valid JSON";
        } else if (BuildList::parse(doc, build.string(), build_, err)) {
            return true;
        }
    }
    if (error) *error = err;
    return false;
}

std::optional<std::string> AssetDB::sceneText(const std::string& sceneName, std::string& fileLabel,
                                              std::string& error) const {
    {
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
    auto text = readFile(p);
    if (!text) error = fileLabel + ": cannot be read";
    return text;
}

bool AssetDB::hasScene(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return memoryScenes_.count(name) > 0 || build_.indexOf(name) >= 0;
}

void AssetDB::addScene(const std::string& name, std::string jsonText) {
    std::lock_guard lock(mutex_);
    memoryScenes_[name] = std::move(jsonText);
}

std::shared_ptr<const Json> AssetDB::prefab(const std::string& name, std::string& error) {
    std::lock_guard lock(mutex_);
    auto it = prefabs_.find(name);
    if (it != prefabs_.end()) return it->second;
    if (name.empty() || name.find("..") != std::string::npos || name.find('/') != std::string::npos) {
        error = "bad prefab name \"" + name + "\"";
        return nullptr;
    }
    std::filesystem::path p = root_ / "prefabs" / (name + ".json");
    auto text = readFile(p);
    if (!text) {
        error = "missing prefab \"" + name + "\"";
        return nullptr;
    }
    try {
        auto doc = std::make_shared<const Json>(Json::parse(*text));
        prefabs_[name] = doc;
        return doc;
    } catch (const Json::parse_error& e) {
        error = p.string() + ": " + e.what();
        return nullptr;
    }
}

void AssetDB::addPrefab(const std::string& name, Json object) {
    std::lock_guard lock(mutex_);
    prefabs_[name] = std::make_shared<const Json>(std::move(object));
}

std::map<std::string, AssetDB::Loader>& AssetDB::loaders() {
    static std::map<std::string, Loader> l;
    return l;
}

void AssetDB::registerKind(const std::string& kind, Loader loader) { loaders()[kind] = std::move(loader); }

std::shared_ptr<const void> AssetDB::asset(const std::string& kind, const std::string& name, std::string& error) {
    std::lock_guard lock(mutex_);
    auto key = std::make_pair(kind, name);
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
    auto text = readFile(p);
    if (!text) {
        error = "missing " + kind + " asset \"" + name + "\"";
        return nullptr;
    }
    Json doc = Json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        error = p.string() + ": not valid JSON";
        return nullptr;
    }
    std::string err;
    auto result = lit->second(doc, name, err);
    if (!result) {
        error = p.string() + ": " + err;
        return nullptr;
    }
    assets_[key] = result;
    return result;
}

void AssetDB::addAsset(const std::string& kind, const std::string& name, std::shared_ptr<const void> asset) {
    std::lock_guard lock(mutex_);
    assets_[std::make_pair(kind, name)] = std::move(asset);
}

}  // namespace engine
