// Scene loader. Two passes over a staged tree that belongs to no world: first every object and
// component is created (prefabs expanded, cycles refused), then fields are read, so references
// may point forwards. Contracts run last. Any error refuses the whole file.
//
// Cost in proportion to the file: the JSON document is walked once and never copied. A prefab
// instance is read as layers (the prefabs it builds on, then its own object) and every key is
// taken from the topmost layer that has it; pending fields point into the documents, which live
// until the fields are read. Errors name objects by path, made only when an error is reported.

#include "platform/SceneFile.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/Contract.h"
#include "platform/DataFile.h"
#include "platform/FieldCodecs.h"
#include "platform/Log.h"

namespace engine {

std::unique_ptr<SceneObject> makeSceneContainer(const std::string& name) {
    auto o = std::make_unique<SceneObject>(name);
    o->isContainer_ = true;
    return o;
}

namespace {

const Json* member(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

bool readVec3(const Json& j, Vec3& v) {
    if (!j.is_array() || j.size() != 3) return false;
    for (size_t i = 0; i < 3; ++i)
        if (!jsonToFloat(j[i], v[static_cast<glm::length_t>(i)])) return false;
    return true;
}

// The keys of one object's JSON, found in one pass over it.
struct ObjectKeys {
    const Json *name = nullptr, *tag = nullptr, *active = nullptr, *position = nullptr, *rotation = nullptr,
               *scale = nullptr, *components = nullptr, *children = nullptr, *prefab = nullptr;
    std::vector<const std::string*> unknown;

    explicit ObjectKeys(const Json& obj) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const std::string& k = it.key();
            const Json* v = &*it;
            if (k == "name")
                name = v;
            else if (k == "tag")
                tag = v;
            else if (k == "active")
                active = v;
            else if (k == "position")
                position = v;
            else if (k == "rotation")
                rotation = v;
            else if (k == "scale")
                scale = v;
            else if (k == "components")
                components = v;
            else if (k == "children")
                children = v;
            else if (k == "prefab")
                prefab = v;
            else
                unknown.push_back(&k);
        }
    }
};

// One object as the layers that make it: the prefabs it builds on (the deepest first), then its
// own JSON object. A key is read from the topmost layer that has it.
struct Layers {
    std::vector<ObjectKeys> keys;      // the deepest prefab first
    std::vector<std::string> prefabs;  // the prefab names used, outermost first
    template <class Member>
    const Json* find(Member m) const {
        for (auto it = keys.rbegin(); it != keys.rend(); ++it)
            if (const Json* v = (*it).*m) return v;
        return nullptr;
    }
};

// One layer of a component, its keys found in one pass.
struct ComponentLayer {
    const Json *type = nullptr, *enabled = nullptr, *fields = nullptr;
    std::vector<const std::string*> unknown;
    explicit ComponentLayer(const Json& c) {
        for (auto it = c.begin(); it != c.end(); ++it) {
            const std::string& k = it.key();
            if (k == "type")
                type = &*it;
            else if (k == "enabled")
                enabled = &*it;
            else if (k == "fields")
                fields = &*it;
            else
                unknown.push_back(&k);
        }
    }
};

// A component of an object with the layers it merges.
struct MergedComponent {
    const std::string* type;
    std::vector<ComponentLayer> layers;
};

using FieldList = std::vector<std::pair<const std::string*, const Json*>>;

constexpr size_t kMaxErrors = 100;

class Loader : public FieldContext {
public:
    Loader(AssetDB& assets, std::string file) : assets_(assets), file_(std::move(file)) {}

    SceneParseResult run(const Json& doc, bool runContracts) {
        SceneParseResult result;
        root_ = makeSceneContainer("scene");
        if (!doc.is_object()) {
            fail("", "the scene must be a JSON object with an array \"objects\"");
        } else {
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "objects" && it.key() != "name") fail("", "unknown key \"" + it.key() + "\"");
            const Json* objects = member(doc, "objects");
            if (!objects || !objects->is_array()) {
                fail("", "the scene must have an array \"objects\"");
            } else {
                for (size_t i = 0; i < objects->size(); ++i)
                    build((*objects)[i], *root_, i, "objects", nullptr, 0);
            }
        }
        readPendingFields();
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
        // The template's own fields point into this document: it lives as long as the loader.
        const Json& stub = synthetic_.emplace_back(Json{{"prefab", name}});
        build(stub, *templateRoot_, 0, "prefab " + name, nullptr, 1);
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
        FieldList fields;  // in key order, the topmost layer's value for each
        SceneObject* object;
        SceneObject* prefabRoot;
    };

