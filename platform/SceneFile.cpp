// Scene loader. Two passes over a staged tree that belongs to no world: first every object and
// component is created (prefabs expanded, cycles refused), then fields are read, so references
// may point forwards. Contracts run last. Any error refuses the whole file.

#include "platform/SceneFile.h"

#include <set>

#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Log.h"

namespace engine {

std::unique_ptr<SceneObject> makeSceneContainer(const std::string& name) {
    auto o = std::make_unique<SceneObject>(name);
    o->isContainer_ = true;
    return o;
}

namespace {

const std::set<std::string> kObjectKeys = {"name", "tag", "active", "position", "rotation", "scale",
                                           "components", "children", "prefab"};
const std::set<std::string> kComponentKeys = {"type", "enabled", "fields"};

class Loader : public FieldContext {
public:
    Loader(AssetDB& assets, std::string file) : assets_(assets), file_(std::move(file)) {}

    SceneParseResult run(const Json& doc, bool runContracts) {
        SceneParseResult result;
        root_ = makeSceneContainer("scene");
        if (!doc.is_object()) {
            fail("", "the scene must be a JSON object with an array \"objects\"");
        } else {
            for (auto& [k, v] : doc.items())
                if (k != "objects" && k != "name") fail("", "unknown key \"" + k + "\"");
            if (!doc.contains("objects") || !doc["objects"].is_array()) {
                fail("", "the scene must have an array \"objects\"");
            } else {
                for (size_t i = 0; i < doc["objects"].size(); ++i)
                    build(doc["objects"][i], *root_, "", "objects[" + std::to_string(i) + "]", nullptr);
            }
        }
        // Fields; references may point anywhere in the staged scene, and prefab templates
        // created while reading add their own pending fields.
        for (size_t i = 0; i < pending_.size(); ++i) {
            Pending p = pending_[i];
            prefabRoot_ = p.prefabRoot;
            for (auto& [key, value] : p.fields.items()) {
                const FieldInfo* f = p.type->field(key);
                std::string where = p.type->name + "." + key;
                if (!f) {
                    fail(p.path, where + ": unknown field");
                    continue;
                }
                try {
                    f->read(*p.component, value, *this);
                } catch (const FieldError& e) {
                    fail(p.path, where + ": " + e.what());
                } catch (const Json::exception& e) {
                    fail(p.path, where + ": " + e.what());
                }
            }
        }
        if (errors_.empty() && runContracts) {
            for (auto& e : checkContracts(*root_)) errors_.push_back(file_ + ": " + e);
        }
        result.errors = std::move(errors_);
        result.root = std::move(root_);
        return result;
    }

    SceneObject* resolvePath(const std::string& path) override {
        if (path.rfind("./", 0) == 0 && prefabRoot_) return prefabRoot_->find(path.substr(2));
        if (path.empty()) return nullptr;
        SceneObject* o = root_->find(path);
        return o == root_.get() ? nullptr : o;
    }

    SceneObject* resolvePrefab(const std::string& name) override {
        if (auto it = templates_.find(name); it != templates_.end()) return it->second;
        if (!templateRoot_) {
            templateRoot_ = &root_->addChild("<templates>");
            templateRoot_->setActive(false);
        }
        size_t before = templateRoot_->childCount();
        SceneObject* saved = prefabRoot_;
        build(Json{{"prefab", name}}, *templateRoot_, "<templates>", "prefab " + name, nullptr);
        prefabRoot_ = saved;
        if (templateRoot_->childCount() == before) return nullptr;
        SceneObject* t = templateRoot_->child(templateRoot_->childCount() - 1);
        templates_[name] = t;
        return t;
    }

    std::shared_ptr<const void> resolveAsset(const std::string& kind, const std::string& name,
                                             std::string& error) override {
        return assets_.asset(kind, name, error);
    }

private:
    struct Pending {
        Component* component;
        const TypeInfo* type;
        Json fields;
        std::string path;
        SceneObject* prefabRoot;
    };

