/*
 * Maps each supported C++ field type to JSON and back through specializations of FieldCodec. read
 * checks the JSON and throws FieldError when it does not suit the field, write produces the value
 * for a scene file, and typeName names the type. Codecs whose values can point at scene objects or
 * components also have remap, which redirects those references through a mapping from one object
 * to another. Composite codecs call the codec of their element, so errors and remapping pass
 * through nested arrays.
 */
#pragma once
// Field types a component may register: numbers, bools, texts, vectors, colours, enums, arrays,
// references to objects and to components, and named assets. A reference in a scene file is a path
// from the scene root ("Levels/6/4"), null, or {"prefab": "Name"} for an object template.

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Assets.h"
#include "platform/DataFile.h"
#include "platform/EnumRange.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/SceneObject.h"

namespace engine {

std::string jsonTypeName(const Json& j);

template <>
struct FieldCodec<bool> {
    static std::string typeName() { return "bool"; }
    // Strict on purpose of type: 0 and 1 are integers here and are refused.
    static void read(bool& v, const Json& j, FieldContext&) {
        if (!j.is_boolean()) throw FieldError("expected a bool, got " + jsonTypeName(j));
        v = j.get<bool>();
    }
    static Json write(bool v) { return v; }
};

template <>
struct FieldCodec<int> {
    static std::string typeName() { return "int"; }
    static void read(int& v, const Json& j, FieldContext&) {
        if (!j.is_number_integer()) throw FieldError("expected an integer, got " + jsonTypeName(j));
        // The two branches exist because the JSON library stores large non-negative integers as
        // unsigned. Read as int64_t, 18446744073709551615 would turn into -1 and pass the range
        // test; compared as uint64_t it exceeds 2147483647 and is refused.
        if (j.is_number_unsigned() ? j.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                   : (j.get<int64_t>() < std::numeric_limits<int>::min() ||
                                      j.get<int64_t>() > std::numeric_limits<int>::max()))
            throw FieldError("integer out of the 32-bit range");
        v = j.get<int>();
    }
    static Json write(int v) { return v; }
};

// A number a float can hold (a double field takes any finite number).
void readNumber(float& v, const Json& j);
// The overload is chosen by the field's type, so a double keeps its full precision and skips the
// float range test.
void readNumber(double& v, const Json& j);

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static std::string typeName() { return "number"; }
    static void read(T& v, const Json& j, FieldContext&) { readNumber(v, j); }
    static Json write(T v) { return v; }
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    // Gives a readable compile error when an enum has no range declared, in place of one about an
    // incomplete type.
    static_assert(
        requires { EnumRange<E>::first + EnumRange<E>::last; },
        "an enum field needs engine::EnumRange<E> beside the enum");
    static std::string typeName() { return "enum"; }
    static void read(E& v, const Json& j, FieldContext&) {
        // Enums are stored as their integer value; an enumerator's name is not accepted.
        if (!j.is_number_integer())
            throw FieldError("expected an integer (enum value), got " + jsonTypeName(j));
        constexpr long long first = EnumRange<E>::first, last = EnumRange<E>::last;
        bool inRange = j.is_number_unsigned() ? j.get<uint64_t>() <= uint64_t(last)
                                              : j.get<int64_t>() >= first && j.get<int64_t>() <= last;
        // With a range of 0 to 1, the value 2 is refused with "enum value 2 is out of range (0 to
        // 1)".
        if (!inRange)
            throw FieldError("enum value " + j.dump() + " is out of range (" + std::to_string(first) +
                             " to " + std::to_string(last) + ")");
        v = static_cast<E>(j.get<int64_t>());
    }
    static Json write(E v) { return static_cast<std::underlying_type_t<E>>(v); }
};

template <>
struct FieldCodec<std::string> {
    static std::string typeName() { return "text"; }
    static void read(std::string& v, const Json& j, FieldContext&) {
        if (!j.is_string()) throw FieldError("expected a text, got " + jsonTypeName(j));
        v = j.get<std::string>();
    }
    static Json write(const std::string& v) { return v; }
};

