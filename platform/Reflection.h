#pragma once
// The reflection registry. Every component type registers, in a static reflect() beside its class,
// its fields (name -> member pointer) and operations (name -> member function taking nothing or one
// bool, int, float, string or scene-object argument). The scene loader, scene event lists, named
// messages and delayed calls all look names up here.

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/Ref.h"

namespace engine {

class Component;
class Collider;
class SceneObject;
using Json = nlohmann::json;

enum class ArgKind { None, Bool, Int, Float, String, Object };
const char* toString(ArgKind kind);

using Arg = std::variant<std::monostate, bool, int, float, std::string, Ref<SceneObject>>;
ArgKind kindOf(const Arg& arg);

// A field value that cannot be used: the loader adds file, object path, component and field.
struct FieldError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a field reader may ask of the scene it is being read into.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Object by path from the scene root ("Levels/6/4"); null when there is none.
    virtual SceneObject* resolvePath(const std::string& path) = 0;
    // The template object of a prefab, kept inactive by the scene; null when there is none.
    virtual SceneObject* resolvePrefab(const std::string& name) = 0;
    // A loaded asset of a kind; null with a message in error when it cannot be had.
    virtual std::shared_ptr<const void> resolveAsset(const std::string& kind, const std::string& name,
                                                     std::string& error) = 0;
};

// Maps objects of a copied template to their copies (instantiate keeps inner references inside the copy).
using RefRemap = std::function<SceneObject*(SceneObject*)>;

// Read, write and remap one field type. Specialise for new field types next to the type.
template <class T, class Enable = void>
struct FieldCodec;

template <class T>
concept HasFieldCodec = requires {
    FieldCodec<T>::typeName();
};

struct FieldInfo {
    std::string name;
    std::string typeName;
    std::function<void(Component&, const Json&, FieldContext&)> read;  // throws FieldError
    std::function<Json(const Component&)> write;
    std::function<void(Component&, const RefRemap&)> remap;  // empty for fields without references
};

struct OpInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    // self is the component (or, for the scene-object pseudo type, the SceneObject).
    std::function<void(void* self, const Arg&)> call;
};

class ContractCheck;

struct StringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The per-frame hooks a component type overrides; the world lists a component only under those,
// and physics reports a trigger contact's enter, stay or exit only to those that override it.
enum FrameHook : uint8_t {
    kUpdateHook = 1,
    kFixedUpdateHook = 2,
    kLateUpdateHook = 4,
    kTriggerEnterHook = 8,
    kTriggerStayHook = 16,
    kTriggerExitHook = 32,
};
inline constexpr uint8_t kTriggerHooks = kTriggerEnterHook | kTriggerStayHook | kTriggerExitHook;
inline constexpr uint8_t kAllFrameHooks = kUpdateHook | kFixedUpdateHook | kLateUpdateHook | kTriggerHooks;

namespace detail {
// Whether T has a hook of its own: the member that `&T::hook` names is not the base class's
// do-nothing one. A hook that cannot be named from here (not public) counts as its own.
template <class T>
constexpr bool ownsUpdate() {
    if constexpr (requires { &T::update; })
        return !std::is_same_v<decltype(&T::update), void (Component::*)()>;
    else
        return true;
}
template <class T>
constexpr bool ownsFixedUpdate() {
    if constexpr (requires { &T::fixedUpdate; })
        return !std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>;
    else
        return true;
}
template <class T>
constexpr bool ownsTriggerEnter() {
    if constexpr (requires { &T::onTriggerEnter; })
        return !std::is_same_v<decltype(&T::onTriggerEnter), void (Component::*)(Collider&)>;
    else
        return true;
}
template <class T>
constexpr bool ownsTriggerStay() {
    if constexpr (requires { &T::onTriggerStay; })
        return !std::is_same_v<decltype(&T::onTriggerStay), void (Component::*)(Collider&)>;
    else
        return true;
}
template <class T>
constexpr bool ownsTriggerExit() {
    if constexpr (requires { &T::onTriggerExit; })
        return !std::is_same_v<decltype(&T::onTriggerExit), void (Component::*)(Collider&)>;
    else
        return true;
}
template <class T>
constexpr bool ownsLateUpdate() {
    if constexpr (requires { &T::lateUpdate; })
        return !std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>;
    else
        return true;
}
}  // namespace detail

template <class T>
constexpr uint8_t frameHooksOf() {
    return uint8_t((detail::ownsUpdate<T>() ? kUpdateHook : 0) |
                   (detail::ownsFixedUpdate<T>() ? kFixedUpdateHook : 0) |
                   (detail::ownsLateUpdate<T>() ? kLateUpdateHook : 0) |
                   (detail::ownsTriggerEnter<T>() ? kTriggerEnterHook : 0) |
                   (detail::ownsTriggerStay<T>() ? kTriggerStayHook : 0) |
                   (detail::ownsTriggerExit<T>() ? kTriggerExitHook : 0));
}

