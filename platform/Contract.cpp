/*
 * Looks up the children a component depends on and runs the contracts registered for each
 * component type over a scene tree. Failures are collected as text rather than thrown, so one pass
 * reports the problems of the whole tree.
 */
#include "platform/Contract.h"

namespace engine {

SceneObject* ContractCheck::requireChild(const SceneObject* base, std::string_view path,
                                         std::string_view what) {
    // A null base is reported, not dereferenced, so lookups can be chained on an earlier failed
    // result.
    if (!base) {
        fail(std::string(what) + ": its parent is missing");
        return nullptr;
    }
    SceneObject* o = base->find(path);
    if (!o) fail(std::string(what) + ": " + base->path() + " has no child " + std::string(path));
    return o;
}

SceneObject* ContractCheck::requireChildAt(const SceneObject* base, std::string_view path,
                                           std::string_view what) {
    if (!base) {
        fail(std::string(what) + ": its parent is missing");
        return nullptr;
    }
    SceneObject* o = base->childAt(path);
    if (!o) fail(std::string(what) + ": " + base->path() + " has no child at " + std::string(path));
    return o;
}

namespace {
void walk(const SceneObject& o, std::vector<std::string>& errors) {
    for (auto& c : o.components()) {
        const TypeInfo* t = c->typeInfo();
        if (!t) continue;
        for (auto& contract : t->contracts) {
            // A fresh check per contract gives its messages the right object path and type name.
            ContractCheck check(o.path() + ": " + t->name);
            contract(*c, check);
            errors.insert(errors.end(), check.errors().begin(), check.errors().end());
        }
    }
    for (auto& ch : o.children()) walk(*ch, errors);
}
}  // namespace

std::vector<std::string> checkContracts(const SceneObject& root) {
    std::vector<std::string> errors;
    walk(root, errors);
    return errors;
}

}  // namespace engine
