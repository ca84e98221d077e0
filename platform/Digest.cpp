/*
 * Walks a world once in a fixed order and feeds what it finds to an output class, which either
 * hashes it or writes it as text. digestWorld, quickDigest and describeWorld each pick an output
 * and run walkWorld, which brackets every section with begin and end; the outputs rely on that
 * pairing. StateHash turns values into 64-bit words and mixes them in sequence. The order and form
 * of those words are part of the result, so changing either makes digests differ from ones stored
 * earlier.
 */
#include "platform/Digest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/Reflection.h"
#include "platform/SceneObject.h"
#include "platform/World.h"

namespace engine {

namespace {

// Must stay odd: only then can multiplication modulo 2^64 be undone, which StateHash::word relies
// on.
constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;

uint64_t finish(uint64_t x) {  // splitmix64's finaliser
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Callers pass 9 digits for a float and 17 for a double, enough to tell any two finite values
// apart, so the text shows even a last-bit difference: 0.1f prints as 0.100000001. The longest
// such output is well under 40 characters.
std::string formatFloat(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return buf;
}

std::string vec(const float* v, int n) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? ", " : "") + formatFloat(v[i], 9);
    return s + "]";
}

// Root objects as sections: "scene:HUD", and "scene:HUD#2" for the second root of that name.
// Without named sections (the quick digest) the names are not made.
template <bool kNamed, class Fn>
void forEachRoot(const SceneObject& container, const char* prefix, Fn&& fn) {
    // Counted afresh for each container; the prefix keeps a scene root and a survivor of the same
    // name apart.
    std::map<std::string, int, std::less<>> seen;
    for (auto& child : container.children()) {
        std::string name;
        if constexpr (kNamed) {
            int n = ++seen[child->name()];
            name = std::string(prefix) + ":" + child->name();
            if (n > 1) name += "#" + std::to_string(n);
        }
        fn(name, *child);
    }
}

// One traversal for the hash and the text, so both always cover the same state.
template <class Out>
void walkObject(const SceneObject& o, const std::string& path, Out& out) {
    out.object(o, path);
    for (auto& c : o.components()) out.component(*c);
    // Children follow their parent's components, depth first. Outputs without paths get an empty
    // string, which spares building one per object.
    for (auto& child : o.children()) walkObject(*child, Out::kPaths ? path + "/" + child->name() : path, out);
}

// The section order is fixed: world, settings, scene roots, surviving roots, then extras in the
// caller's order. Reordering the extras therefore changes the full digest even if their values are
// the same.
template <class Out>
void walkWorld(const World& world, const DigestExtras& extras, Out& out) {
    out.begin("world");
    out.world(world);
    out.end();
    out.begin("settings");
    for (auto& [key, value] : world.settings().values()) out.setting(key, value);
    out.end();
    auto roots = [&](const SceneObject& container, const char* prefix) {
        forEachRoot<Out::kSections>(container, prefix,
                                    [&](const std::string& section, const SceneObject& root) {
                                        out.begin(section);
                                        walkObject(root, Out::kPaths ? root.name() : std::string(), out);
                                        out.end();
                                    });
    };
    roots(world.sceneRoot(), "scene");
    roots(world.persistentRoot(), "survivor");
    for (auto& [name, value] : extras) {
        out.begin("extra:" + name);
        out.extra(value);
        out.end();
    }
}

// The full digest has named sections and the component fields; the quick one neither: it is one
// stream over the same traversal.
template <bool kFull>
class HashOut {
public:
    static constexpr bool kPaths = false;
    static constexpr bool kSections = kFull;
    WorldDigest digest;