    void fail(const std::string& path, const std::string& message) {
        // A file with a flood of faults is told by its first ones.
        if (errors_.size() == kMaxErrors)
            errors_.push_back(file_ + ": more errors follow; the first " + std::to_string(kMaxErrors) +
                              " are shown");
        if (errors_.size() > kMaxErrors) return;
        errors_.push_back(file_ + ": " + (path.empty() ? "" : path + ": ") + message);
    }
    void fail(const SceneObject& o, const std::string& message) { fail(o.path(), message); }

    // Where an object that is not built yet sits: "A/B/children[2]", "objects[0]".
    static std::string slot(const SceneObject& parent, size_t index, const std::string& list) {
        std::string p = parent.path();
        std::string s =
            list == "objects" || list == "children" ? list + "[" + std::to_string(index) + "]" : list;
        return p.empty() ? s : p + "/" + s;
    }

    // The prefab layers of obj; false (with an error) for a bad, missing or cyclic prefab.
    bool expand(const Json& obj, const SceneObject& parent, size_t index, const std::string& list,
                Layers& out) {
        std::vector<ObjectKeys> chain;  // obj first, then the prefabs it builds on
        // Where the object sits, made only for an error: "A/children[2] (prefab Door)".
        auto at = [&] {
            std::string w = slot(parent, index, list);
            for (auto& p : out.prefabs) w += " (prefab " + p + ")";
            return w;
        };
        const Json* cur = &obj;
        for (;;) {
            if (!cur->is_object()) {
                fail(at(), "an object must be a JSON object");
                return false;
            }
            chain.emplace_back(*cur);
            const Json* pf = chain.back().prefab;
            if (!pf) break;
            if (!pf->is_string()) {
                fail(at(), "\"prefab\" must be a text");
                return false;
            }
            const std::string& name = pf->get_ref<const std::string&>();
            if (std::find(prefabStack_.begin(), prefabStack_.end(), name) != prefabStack_.end() ||
                std::find(out.prefabs.begin(), out.prefabs.end(), name) != out.prefabs.end()) {
                std::string cycle;
                for (auto& p : prefabStack_) cycle += p + " -> ";
                for (auto& p : out.prefabs) cycle += p + " -> ";
                fail(at(), "prefab cycle: " + cycle + name);
                return false;
            }
            if (out.prefabs.size() >= static_cast<size_t>(kMaxPrefabLayers)) {
                fail(at(),
                     "prefabs build on each other more than " + std::to_string(kMaxPrefabLayers) + " deep");
                return false;
            }
            std::string err;
            auto base = assets_.prefab(name, err);
            if (!base) {
                fail(at(), err);
                return false;
            }
            keep_.push_back(base);
            out.prefabs.push_back(name);
            cur = base.get();
        }
        out.keys.assign(std::make_move_iterator(chain.rbegin()), std::make_move_iterator(chain.rend()));
        return true;
    }

    // Components of all layers: each layer's components merge into the n-th earlier component of
    // the same type, or come after them.
    bool mergeComponents(const Layers& layers, const SceneObject& o, std::vector<MergedComponent>& out) {
        for (size_t l = 0; l < layers.keys.size(); ++l) {
            const Json* list = layers.keys[l].components;
            if (!list) continue;
            if (!list->is_array()) {
                fail(o, "\"components\" must be an array");
                return false;
            }
            // Where each type sits among the components of the layers below.
            std::unordered_map<std::string_view, std::vector<size_t>> below;
            for (size_t i = 0; i < out.size(); ++i) below[*out[i].type].push_back(i);
            std::unordered_map<std::string_view, size_t> seen;
            for (const Json& cj : *list) {
                if (!cj.is_object()) {
                    fail(o, "a component needs a \"type\" text");
                    continue;
                }
                ComponentLayer layer(cj);
                if (!layer.type || !layer.type->is_string()) {
                    fail(o, "a component needs a \"type\" text");
                    continue;
                }
                const std::string& name = layer.type->get_ref<const std::string&>();
                size_t nth = seen[name]++;
                auto at = below.find(name);
                if (at != below.end() && nth < at->second.size()) {
                    out[at->second[nth]].layers.push_back(std::move(layer));
                } else {
                    out.push_back({&name, {}});
                    out.back().layers.push_back(std::move(layer));
                }
            }
        }
        return true;
    }

