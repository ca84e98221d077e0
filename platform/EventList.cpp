/*
 * Reads, writes and fires lists of calls that a scene file binds by name. Loading resolves type,
 * operation and target through the registry and the field context, and converts a fixed argument
 * to the kind the operation takes, so mistakes in the file surface as a FieldError. Firing runs
 * the bound calls first, then the run-time listeners in the order they were added. Loading and
 * firing share convertArg, so both follow the same conversion rules.
 */
#include "platform/EventList.h"

#include "platform/DataFile.h"

#include <cmath>

#include "platform/Log.h"

namespace engine {

bool convertArg(const Arg& arg, ArgKind kind, Arg& out) {
    ArgKind have = kindOf(arg);
    if (have == kind) {
        out = arg;
        return true;
    }
    if (kind == ArgKind::None) {  // an operation without argument ignores one
        out = std::monostate{};
        return true;
    }
    if (have == ArgKind::Int && kind == ArgKind::Float) {
        out = static_cast<float>(std::get<int>(arg));
        return true;
    }
    if (have == ArgKind::Float && kind == ArgKind::Int) {
        float f = std::get<float>(arg);
        // A fraction would be lost, so 2.5 is refused rather than cut to 2.
        if (std::floor(f) != f) return false;
        out = static_cast<int>(f);
        return true;
    }
    if (have == ArgKind::Int && kind == ArgKind::Bool) {
        out = std::get<int>(arg) != 0;
        return true;
    }
    return false;
}

// A call that has an operation must also have a type, since the type is read without a check. The
// argument is converted before the target is looked up, so a wrong argument is logged even when
// the target is gone.
bool runBoundCall(const BoundCall& call, const Arg& eventArg) {
    if (!call.op) return false;
    const Arg& arg = call.dynamic ? eventArg : call.arg;
    Arg converted;
    if (!convertArg(arg, call.op->arg, converted)) {
        Log::error("Event call " + call.type->name + "." + call.op->name + " takes " +
                   toString(call.op->arg));
        return false;
    }
    if (call.type->isStaticType) {
        call.op->call(nullptr, converted);
        return true;
    }
    SceneObject* target = call.target.get();
    if (!target) return false;
    if (call.type->isObjectType) {
        call.op->call(target, converted);
        return true;
    }
    // Picks the first component whose type record is the very one bound; a component registered
    // under another type does not match. The loop ends right after the call, so it does not walk
    // on through a component list the call may have changed.
    for (auto& c : target->components()) {
        if (c->destroyRequested() && !c->typeInfo()) continue;
        if (c->typeInfo() == call.type) {
            call.op->call(c.get(), converted);
            return true;
        }
    }
    Log::warning("Event target " + target->path() + " has no " + call.type->name);
    return false;
}

void SceneEventList::invoke(const Arg& eventArg) {
    // Copies: a call may change the list it is fired from.
    std::vector<BoundCall> bound = bound_;
    for (auto& c : bound) runBoundCall(c, eventArg);
    if (listeners_.empty()) return;
    // Copied after the bound calls have run: a listener that a bound call adds still fires this
    // time, while one added by another listener waits for the next invoke.
    std::vector<Listener> listeners = listeners_;
    for (auto& l : listeners) l.fn(eventArg);
}

int SceneEventList::addListener(Handler h) {
    // Both kinds of listener draw ids from one counter, which removeAllListeners does not reset,
    // so an old id does not match a listener added later.
    int id = nextId_++;
    listeners_.push_back({id, [fn = std::move(h)](const Arg&) { fn(); }});
    return id;
}

int SceneEventList::addArgListener(ArgHandler h) {
    int id = nextId_++;
    listeners_.push_back({id, std::move(h)});
    return id;
}

void SceneEventList::removeListener(int id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

void SceneEventList::removeAllListeners() {
    listeners_.clear();
}

// Builds a separate list and puts the entry's index in front of its own errors, as in "[2]: ".
void FieldCodec<SceneEventList>::read(SceneEventList& list, const Json& j, FieldContext& ctx) {
    if (!j.is_array()) throw FieldError("expected an array of calls, got " + jsonTypeName(j));
    SceneEventList out;
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        std::string at = "[" + std::to_string(i) + "]: ";
        if (!e.is_object()) throw FieldError(at + "expected {\"target\", \"type\", \"op\", \"arg\"}");
        // A misspelt key such as "agr" becomes a load error instead of being silently ignored.
        for (auto& [k, v] : e.items())
            if (k != "target" && k != "type" && k != "op" && k != "arg" && k != "dynamic")
                throw FieldError(at + "unknown key \"" + k + "\"");
        if (!e.contains("type") || !e["type"].is_string()) throw FieldError(at + "\"type\" must be a text");
        if (!e.contains("op") || !e["op"].is_string()) throw FieldError(at + "\"op\" must be a text");
        BoundCall call;
        std::string typeName = e["type"];
        call.type = TypeRegistry::instance().find(typeName);
        if (!call.type) throw FieldError(at + "unknown component type \"" + typeName + "\"");
        call.op = call.type->op(e["op"].get<std::string>());
        if (!call.op)
            throw FieldError(at + typeName + " has no operation \"" + e["op"].get<std::string>() + "\"");
        // A static type needs no target, and one given in the file is not looked at.
        if (!call.type->isStaticType) {
            if (!e.contains("target")) throw FieldError(at + "\"target\" is missing");
            SceneObject* target = readObjectReference(e["target"], ctx);
            if (!target) throw FieldError(at + "\"target\" is null");
            if (!call.type->isObjectType) {
                bool has = false;
                for (auto& c : target->components()) has = has || c->typeInfo() == call.type;
                if (!has)
                    throw FieldError(at + "target \"" + target->path() + "\" has no " + typeName +
                                     " component");
            }
            call.target = Ref<SceneObject>(target);
        }
        call.dynamic = e.value("dynamic", false);
        if (e.contains("arg") && !call.dynamic) {
            const Json& a = e["arg"];
            // The JSON kind decides the raw value, and convertArg then fits it to the operation.
            // With a float operation, "arg": 3 is read as int 3 and stored as 3.0f.
            Arg raw;
            if (a.is_boolean())
                raw = a.get<bool>();
            else if (a.is_number_integer()) {
                int32_t i = 0;
                if (!jsonToInt32(a, i))
                    throw FieldError(at + "the argument " + a.dump() + " is out of the 32-bit range");
                raw = int(i);
            } else if (a.is_number()) {
                float f = 0;
                if (!jsonToFloat(a, f))
                    throw FieldError(at + "the argument " + a.dump() + " is out of range");
                raw = f;
            } else if (a.is_string() && call.op->arg == ArgKind::Object)
                raw = Ref<SceneObject>(readObjectReference(a, ctx));
            else if (a.is_string())
                raw = a.get<std::string>();
            else if (a.is_null() && call.op->arg == ArgKind::Object)
                raw = Ref<SceneObject>();
            else
                throw FieldError(at + "unusable argument");
            // Has to come before convertArg, which accepts any argument for an operation that
            // takes none.
            if (call.op->arg == ArgKind::None)
                throw FieldError(at + typeName + "." + call.op->name + " takes no argument");
            if (!convertArg(raw, call.op->arg, call.arg))
                throw FieldError(at + typeName + "." + call.op->name + " takes " + toString(call.op->arg) +
                                 ", not " + toString(kindOf(raw)));
        } else if (!call.dynamic && call.op->arg != ArgKind::None) {
            throw FieldError(at + typeName + "." + call.op->name + " needs a " + toString(call.op->arg) +
                             " \"arg\"");
        }
        out.addBound(std::move(call));
    }
    // Reached when all entries were read, so an error leaves the old list as it was. The
    // assignment also replaces any run-time listeners.
    list = std::move(out);
}

Json FieldCodec<SceneEventList>::write(const SceneEventList& list) {
    Json a = Json::array();
    for (auto& c : list.bound()) {
        Json e;
        if (c.target) e["target"] = c.target->path();
        e["type"] = c.type ? c.type->name : "";
        e["op"] = c.op ? c.op->name : "";
        if (c.dynamic) e["dynamic"] = true;
        std::visit(
            [&](auto&& v) {
                using V = std::decay_t<decltype(v)>;
                // An object argument is written as its path and an empty one gets no "arg" key,
                // which is how a dynamic call read from a file comes out.
                if constexpr (std::is_same_v<V, Ref<SceneObject>>) {
                    e["arg"] = writeObjectReference(v.get());
                } else if constexpr (!std::is_same_v<V, std::monostate>) {
                    e["arg"] = v;
                }
            },
            c.arg);
        a.push_back(e);
    }
    return a;
}

}  // namespace engine