    void begin(std::string name) {
        // The quick digest returns before the reset, so its single stream runs on through all
        // sections.
        if constexpr (!kFull) return;
        name_ = std::move(name);
        section_ = StateHash{};
    }
    void end() {
        if constexpr (!kFull) {
            // Overwritten at the end of each section; the last one leaves the hash of the whole
            // stream.
            digest.value = section_.value();
            return;
        }
        uint64_t v = section_.value();
        // The name is hashed before it is moved into the section list below. Both name and section
        // hash enter the total, so renaming a root shows even if its contents hash alike.
        total_.text(name_);
        total_.word(v);
        digest.sections.push_back({std::move(name_), v});
        digest.value = total_.value();
    }
    void world(const World& w) {
        section_.text(w.activeSceneName());
        section_.word(w.frameCount());
        section_.f64(w.time());
        section_.f64(w.unscaledTime());
        section_.f32(w.timeScale());
    }
    void setting(const std::string& key, int32_t value) {
        section_.text(key);
        // Goes through uint32_t so that a negative value is not sign-extended: -1 enters as
        // 0xFFFFFFFF.
        section_.word(static_cast<uint32_t>(value));
    }
    void object(const SceneObject& o, const std::string&) {
        section_.text(o.name());
        section_.text(o.tag());
        const Transform& t = o.transform();
        const Vec3 &p = t.localPosition(), &s = t.localScale();
        const Quat& q = t.localRotation();
        // The ten floats of position, rotation and scale go in as five words, which halves the
        // mixing steps; that is why pairs straddle two of them, such as p.z with q.x.
        section_.f32x2(p.x, p.y);
        section_.f32x2(p.z, q.x);
        section_.f32x2(q.y, q.z);
        section_.f32x2(q.w, s.x);
        section_.f32x2(s.y, s.z);
        // Bit 0 is the active flag, the child count starts at bit 1 and the component count at bit
        // 33. An active object with 2 children and 3 components gives 1 + 4 + 3 * 2^33. The counts
        // show where each object's parts end, so moving a child to another parent changes the hash
        // even if the visiting order stays the same.
        section_.word((o.activeSelf() ? 1u : 0u) | uint64_t(o.childCount()) << 1 |
                      uint64_t(o.components().size()) << 33);
    }
    void component(const Component& c) {
        const TypeInfo* type = c.typeInfo();
        // A component without type information enters as "?" and its enabled flag alone. Field
        // values are hashed in the type's order without their names, so reordering fields in the
        // reflection data can change digests.
        if constexpr (kFull) section_.text(type ? std::string_view(type->name) : std::string_view("?"));
        section_.word(c.enabled() ? 1 : 0);
        if constexpr (kFull)
            if (type)
                for (auto& f : type->fields) section_.json(f.write(c));
    }
    void extra(const nlohmann::json& value) { section_.json(value); }

private:
    std::string name_;
    StateHash section_, total_;
};

class TextOut {
public:
    static constexpr bool kPaths = true;
    static constexpr bool kSections = true;
    std::string text;

    void begin(const std::string& name) { text += "[" + name + "]\n"; }
    void end() {}
    void world(const World& w) {
        text += "scene \"" + w.activeSceneName() + "\"\nframe " + std::to_string(w.frameCount()) + "\ntime " +
                formatFloat(w.time(), 17) + "\nunscaled time " + formatFloat(w.unscaledTime(), 17) +
                "\ntime scale " + formatFloat(w.timeScale(), 9) + "\n";
    }
    void setting(const std::string& key, int32_t value) {
        // dump quotes and escapes the key, so a line break inside it cannot split the line.
        text += nlohmann::json(key).dump() + " " + std::to_string(value) + "\n";
    }
    void object(const SceneObject& o, const std::string& path) {
        const Transform& t = o.transform();
        const Vec3 &p = t.localPosition(), &s = t.localScale();
        const Quat& q = t.localRotation();
        const float pv[3] = {p.x, p.y, p.z}, qv[4] = {q.x, q.y, q.z, q.w}, sv[3] = {s.x, s.y, s.z};
        // Only what departs from the usual is marked: inactive objects and tags other than
        // "Untagged". A plain object reads: HUD/Score at [0, 0, 0] rotation [0, 0, 0, 1] scale [1,
        // 1, 1].
        text += path + (o.activeSelf() ? "" : " (inactive)") +
                (o.tag() == "Untagged" ? "" : " tag \"" + o.tag() + "\"") + " at " + vec(pv, 3) +
                " rotation " + vec(qv, 4) + " scale " + vec(sv, 3) + "\n";
    }
    void component(const Component& c) {
        const TypeInfo* type = c.typeInfo();
        text += "  " + (type ? type->name : std::string("?")) + (c.enabled() ? "" : " (disabled)");
        if (type && !type->fields.empty()) {
            // A JSON object keeps its keys sorted, so fields print by name whatever their order in
            // the type.
            nlohmann::json fields = nlohmann::json::object();
            for (auto& f : type->fields) fields[f.name] = f.write(c);
            text += " " + fields.dump();
        }
        text += "\n";
    }
    void extra(const nlohmann::json& value) { text += value.dump() + "\n"; }
};

}  // namespace