// One codec for float vectors of any length N; the array must have exactly N numbers. Components
// are stored as they are read, so an error at the third leaves the first two already changed.
template <glm::length_t N>
struct FieldCodec<glm::vec<N, float, glm::defaultp>> {
    using V = glm::vec<N, float, glm::defaultp>;
    static std::string typeName() { return "vector" + std::to_string(N); }
    static void read(V& v, const Json& j, FieldContext&) {
        if (!j.is_array() || j.size() != N)
            throw FieldError("expected an array of " + std::to_string(N) + " numbers");
        for (glm::length_t i = 0; i < N; ++i) {
            if (!j[i].is_number()) throw FieldError("expected an array of " + std::to_string(N) + " numbers");
            readNumber(v[i], j[i]);
        }
    }
    static Json write(const V& v) {
        Json a = Json::array();
        for (glm::length_t i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};

// A rotation is stored as three Euler angles. Different angles can describe the same rotation, so
// the angles written may differ from those once read although the orientation agrees.
template <>
struct FieldCodec<Quat> {
    static std::string typeName() { return "rotation"; }
    static void read(Quat& q, const Json& j, FieldContext& ctx) {
        Vec3 e;
        FieldCodec<Vec3>::read(e, j, ctx);
        q = quatFromEuler(e);
    }
    static Json write(const Quat& q) { return FieldCodec<Vec3>::write(eulerFromQuat(q)); }
};

template <>
struct FieldCodec<Color> {
    static std::string typeName() { return "colour"; }
    static void read(Color& c, const Json& j, FieldContext&);
    // Writes four numbers even for a colour read from "#RRGGBB"; the array form accepts them back.
    static Json write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static std::string typeName() { return "array of " + FieldCodec<T>::typeName(); }
    static void read(std::vector<T>& v, const Json& j, FieldContext& ctx) {
        if (!j.is_array()) throw FieldError("expected an array, got " + jsonTypeName(j));
        // Elements are default-constructed and then filled in this separate array, so an error in
        // one of them leaves the field's old contents in place.
        std::vector<T> out(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            try {
                FieldCodec<T>::read(out[i], j[i], ctx);
            } catch (const FieldError& e) {
                // Adds the index at each level: a bad third element inside the second inner array
                // is reported as "[1]: [2]: " and the cause.
                throw FieldError("[" + std::to_string(i) + "]: " + e.what());
            }
        }
        v = std::move(out);
    }
    static Json write(const std::vector<T>& v) {
        Json a = Json::array();
        for (auto& e : v) a.push_back(FieldCodec<T>::write(e));
        return a;
    }
    // Exists only if the element's codec has a remap of its own. An array of numbers therefore has
    // none, and code can test for that at compile time.
    static void remap(std::vector<T>& v, const RefRemap& m) requires requires(T& e) {
        FieldCodec<T>::remap(e, m);
    }
    {
        for (auto& e : v) FieldCodec<T>::remap(e, m);
    }
};

SceneObject* readObjectReference(const Json& j, FieldContext& ctx);
Json writeObjectReference(const SceneObject* o);

template <>
struct FieldCodec<Ref<SceneObject>> {
    static std::string typeName() { return "object"; }
    static void read(Ref<SceneObject>& r, const Json& j, FieldContext& ctx) {
        r = Ref<SceneObject>(readObjectReference(j, ctx));
    }
    static Json write(const Ref<SceneObject>& r) { return writeObjectReference(r.get()); }
    static void remap(Ref<SceneObject>& r, const RefRemap& m) {
        // An empty reference stays empty and the mapping is not called for it.
        if (auto* o = r.get()) r = Ref<SceneObject>(m(o));
    }
};

// The component of an object: "path", or {"path": "...", "type": "TypeName"} to pick one type.
Component* readComponentReference(const Json& j, FieldContext& ctx,
                                  const std::function<bool(Component*)>& fits, const std::string& expected);

// Covers a reference to any class derived from Component. The match is by dynamic_cast, so a field
// of a base class accepts a component of a derived one.
template <class C>
struct FieldCodec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string typeName() { return "component reference"; }
    static void read(Ref<C>& r, const Json& j, FieldContext& ctx) {
        // The registered name serves the error text alone; a class that is not registered is
        // reported as "component".
        const TypeInfo* t = TypeRegistry::instance().find(typeid(C));
        Component* c = readComponentReference(
            j, ctx, [](Component* x) { return dynamic_cast<C*>(x) != nullptr; }, t ? t->name : "component");
        // The cast cannot fail for a component that passed the test above, so the result is null
        // just when the file said null.
        r = Ref<C>(dynamic_cast<C*>(c));
    }
    static Json write(const Ref<C>& r) { return writeObjectReference(r ? &r->sceneObject() : nullptr); }
    static void remap(Ref<C>& r, const RefRemap& m) {
        C* c = r.get();
        if (!c) return;
        SceneObject* from = &c->sceneObject();
        SceneObject* to = m(from);
        // The mapping returned the same object, so the reference already points at the right
        // component.
        if (to == from) return;
        // Same position among the object's components.
        const auto& fc = from->components();
        // Relies on both objects listing their components in the same order: a reference to the
        // component at index 2 moves to index 2 of the other object. If that one is of an
        // unrelated class, the cast makes the reference null; if the other object has too few
        // components, the reference stays as it was.
        for (size_t i = 0; i < fc.size(); ++i)
            if (fc[i].get() == c && i < to->components().size()) {
                r = Ref<C>(dynamic_cast<C*>(to->components()[i].get()));
                return;
            }
    }
};

// Refers to an asset by name and keeps the loaded data beside it. JSON null clears both.
template <class T>
struct FieldCodec<Asset<T>> {
    static std::string typeName() { return std::string(T::assetKind) + " asset"; }
    static void read(Asset<T>& a, const Json& j, FieldContext& ctx) {
        if (j.is_null()) {
            a = {};
            return;
        }
        if (!j.is_string())
            throw FieldError("expected the name of a " + std::string(T::assetKind) + " asset");
        std::string err;
        auto p = ctx.resolveAsset(T::assetKind, j.get<std::string>(), err);
        // Tested before the field is touched, so a failed lookup keeps the old name and pointer
        // together.
        if (!p) throw FieldError(err);
        a.name = j.get<std::string>();
        // The cast is unchecked: it relies on resolveAsset returning a T for the kind
        // T::assetKind.
        a.ptr = std::static_pointer_cast<const T>(p);
    }
    // The pointer decides, not the name: without loaded data, null is written even if a name is
    // set.
    static Json write(const Asset<T>& a) { return a.ptr ? Json(a.name) : Json(nullptr); }
};

}  // namespace engine
