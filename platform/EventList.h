#pragma once
// Scene event lists: calls bound in the scene file (target object, component type, operation,
// optional argument) followed by handlers added at run time. Removing all run-time handlers keeps
// the bound calls.

#include <functional>
#include <string>
#include <vector>

#include "platform/FieldCodecs.h"
#include "platform/Reflection.h"

namespace engine {

struct BoundCall {
    Ref<SceneObject> target;
    const TypeInfo* type = nullptr;
    const OpInfo* op = nullptr;
    Arg arg;
    bool dynamic = false;  // passes the event's own argument instead of arg
};

class SceneEventList {
public:
    using Handler = std::function<void()>;
    using ArgHandler = std::function<void(const Arg&)>;

    void invoke(const Arg& eventArg = {});
    int addListener(Handler h);
    int addArgListener(ArgHandler h);
    void removeListener(int id);
    void removeAllListeners();

    void addBound(BoundCall call) { bound_.push_back(std::move(call)); }
    const std::vector<BoundCall>& bound() const { return bound_; }
    std::vector<BoundCall>& bound() { return bound_; }
    size_t listenerCount() const { return listeners_.size(); }

private:
    struct Listener {
        int id;
        ArgHandler fn;
    };
    std::vector<BoundCall> bound_;
    std::vector<Listener> listeners_;
    int nextId_ = 1;
};

// Runs one bound call now; false when its target is gone or lacks the component.
bool runBoundCall(const BoundCall& call, const Arg& eventArg = {});
// Converts arg to kind (int <-> float, int -> bool); false when it does not fit.
bool convertArg(const Arg& arg, ArgKind kind, Arg& out);

template <>
struct FieldCodec<SceneEventList> {
    static std::string typeName() { return "event list"; }
    // [{"target": "Path", "type": "GameManager", "op": "Next", "arg": 3}, ...]
    static void read(SceneEventList& list, const Json& j, FieldContext& ctx);
    static Json write(const SceneEventList& list);
    static void remap(SceneEventList& list, const RefRemap& m) {
        for (auto& c : list.bound())
            if (auto* o = c.target.get()) c.target = Ref<SceneObject>(m(o));
    }
};

}  // namespace engine
