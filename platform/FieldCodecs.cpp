/*
 * Holds the parts of the field codecs that need no template: number and colour reading, and the
 * lookup of objects and components named in a scene file. Bad input ends in a FieldError that says
 * what was expected. For references, a null result means the file said null, since a name that
 * cannot be found throws.
 */
#include "platform/FieldCodecs.h"

#include <cstdlib>

namespace engine {

std::string jsonTypeName(const Json& j) {
    // Must precede the general number test, which is true for integers as well.
    if (j.is_number_integer()) return "an integer";
    if (j.is_number()) return "a number";
    if (j.is_string()) return "a text";
    if (j.is_boolean()) return "a bool";
    if (j.is_null()) return "null";
    if (j.is_array()) return "an array";
    return "an object";
}

// Integers are accepted too, so 1 and 1.0 both work.
void readNumber(float& v, const Json& j) {
    if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
    if (!jsonToFloat(j, v)) throw FieldError("the number " + j.dump() + " is out of range");
}

void readNumber(double& v, const Json& j) {
    if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
    v = j.get<double>();
}

void FieldCodec<Color>::read(Color& c, const Json& j, FieldContext&) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!s.empty() && s[0] == '#' && (s.size() == 7 || s.size() == 9)) {
            auto hex = [&](size_t at) -> float {
                std::string part = s.substr(at, 2);
                char* end = nullptr;
                long v = std::strtol(part.c_str(), &end, 16);
                // strtol stops at the first character that is no hex digit: for "1G" it ends after
                // one character instead of two, and the text is refused.
                if (end != part.c_str() + 2) throw FieldError("bad colour \"" + s + "\"");
                return static_cast<float>(v) / 255.0f;
            };
            // "#FF8000" gives 255/255 = 1.0, 128/255 = about 0.502, 0 and, without an alpha pair,
            // 1.0.
            c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
            return;
        }
        throw FieldError("expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        throw FieldError("expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    // The preset alpha of 1 stays when the array has three numbers. Components are taken as given,
    // without clamping to 0..1.
    float v[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) throw FieldError("expected colour components as numbers");
        readNumber(v[i], j[i]);
    }
    c = {v[0], v[1], v[2], v[3]};
}

SceneObject* readObjectReference(const Json& j, FieldContext& ctx) {
    if (j.is_null()) return nullptr;
    if (j.is_string()) {
        SceneObject* o = ctx.resolvePath(j.get<std::string>());
        if (!o) throw FieldError("refers to a missing object \"" + j.get<std::string>() + "\"");
        return o;
    }
    // The size test refuses extra keys beside "prefab".
    if (j.is_object() && j.contains("prefab") && j["prefab"].is_string() && j.size() == 1) {
        SceneObject* o = ctx.resolvePrefab(j["prefab"].get<std::string>());
        if (!o) throw FieldError("refers to a missing prefab \"" + j["prefab"].get<std::string>() + "\"");
        return o;
    }
    throw FieldError("expected an object path, {\"prefab\": name} or null, got " + jsonTypeName(j));
}

Json writeObjectReference(const SceneObject* o) {
    if (!o) return nullptr;
    return o->path();
}

Component* readComponentReference(const Json& j, FieldContext& ctx,
                                  const std::function<bool(Component*)>& fits, const std::string& expected) {
    if (j.is_null()) return nullptr;
    std::string typeName;
    Json pathJson = j;
    // An object without "path" is passed on whole, so {"prefab": "Name"} works here too.
    if (j.is_object() && j.contains("path")) {
        pathJson = j["path"];
        if (j.contains("type")) {
            if (!j["type"].is_string()) throw FieldError("\"type\" must be a text");
            typeName = j["type"].get<std::string>();
        }
    }
    SceneObject* o = readObjectReference(pathJson, ctx);
    if (!o) return nullptr;
    // Takes the first component that passes both tests: it fits the field's class and, when "type"
    // is given, has exactly that type name.
    for (auto& c : o->components()) {
        if (!fits(c.get())) continue;
        if (!typeName.empty() && c->typeName() != typeName) continue;
        return c.get();
    }
    throw FieldError("object \"" + o->path() + "\" has no " + (typeName.empty() ? expected : typeName) +
                     " component");
}

}  // namespace engine
