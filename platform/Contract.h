#pragma once
// Scene contracts: what a component needs of its scene (children at positions, references set,
// array sizes). The scene loader runs them on a staged scene and refuses it when one fails.

#include <string>
#include <string_view>
#include <vector>

#include "platform/SceneObject.h"

namespace engine {

class ContractCheck {
public:
    explicit ContractCheck(std::string context = {}) : context_(std::move(context)) {}

    void setContext(std::string context) { context_ = std::move(context); }
    void fail(const std::string& message) {
        errors_.push_back(context_.empty() ? message : context_ + ": " + message);
    }
    bool require(bool condition, const std::string& message) {
        if (!condition) fail(message);
        return condition;
    }
    // A descendant of base by relative path ("2/0"); reports what it is for when missing.
    SceneObject* requireChild(const SceneObject* base, std::string_view path, std::string_view what);
    // The same by child positions only ("2/0").
    SceneObject* requireChildAt(const SceneObject* base, std::string_view path, std::string_view what);
    template <class T>
    bool requireSet(const T& ref, std::string_view field) {
        return require(static_cast<bool>(ref), std::string(field) + " is not set");
    }
    template <class V>
    bool requireSize(const V& container, size_t atLeast, std::string_view field) {
        return require(container.size() >= atLeast, std::string(field) + " holds " +
                                                        std::to_string(container.size()) +
                                                        " entries, needs " + std::to_string(atLeast));
    }
    template <class T>
    T* requireComponent(SceneObject* o, std::string_view what) {
        if (!o) return nullptr;
        T* c = o->getComponent<T>();
        if (!c) fail(std::string(what) + " (" + o->path() + ") has no " + typeid(T).name());
        return c;
    }

    const std::vector<std::string>& errors() const { return errors_; }
    bool ok() const { return errors_.empty(); }

private:
    std::string context_;
    std::vector<std::string> errors_;
};

// Runs the contracts of every component under root; each problem names the object path and type.
std::vector<std::string> checkContracts(const SceneObject& root);

}  // namespace engine