struct TypeInfo {
    std::string name;
    uint8_t frameHooks = kAllFrameHooks;
    std::type_index type = typeid(void);
    bool isObjectType = false;  // the scene-object pseudo type ("SceneObject")
    bool isStaticType = false;  // operations that need no target (e.g. "SceneManager")
    std::function<std::unique_ptr<Component>()> create;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldInfo> fields;
    std::unordered_map<std::string, OpInfo, StringHash, std::equal_to<>> ops;
    std::vector<std::function<void(const Component&, ContractCheck&)>> contracts;

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;  // includes the operations every component has
};

class TypeRegistry {
public:
    static TypeRegistry& instance();

    TypeInfo& add(const std::string& name, std::type_index type);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    std::vector<const TypeInfo*> all() const;
    // Operations every component type has ("setEnabled").
    const OpInfo* commonOp(std::string_view name) const;
    void addCommonOp(OpInfo op);

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, TypeInfo*, StringHash, std::equal_to<>> byName_;
    std::unordered_map<std::type_index, TypeInfo*> byType_;
    std::unordered_map<std::string, OpInfo, StringHash, std::equal_to<>> commonOps_;
};

namespace detail {

template <class A>
struct ArgTraits;
template <>
struct ArgTraits<void> {
    static constexpr ArgKind kind = ArgKind::None;
};
template <>
struct ArgTraits<bool> {
    static constexpr ArgKind kind = ArgKind::Bool;
    static bool get(const Arg& a) { return std::get<bool>(a); }
};
template <>
struct ArgTraits<int> {
    static constexpr ArgKind kind = ArgKind::Int;
    static int get(const Arg& a) { return std::get<int>(a); }
};
template <>
struct ArgTraits<float> {
    static constexpr ArgKind kind = ArgKind::Float;
    static float get(const Arg& a) { return std::get<float>(a); }
};
template <>
struct ArgTraits<std::string> {
    static constexpr ArgKind kind = ArgKind::String;
    static const std::string& get(const Arg& a) { return std::get<std::string>(a); }
};
template <>
struct ArgTraits<SceneObject*> {
    static constexpr ArgKind kind = ArgKind::Object;
    static SceneObject* get(const Arg& a) { return std::get<Ref<SceneObject>>(a).get(); }
};

template <class A>
using Decayed = std::conditional_t<std::is_enum_v<std::decay_t<A>>, int, std::decay_t<A>>;

}  // namespace detail

// Fluent registration: Reflect<GameManager>("GameManager").field("times", &GameManager::times).op(...)
template <class T>
class Reflect {
public:
    explicit Reflect(const std::string& name) : info_(TypeRegistry::instance().add(name, typeid(T))) {
        info_.frameHooks = frameHooksOf<T>();
        if constexpr (std::is_default_constructible_v<T>) {
            info_.create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        if constexpr (std::is_copy_constructible_v<T>) {
            info_.clone = [](const Component& c) {
                return std::unique_ptr<Component>(std::make_unique<T>(static_cast<const T&>(c)));
            };
        }
        info_.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    }

    template <class F>
    Reflect& field(const std::string& name, F T::*member) {
        static_assert(HasFieldCodec<F>, "no FieldCodec for this field type");
        FieldInfo f;
        f.name = name;
        f.typeName = FieldCodec<F>::typeName();
        f.read = [member](Component& c, const Json& j, FieldContext& ctx) {
            FieldCodec<F>::read(static_cast<T&>(c).*member, j, ctx);
        };
        f.write = [member](const Component& c) {
            return FieldCodec<F>::write(static_cast<const T&>(c).*member);
        };
        if constexpr (requires(F & v, const RefRemap& m) { FieldCodec<F>::remap(v, m); }) {
            f.remap = [member](Component& c, const RefRemap& m) {
                FieldCodec<F>::remap(static_cast<T&>(c).*member, m);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R>
    Reflect& op(const std::string& name, R (T::*fn)()) {
        addOp(name, ArgKind::None, [fn](void* self, const Arg&) { (static_cast<T*>(self)->*fn)(); });
        return *this;
    }
    template <class R, class A>
    Reflect& op(const std::string& name, R (T::*fn)(A)) {
        using D = detail::Decayed<A>;
        using Traits = detail::ArgTraits<D>;
        addOp(name, Traits::kind, [fn](void* self, const Arg& a) {
            if constexpr (std::is_enum_v<std::decay_t<A>>)
                (static_cast<T*>(self)->*fn)(static_cast<std::decay_t<A>>(Traits::get(a)));
            else
                (static_cast<T*>(self)->*fn)(Traits::get(a));
        });
        return *this;
    }

    // Declares what the component needs of its scene; run by the scene check.
    Reflect& contract(void (T::*fn)(ContractCheck&) const) {
        info_.contracts.push_back(
            [fn](const Component& c, ContractCheck& check) { (static_cast<const T&>(c).*fn)(check); });
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    void addOp(const std::string& name, ArgKind kind, std::function<void(void*, const Arg&)> call) {
        info_.ops[name] = OpInfo{name, kind, std::move(call)};
    }
    TypeInfo& info_;
};

// Calls an operation by name on a component with an argument; false (and an error line) when the
// operation does not exist or the argument does not fit.
bool callOperation(Component& target, std::string_view op, const Arg& arg = {});

}  // namespace engine
