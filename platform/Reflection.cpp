/*
 * Finds component types, their fields and their operations by text name and calls an operation on
 * a live component. One process-wide registry owns a TypeInfo per name, with a second map keyed by
 * C++ type. A call goes from the target's type to its operation, then through argument conversion
 * to the registered function.
 */
#include "platform/Reflection.h"

#include "platform/Component.h"
#include "platform/EventList.h"
#include "platform/Log.h"

namespace engine {

const char* toString(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "none";
        case ArgKind::Bool:
            return "bool";
        case ArgKind::Int:
            return "int";
        case ArgKind::Float:
            return "float";
        case ArgKind::String:
            return "text";
        case ArgKind::Object:
            return "object";
    }
    return "?";
}

// The cases follow the order of alternatives in Arg: index 2 is int, so it gives Int. Reordering
// the variant means reordering these cases.
ArgKind kindOf(const Arg& arg) {
    switch (arg.index()) {
        case 0:
            return ArgKind::None;
        case 1:
            return ArgKind::Bool;
        case 2:
            return ArgKind::Int;
        case 3:
            return ArgKind::Float;
        case 4:
            return ArgKind::String;
        default:
            return ArgKind::Object;
    }
}

// The pointer leads into the fields vector, so registering another field on the type can
// invalidate it.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    auto it = ops.find(n);
    if (it != ops.end()) return &it->second;
    // Common operations expect a component as self, which these two kinds of type do not have, so
    // the search ends here.
    if (isObjectType || isStaticType) return nullptr;
    return TypeRegistry::instance().commonOp(n);
}

TypeRegistry& TypeRegistry::instance() {
    static TypeRegistry r;
    return r;
}

TypeInfo& TypeRegistry::add(const std::string& name, std::type_index type) {
    if (auto it = byName_.find(name); it != byName_.end()) {
        // Registering again (tests call registerAll more than once) starts the type afresh.
        TypeInfo& t = *it->second;
        // Must run before the reset below, which overwrites t.type and with it the old key.
        byType_.erase(t.type);
        // Assigning in place keeps the TypeInfo's address valid for holders, but FieldInfo and
        // OpInfo pointers taken from it earlier are gone.
        t = TypeInfo{};
        t.name = name;
        t.type = type;
        byType_[type] = &t;
        return t;
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->type = type;
    TypeInfo* raw = info.get();
    types_.push_back(std::move(info));
    byName_[name] = raw;
    if (type != std::type_index(typeid(void))) byType_[type] = raw;
    return *raw;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_) out.push_back(t.get());
    return out;
}

const OpInfo* TypeRegistry::commonOp(std::string_view name) const {
    auto it = commonOps_.find(name);
    return it == commonOps_.end() ? nullptr : &it->second;
}

void TypeRegistry::addCommonOp(OpInfo op) {
    std::string n = op.name;
    commonOps_[n] = std::move(op);
}

bool callOperation(Component& target, std::string_view name, const Arg& arg) {
    const TypeInfo* t = target.typeInfo();
    // A target without type info can still answer the common operations.
    const OpInfo* op = t ? t->op(name) : TypeRegistry::instance().commonOp(name);
    if (!op) {
        Log::error("No operation " + std::string(name) + " on " + target.typeName() + " of " + target.name());
        return false;
    }
    Arg converted;
    if (!convertArg(arg, op->arg, converted)) {
        Log::error("Operation " + target.typeName() + "." + op->name + " takes " + toString(op->arg) +
                   ", not " + toString(kindOf(arg)));
        return false;
    }
    op->call(&target, converted);
    return true;
}

}  // namespace engine