    void build(const Json& raw, SceneObject& parent, size_t index, const std::string& list,
               SceneObject* prefabRoot, int depth) {
        if (depth >= kMaxObjectNesting) {
            fail(slot(parent, index, list),
                 "objects nest deeper than " + std::to_string(kMaxObjectNesting) + " levels in \"children\"");
            return;
        }
        Layers layers;
        if (!expand(raw, parent, index, list, layers)) return;
        std::string name = "Object";
        bool badName = false;
        if (const Json* n = layers.find(&ObjectKeys::name)) {
            if (n->is_string())
                name = n->get_ref<const std::string&>();
            else
                badName = true;
        }
        SceneObject& o = parent.addChild(std::move(name));
        if (badName) fail(slot(parent, index, list), "\"name\" must be a text");
        for (const ObjectKeys& layer : layers.keys)
            for (const std::string* k : layer.unknown) fail(o, "unknown key \"" + *k + "\"");
        if (!layers.prefabs.empty()) prefabRoot = &o;  // "./" paths inside a prefab start here
        if (const Json* v = layers.find(&ObjectKeys::tag)) {
            if (!v->is_string())
                fail(o, "\"tag\" must be a text");
            else
                o.setTag(v->get<std::string>());
        }
        if (const Json* v = layers.find(&ObjectKeys::active)) {
            if (!v->is_boolean())
                fail(o, "\"active\" must be a bool");
            else
                o.setActive(v->get<bool>());
        }
        Vec3 vec;
        if (const Json* v = layers.find(&ObjectKeys::position)) {
            if (readVec3(*v, vec))
                o.transform().setLocalPosition(vec);
            else
                fail(o, "\"position\" must be [x, y, z]");
        }
        if (const Json* v = layers.find(&ObjectKeys::rotation)) {
            if (readVec3(*v, vec))
                o.transform().setLocalEulerAngles(vec);
            else
                fail(o, "\"rotation\" must be [pitch, yaw, roll] in degrees");
        }
        if (const Json* v = layers.find(&ObjectKeys::scale)) {
            if (readVec3(*v, vec))
                o.transform().setLocalScale(vec);
            else
                fail(o, "\"scale\" must be [x, y, z]");
        }
        std::vector<MergedComponent> components;
        if (mergeComponents(layers, o, components)) {
            for (auto& mc : components) addComponent(mc, o, prefabRoot);
        }
        prefabStack_.insert(prefabStack_.end(), layers.prefabs.begin(), layers.prefabs.end());
        size_t childIndex = 0;
        for (const ObjectKeys& layer : layers.keys) {
            const Json* children = layer.children;
            if (!children) continue;
            if (!children->is_array()) {
                fail(o, "\"children\" must be an array");
                continue;
            }
            for (const Json& ch : *children) build(ch, o, childIndex++, "children", prefabRoot, depth + 1);
        }
        prefabStack_.resize(prefabStack_.size() - layers.prefabs.size());
    }

    void addComponent(const MergedComponent& mc, SceneObject& o, SceneObject* prefabRoot) {
        const std::string& typeName = *mc.type;
        for (const ComponentLayer& layer : mc.layers)
            for (const std::string* k : layer.unknown) fail(o, typeName + ": unknown key \"" + *k + "\"");
        const TypeInfo* t = TypeRegistry::instance().find(typeName);
        if (!t || !t->create) {
            fail(o, "unknown component type \"" + typeName + "\"");
            return;
        }
        Component& c = o.addComponent(t->create(), t);
        const Json* enabled = nullptr;
        FieldList fields;
        for (const ComponentLayer& layer : mc.layers) {
            if (layer.enabled) enabled = layer.enabled;
            const Json* f = layer.fields;
            if (!f) continue;
            if (!f->is_object()) {
                fail(o, typeName + ": \"fields\" must be an object");
                return;
            }
            for (auto it = f->begin(); it != f->end(); ++it) fields.emplace_back(&it.key(), &*it);
        }
        if (enabled) {
            if (!enabled->is_boolean())
                fail(o, typeName + ".enabled: expected a bool");
            else
                c.setEnabled(enabled->get<bool>());
        }
        if (fields.empty()) return;
        if (mc.layers.size() > 1) {
            // Key order, the topmost layer winning (a stable sort keeps layer order within a key).
            std::stable_sort(fields.begin(), fields.end(),
                             [](auto& a, auto& b) { return *a.first < *b.first; });
            auto last = std::unique(fields.rbegin(), fields.rend(),
                                    [](auto& a, auto& b) { return *a.first == *b.first; });
            fields.erase(fields.begin(), last.base());
        }
        pending_.push_back({&c, t, std::move(fields), &o, prefabRoot});
    }