    void fail(const std::string& path, const std::string& message) {
        errors_.push_back(file_ + ": " + (path.empty() ? "" : path + ": ") + message);
    }

    // Resolves "prefab" keys: the prefab's JSON with this object's keys laid over it.
    bool expand(const Json& obj, const std::string& where, Json& out, std::vector<std::string>& used) {
        if (!obj.is_object()) {
            fail(where, "an object must be a JSON object");
            return false;
        }
        if (!obj.contains("prefab")) {
            out = obj;
            return true;
        }
        if (!obj["prefab"].is_string()) {
            fail(where, "\"prefab\" must be a text");
            return false;
        }
        std::string name = obj["prefab"];
        if (std::find(prefabStack_.begin(), prefabStack_.end(), name) != prefabStack_.end() ||
            std::find(used.begin(), used.end(), name) != used.end()) {
            std::string chain;
            for (auto& p : prefabStack_) chain += p + " -> ";
            for (auto& p : used) chain += p + " -> ";
            fail(where, "prefab cycle: " + chain + name);
            return false;
        }
        std::string err;
        auto base = assets_.prefab(name, err);
        if (!base) {
            fail(where, err);
            return false;
        }
        used.push_back(name);
        Json merged;
        if (!expand(*base, where + " (prefab " + name + ")", merged, used)) return false;
        for (auto& [k, v] : obj.items()) {
            if (k == "prefab" || k == "components" || k == "children") continue;
            merged[k] = v;
        }
        if (obj.contains("components")) {
            if (!obj["components"].is_array()) {
                fail(where, "\"components\" must be an array");
                return false;
            }
            if (!merged.contains("components")) merged["components"] = Json::array();
            std::map<std::string, int> seen;
            for (auto& oc : obj["components"]) {
                if (!oc.is_object() || !oc.contains("type") || !oc["type"].is_string()) {
                    fail(where, "a component needs a \"type\" text");
                    return false;
                }
                std::string type = oc["type"];
                int nth = seen[type]++;
                Json* match = nullptr;
                int count = 0;
                for (auto& mc : merged["components"])
                    if (mc.is_object() && mc.value("type", "") == type && count++ == nth) {
                        match = &mc;
                        break;
                    }
                if (!match) {
                    merged["components"].push_back(oc);
                    continue;
                }
                for (auto& [k, v] : oc.items()) {
                    if (k == "fields" && v.is_object()) {
                        if (!match->contains("fields")) (*match)["fields"] = Json::object();
                        for (auto& [fk, fv] : v.items()) (*match)["fields"][fk] = fv;
                    } else {
                        (*match)[k] = v;
                    }
                }
            }
        }
        if (obj.contains("children")) {
            if (!obj["children"].is_array()) {
                fail(where, "\"children\" must be an array");
                return false;
            }
            if (!merged.contains("children")) merged["children"] = Json::array();
            for (auto& ch : obj["children"]) merged["children"].push_back(ch);
        }
        out = std::move(merged);
        return true;
    }

    static bool readVec3(const Json& j, Vec3& v) {
        if (!j.is_array() || j.size() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            if (!j[i].is_number()) return false;
            v[i] = j[i].get<float>();
        }
        return true;
    }