// Each step is a bijection of the state for a given word and of the word for a given state, so two
// streams that differ in one word always end apart.
void StateHash::word(uint64_t v) {
    // Multiplication carries a difference only towards higher bits; the shift on the next line
    // brings it back down to the low ones.
    h_ = (h_ ^ v) * kMul;
    h_ ^= h_ >> 29;
}

void StateHash::bytes(const void* data, size_t size) {
    // The length goes first, so "ab" then "c" differs from "a" then "bc". It also tells apart
    // tails that look the same once padded with zeros, such as one byte and that byte followed by
    // a zero. Twelve bytes give three words: 12, the first eight bytes, and the last four padded.
    word(size);
    auto* p = static_cast<const unsigned char*>(data);
    for (; size >= 8; p += 8, size -= 8) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        word(v);
    }
    if (size) {
        uint64_t v = 0;
        std::memcpy(&v, p, size);
        word(v);
    }
}

void StateHash::f32(float v) {
    uint32_t bits;
    // Hashes the bits and not the number, so 0.0 and -0.0 differ although they compare equal.
    std::memcpy(&bits, &v, 4);
    word(bits);
}

void StateHash::f32x2(float a, float b) {
    uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    word(uint64_t(x) << 32 | y);
}

void StateHash::f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    word(bits);
}

void StateHash::json(const nlohmann::json& j) {
    using T = nlohmann::json::value_t;
    // The type goes first so that false, 0 and 0.0 hash apart. Signed and unsigned integers also
    // differ, so a field must keep the same JSON type to keep its hash.
    word(static_cast<uint64_t>(j.type()));
    switch (j.type()) {
        case T::null:
        case T::discarded:
            break;
        case T::boolean:
            word(j.get<bool>() ? 1 : 0);
            break;
        case T::number_integer:
            word(static_cast<uint64_t>(j.get<int64_t>()));
            break;
        case T::number_unsigned:
            word(j.get<uint64_t>());
            break;
        case T::number_float:
            f64(j.get<double>());
            break;
        case T::string:
            text(j.get_ref<const std::string&>());
            break;
        case T::binary:
            bytes(j.get_binary().data(), j.get_binary().size());
            break;
        case T::array:
            // The size marks where the array ends, so [[1], 2] and [[1, 2]] differ.
            word(j.size());
            for (auto& e : j) json(e);
            break;
        case T::object:
            word(j.size());
            // Items come in sorted key order, so the order of insertion does not affect the hash.
            for (auto& [k, v] : j.items()) {
                text(k);
                json(v);
            }
            break;
    }
}

uint64_t StateHash::value() const {
    // Works on a copy of the state, so more words can follow; HashOut reads its running total this
    // way after each section.
    return finish(h_);
}

WorldDigest digestWorld(const World& world, const DigestExtras& extras) {
    HashOut<true> out;
    walkWorld(world, extras, out);
    // A member of a local is not moved by itself on return, so std::move saves copying the section
    // list.
    return std::move(out.digest);
}

std::string describeWorld(const World& world, const DigestExtras& extras) {
    TextOut out;
    walkWorld(world, extras, out);
    return std::move(out.text);
}

uint64_t quickDigest(const World& world) {
    HashOut<false> out;
    // Takes no extras and hashes a different stream, so compare its value only with other quick
    // digests.
    walkWorld(world, {}, out);
    return out.digest.value;
}

std::string digestHex(uint64_t value) {
    // Sixteen digits and the terminating zero. Padding keeps the width fixed: 255 becomes
    // 00000000000000ff.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016" PRIx64, value);
    return buf;
}

bool parseDigestHex(std::string_view text, uint64_t& value) {
    // Exactly 16 digits fill 64 bits, so the shifts below lose nothing. Capitals are accepted too,
    // and `value` is left alone on failure.
    if (text.size() != 16) return false;
    uint64_t v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
        if (d < 0) return false;
        v = v << 4 | uint64_t(d);
    }
    value = v;
    return true;
}

}  // namespace engine