    // Fields; references may point anywhere in the staged scene, and prefab templates created
    // while reading add their own pending fields.
    void readPendingFields() {
        for (size_t i = 0; i < pending_.size(); ++i) {
            Pending p = std::move(pending_[i]);
            prefabRoot_ = p.prefabRoot;
            for (auto& [key, value] : p.fields) {
                const FieldInfo* f = p.type->field(*key);
                if (!f) {
                    fail(*p.object, p.type->name + "." + *key + ": unknown field");
                    continue;
                }
                try {
                    f->read(*p.component, *value, *this);
                } catch (const FieldError& e) {
                    fail(*p.object, p.type->name + "." + *key + ": " + e.what());
                } catch (const std::exception& e) {
                    // A library error while decoding a value is bad data too.
                    fail(*p.object, p.type->name + "." + *key + ": cannot be read: " + e.what());
                }
            }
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
    std::vector<std::shared_ptr<const Json>> keep_;  // prefab documents the pending fields point into
    std::deque<Json> synthetic_;
};

}  // namespace

SceneParseResult parseSceneJson(const Json& doc, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts) {
    SceneParseResult r;
    try {
        Loader loader(assets, fileLabel);
        r = loader.run(doc, runContracts);
    } catch (const std::exception& e) {
        r = {};
        r.errors.push_back(fileLabel + ": cannot be loaded: " + e.what());
    }
    if (!r.errors.empty()) r.root.reset();
    return r;
}

SceneParseResult parseSceneText(const std::string& text, const std::string& fileLabel, AssetDB& assets,
                                bool runContracts) {
    std::string error;
    auto doc = parseJsonText(text, fileLabel, error);
    if (!doc) {
        SceneParseResult r;
        r.errors.push_back(error);
        return r;
    }
    return parseSceneJson(*doc, fileLabel, assets, runContracts);
}

bool SceneCache::has(const std::string& sceneName) {
    std::string stamp = assets_.sceneStamp(sceneName);
    std::lock_guard lock(mutex_);
    auto it = entries_.find(sceneName);
    return it != entries_.end() && !stamp.empty() && it->second.stamp == stamp;
}

SceneParseResult SceneCache::stage(const std::string& sceneName) {
    std::string stamp = assets_.sceneStamp(sceneName);
    std::shared_ptr<const SceneObject> tree;
    {
        std::lock_guard lock(mutex_);
        auto it = entries_.find(sceneName);
        if (it != entries_.end() && !stamp.empty() && it->second.stamp == stamp) tree = it->second.tree;
    }
    if (tree) {
        SceneParseResult out;
        out.root = copyTree(*tree);
        return out;
    }
    std::string label, error;
    auto text = assets_.sceneText(sceneName, label, error);
    if (!text) {
        SceneParseResult r;
        r.errors.push_back(error);
        return r;
    }
    return stage(sceneName, stamp, *text, label);
}

SceneParseResult SceneCache::stage(const std::string& sceneName, const std::string& stamp,
                                   const std::string& text, const std::string& fileLabel) {
    ++parses_;
    SceneParseResult r = parseSceneText(text, fileLabel, assets_);
    if (!r.ok() || stamp.empty()) return r;
    // Kept only when every component can be copied; otherwise each load parses.
    std::vector<std::string> uncopied;
    auto copy = copyTree(*r.root, &uncopied);
    if (!uncopied.empty()) return r;
    std::shared_ptr<const SceneObject> tree(std::move(r.root));
    {
        std::lock_guard lock(mutex_);
        entries_[sceneName] = {stamp, tree};
    }
    SceneParseResult out;
    out.root = std::move(copy);
    return out;
}

void SceneCache::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace engine