    void build(const Json& raw, SceneObject& parent, const std::string& parentPath, const std::string& where,
               SceneObject* prefabRoot) {
        Json obj;
        std::vector<std::string> used;
        std::string at = parentPath.empty() ? where : parentPath + "/" + where;
        if (!expand(raw, at, obj, used)) return;
        std::string name = "Object";
        if (obj.contains("name")) {
            if (!obj["name"].is_string()) fail(at, "\"name\" must be a text");
            else name = obj["name"];
        }
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        for (auto& [k, v] : obj.items())
            if (!kObjectKeys.count(k)) fail(path, "unknown key \"" + k + "\"");
        SceneObject& o = parent.addChild(name);
        if (!used.empty()) prefabRoot = &o;  // "./" paths inside a prefab start here
        if (obj.contains("tag")) {
            if (!obj["tag"].is_string()) fail(path, "\"tag\" must be a text");
            else o.setTag(obj["tag"]);
        }
        if (obj.contains("active")) {
            if (!obj["active"].is_boolean()) fail(path, "\"active\" must be a bool");
            else o.setActive(obj["active"].get<bool>());
        }
        Vec3 v;
        if (obj.contains("position")) {
            if (readVec3(obj["position"], v)) o.transform().setLocalPosition(v);
            else fail(path, "\"position\" must be [x, y, z]");
        }
        if (obj.contains("rotation")) {
            if (readVec3(obj["rotation"], v)) o.transform().setLocalEulerAngles(v);
            else fail(path, "\"rotation\" must be [pitch, yaw, roll] in degrees");
        }
        if (obj.contains("scale")) {
            if (readVec3(obj["scale"], v)) o.transform().setLocalScale(v);
            else fail(path, "\"scale\" must be [x, y, z]");
        }
        if (obj.contains("components")) {
            if (!obj["components"].is_array()) {
                fail(path, "\"components\" must be an array");
            } else {
                for (auto& cj : obj["components"]) addComponent(cj, o, path, prefabRoot);
            }
        }
        prefabStack_.insert(prefabStack_.end(), used.begin(), used.end());
        if (obj.contains("children")) {
            if (!obj["children"].is_array()) {
                fail(path, "\"children\" must be an array");
            } else {
                for (size_t i = 0; i < obj["children"].size(); ++i)
                    build(obj["children"][i], o, path, "children[" + std::to_string(i) + "]", prefabRoot);
            }
        }
        prefabStack_.resize(prefabStack_.size() - used.size());
    }

    void addComponent(const Json& cj, SceneObject& o, const std::string& path, SceneObject* prefabRoot) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            fail(path, "a component needs a \"type\" text");
            return;
        }
        std::string typeName = cj["type"];
        for (auto& [k, v] : cj.items())
            if (!kComponentKeys.count(k)) fail(path, typeName + ": unknown key \"" + k + "\"");
        const TypeInfo* t = TypeRegistry::instance().find(typeName);
        if (!t || !t->create) {
            fail(path, "unknown component type \"" + typeName + "\"");
            return;
        }
        Component& c = o.addComponent(t->create(), t);
        if (cj.contains("enabled")) {
            if (!cj["enabled"].is_boolean()) fail(path, typeName + ".enabled: expected a bool");
            else c.setEnabled(cj["enabled"].get<bool>());
        }
        if (cj.contains("fields")) {
            if (!cj["fields"].is_object()) {
                fail(path, typeName + ": \"fields\" must be an object");
                return;
            }
            pending_.push_back({&c, t, cj["fields"], path, prefabRoot});
        }
    }

    AssetDB& assets_;
    std::string file_;
    std::vector<std::string> errors_;
    std::unique_ptr<SceneObject> root_;
    SceneObject* templateRoot_ = nullptr;
    SceneObject* prefabRoot_ = nullptr;
    std::map<std::string, SceneObject*> templates_;
    std::vector<Pending> pending_;
    std::vector<std::string> prefabStack_;
};

}  // namespace

SceneParseResult parseSceneJson(const Json& doc, const std::string& fileLabel, AssetDB& assets, bool runContracts) {
    Loader loader(assets, fileLabel);
    SceneParseResult r = loader.run(doc, runContracts);
    if (!r.errors.empty()) r.root.reset();
    return r;
}

SceneParseResult parseSceneText(const std::string& text, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts) {
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const Json::parse_error& e) {
        SceneParseResult r;
        r.errors.push_back(fileLabel + ": not valid JSON: " + e.what());
        return r;
    }
    return parseSceneJson(doc, fileLabel, assets, runContracts);
}

}  // namespace engine
