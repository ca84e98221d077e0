/*
 * Turns a parsed JSON mesh document into a Mesh. parseMeshAsset walks the document and gives each
 * entry of "parts" to readPart, which passes the vertex data through readAttribute and the
 * triangles through readIndices. Positions are read first, because their count fixes how many
 * normals, colours and uvs are accepted, how wide a binary index is and how large an index may be.
 * The helpers report trouble by throwing MeshError through fail; parseMeshAsset catches it and
 * returns false with the text. The mesh is built in a local and moved out at the end, so a refused
 * document leaves the caller's mesh as it was.
 */
#include "platform/MeshAsset.h"

#include "platform/DataFile.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace engine {

namespace {

// Carries the finished message from fail up to parseMeshAsset, which catches this type alone. An
// exception of another type passes through to the caller.
struct MeshError {
    std::string text;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw MeshError{where + ": " + what};
}

std::string number(size_t n) {
    return std::to_string(n);
}

// 0..63 for the base64 alphabet, 64 for '=', 255 for anything else.
struct Base64Table {
    uint8_t v[256];
    // Filled at compile time. Everything starts at 255, so a byte that no later line sets still
    // has its high bits on, which is what decodeBase64 tests for. 'A' becomes 0, 'a' 26 and '0'
    // 52.
    constexpr Base64Table() : v() {
        for (int i = 0; i < 256; ++i) v[i] = 255;
        for (int i = 0; i < 26; ++i) v['A' + i] = uint8_t(i), v['a' + i] = uint8_t(26 + i);
        for (int i = 0; i < 10; ++i) v['0' + i] = uint8_t(52 + i);
        v[int('+')] = 62;
        v[int('/')] = 63;
        v[int('=')] = 64;
    }
};
constexpr Base64Table kBase64;

// Little-endian loads; the files are written little-endian whatever the machine.
template <class T>
T load(const uint8_t* p) {
    // Copied byte by byte because p may point anywhere in a byte buffer, without the alignment
    // that T needs.
    uint8_t b[sizeof(T)];
    std::memcpy(b, p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}

// One attribute's numbers, grouped `width` to an entry: from base64 bytes of `Binary` (scaled by
// `unit`, for normals and colours) or from a JSON array of plain numbers. Calls put(entry, values).
template <class Binary, size_t Width, class Put>
size_t readAttribute(const Json& j, const std::string& where, float unit, size_t expected, Put put) {
    float v[Width];
    size_t entries = 0;
    // Sets entries, which both loops below run on. With a Width of 3, nine values make 3 entries
    // and ten are refused. An expected count of the largest size_t means that any count will do;
    // positions are read that way, since they set the count for the rest.
    auto checkCount = [&](size_t count) {
        if (count % Width)
            fail(where,
                 number(count) + " values is not a whole number of " + number(Width) + "-value entries");
        entries = count / Width;
        if (expected != std::numeric_limits<size_t>::max() && entries != expected)
            fail(where, number(entries) + " entries for " + number(expected) +
                            " positions (one per position is needed)");
    };
    if (j.is_string()) {
        // Kept between calls so that its memory is reused. The next string read by the same
        // instantiation on this thread overwrites it, so put must copy what it wants to keep.
        thread_local std::vector<uint8_t> bytes;
        if (!decodeBase64(j.get_ref<const std::string&>(), bytes)) fail(where, "not valid base64");
        if (bytes.size() % sizeof(Binary))
            fail(where, number(bytes.size()) + " bytes is not a whole number of values");
        checkCount(bytes.size() / sizeof(Binary));
        const uint8_t* p = bytes.data();
        for (size_t e = 0; e < entries; ++e) {
            // A stored int8 of 127 with a unit of 1/127 gives 1, and a uint8 of 255 with 1/255
            // gives 1.
            for (size_t k = 0; k < Width; ++k, p += sizeof(Binary)) v[k] = float(load<Binary>(p)) * unit;
            // Integers cannot fail this, but four raw bytes read as a float can be NaN or
            // infinity. The reported position counts single values: component 1 of entry 2 at
            // width 3 is [7].
            for (size_t k = 0; k < Width; ++k)
                if (!std::isfinite(v[k]))
                    fail(where + "[" + number(e * Width + k) + "]", "not a finite number");
            put(e, v);
        }
        return entries;
    }
    if (!j.is_array()) fail(where, "expected base64 text or an array of numbers");
    // All types are checked before the first get, so a stray text or null is reported under its
    // own position.
    for (size_t i = 0; i < j.size(); ++i)
        if (!j[i].is_number()) fail(where + "[" + number(i) + "]", "expected a number");
    checkCount(j.size());
    for (size_t e = 0; e < entries; ++e) {
        for (size_t k = 0; k < Width; ++k) {
            // The unit is not applied here, since plain numbers are already in their final scale.
            // A double such as 1e39 is finite yet beyond a float's range, so both conditions are
            // needed before the conversion.
            double d = j[e * Width + k].get<double>();
            // Every value becomes a float.
            if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max()))
                fail(where + "[" + number(e * Width + k) + "]", "not a finite number");
            v[k] = float(d);
        }
        put(e, v);
    }
    return entries;
}

// Indices from base64 of `Binary` or a JSON array, each checked against the vertex count.
template <class Binary>
void readIndices(const Json& j, const std::string& at, size_t vertices, std::vector<uint32_t>& out) {
    // Works on the double, before the conversion to unsigned, so that -1 and 2.5 can still be told
    // from valid indices. The caller must pass at least one vertex, or vertices - 1 in the message
    // would wrap; readPart refuses empty positions first.
    auto check = [&](size_t i, double v) {
        if (v < 0 || v != std::floor(v))
            fail(at + "[" + number(i) + "]", "expected a whole number of at least 0");
        if (v >= double(vertices))
            fail(at + "[" + number(i) + "]", (v < 1e15 ? number(size_t(v)) : Json(v).dump()) +
                                                 " is past the last vertex, " + number(vertices - 1));
    };
    if (j.is_string()) {
        thread_local std::vector<uint8_t> bytes;
        if (!decodeBase64(j.get_ref<const std::string&>(), bytes)) fail(at, "not valid base64");
        if (bytes.size() % sizeof(Binary))
            fail(at, number(bytes.size()) + " bytes is not a whole number of values");
        out.resize(bytes.size() / sizeof(Binary));
        for (size_t i = 0; i < out.size(); ++i) {
            Binary v = load<Binary>(bytes.data() + i * sizeof(Binary));
            // A cheap integer comparison for the usual case. When it fails, check sees the same
            // value as a double and throws with the message.
            if (v >= vertices) check(i, double(v));
            out[i] = v;
        }
    } else if (j.is_array()) {
        out.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) fail(at + "[" + number(i) + "]", "expected a number");
            double v = j[i].get<double>();
            check(i, v);
            out[i] = uint32_t(v);
        }
    } else {
        fail(at, "expected base64 text or an array of numbers");
    }
    // An empty list is refused along with a count such as 7, which leaves a triangle unfinished.
    if (out.empty() || out.size() % 3)
        fail(at, number(out.size()) + " indices is not a whole number of triangles");
}

Vec3 vec3(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        fail(where, "expected [x, y, z]");
    Vec3 v;
    if (!jsonToFloat(j[0], v.x) || !jsonToFloat(j[1], v.y) || !jsonToFloat(j[2], v.z))
        fail(where, "not finite");
    return v;
}

// A missing key yields the fallback, but a key that is present must hold a number above 0; a bad
// value never falls back.
float positiveNumber(const Json& pose, const char* key, float fallback, const std::string& where) {
    if (!pose.contains(key)) return fallback;
    const Json& j = pose[key];
    float f = 0;
    if (!jsonToFloat(j, f) || f <= 0) fail(where + "." + key, "expected a positive number");
    return f;
}

// Refuses names that no kind knows first, then fields that belong to another kind, so a radius on
// a walker is an error and not silently dropped.
MeshPose readPose(const Json& j) {
    const std::string where = "pose";
    if (!j.is_object()) fail(where, "expected an object");
    for (auto& [k, v] : j.items())
        if (k != "kind" && k != "stride" && k != "bob" && k != "radius")
            fail(where + "." + k, "unknown field");
    MeshPose p;
    if (!j.contains("kind") || !j["kind"].is_string())
        fail(where + ".kind", "expected \"walker\" or \"wheel\"");
    const std::string& kind = j["kind"].get_ref<const std::string&>();
    if (kind == "walker") {
        p.kind = MeshPose::Kind::Walker;
        p.stride = positiveNumber(j, "stride", 1.0f, where);
        if (j.contains("bob")) {
            // Zero is allowed here, which is why bob does not go through positiveNumber. Without
            // the key, the default from MeshPose stays.
            if (!jsonToFloat(j["bob"], p.bob) || p.bob < 0)
                fail(where + ".bob", "expected a number of at least 0");
        }
        if (j.contains("radius")) fail(where + ".radius", "only a wheel has a radius");
    } else if (kind == "wheel") {
        p.kind = MeshPose::Kind::Wheel;
        if (!j.contains("radius")) fail(where + ".radius", "a wheel needs its rolling radius");
        p.radius = positiveNumber(j, "radius", 1.0f, where);
        if (j.contains("stride") || j.contains("bob")) fail(where, "stride and bob belong to a walker");
    } else if (kind == "cutaway") {
        p.kind = MeshPose::Kind::Cutaway;
        // The "kind" entry itself is the one field counted.
        if (j.size() > 1) fail(where, "a cutaway takes no other fields");
    } else {
        fail(where + ".kind", "expected \"walker\", \"wheel\" or \"cutaway\", got \"" + kind + "\"");
    }
    return p;
}

// The names readPart accepts. A new part field has to be added here as well as read there, or
// files that use it are refused.
const std::set<std::string>& partKeys() {
    static const std::set<std::string> keys = {"name", "material", "positions", "normals", "colors",
                                               "uvs",  "indices",  "pivot",     "parent"};
    return keys;
}

// The index serves two purposes: it names the part in errors, and it limits which parents the part
// may have.
MeshPart readPart(const Json& j, size_t index) {
    const std::string where = "parts[" + number(index) + "]";
    if (!j.is_object()) fail(where, "expected an object");
    for (auto& [k, v] : j.items())
        if (!partKeys().count(k)) fail(where + "." + k, "unknown field");
    MeshPart part;
    if (j.contains("name")) {
        if (!j["name"].is_string()) fail(where + ".name", "expected a text");
        part.name = j["name"].get<std::string>();
    }
    if (j.contains("material")) {
        if (!j["material"].is_number_integer() || j["material"].get<int64_t>() < 0 ||
            j["material"].get<int64_t>() > 255)
            fail(where + ".material", "expected a material index from 0 to 255");
        part.material = j["material"].get<int>();
    }
    for (const char* key : {"positions", "normals", "indices"})
        if (!j.contains(key)) fail(where + "." + key, "missing");

    const size_t any = std::numeric_limits<size_t>::max();
    const std::string at = where + ".";
    // Appended one at a time because the count is not known yet. The other attributes are resized
    // to n and filled by entry number.
    size_t n = readAttribute<float, 3>(
        j["positions"], at + "positions", 1.0f, any,
        [&](size_t, const float* v) { part.positions.emplace_back(v[0], v[1], v[2]); });
    // An empty array or an empty text passes readAttribute with 0 entries, so it is stopped here,
    // before the index check relies on a last vertex.
    if (n == 0) fail(where + ".positions", "a part needs at least one triangle");
    part.normals.resize(n);
    readAttribute<int8_t, 3>(j["normals"], at + "normals", 1.0f / 127.0f, n, [&](size_t e, const float* v) {
        Vec3 d{v[0], v[1], v[2]};
        float len = glm::length(d);
        // Written as a negated comparison so that a NaN length fails too. The smallest nonzero
        // int8 normal has a length of 1/127, about 0.008, so the limit catches just the zero
        // vector in binary data. What is stored has length 1.
        if (!(len > 1e-3f)) fail(where + ".normals[" + number(e) + "]", "a normal of length 0");
        part.normals[e] = d / len;
    });
    if (j.contains("colors")) {
        part.colors.resize(n);
        readAttribute<uint8_t, 4>(j["colors"], at + "colors", 1.0f / 255.0f, n,
                                  [&](size_t e, const float* v) {
                                      part.colors[e] = Color{v[0], v[1], v[2], v[3]};
                                  });
    }
    if (j.contains("uvs")) {
        part.uvs.resize(n);
        readAttribute<float, 2>(j["uvs"], at + "uvs", 1.0f, n,
                                [&](size_t e, const float* v) { part.uvs[e] = Vec2(v[0], v[1]); });
    }
    // With 65536 vertices the highest index is 65535, the largest uint16. The base64 text does not
    // say how wide its values are, so the writer has to follow this same rule.
    if (n <= 65536)
        readIndices<uint16_t>(j["indices"], at + "indices", n, part.indices);
    else
        readIndices<uint32_t>(j["indices"], at + "indices", n, part.indices);

    if (j.contains("pivot")) part.pivot = vec3(j["pivot"], where + ".pivot");
    if (j.contains("parent")) {
        const Json& p = j["parent"];
        // A parent has to come earlier in the array, so the links cannot form a loop and walking
        // the parts in order meets a parent before its children. Part 0 can have only -1.
        if (!p.is_number_integer() || p.get<int64_t>() < -1 || p.get<int64_t>() >= int64_t(index))
            fail(where + ".parent", "expected the index of an earlier part (0 to " +
                                        std::to_string(int64_t(index) - 1) + ") or -1");
        part.parent = p.get<int>();
    }
    return part;
}

}  // namespace

// Sizes the output for unpadded text, writes through a pointer and shortens it if the last group
// is padded. Empty text succeeds with no bytes. After a false return, out may hold bytes from the
// groups before the bad one.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    if (text.size() % 4) return false;
    out.resize(text.size() / 4 * 3);
    uint8_t* o = out.data();
    const auto* t = reinterpret_cast<const unsigned char*>(text.data());
    size_t groups = text.size() / 4;
    for (size_t g = 0; g < groups; ++g, t += 4) {
        uint8_t a = kBase64.v[t[0]], b = kBase64.v[t[1]], c = kBase64.v[t[2]], d = kBase64.v[t[3]];
        // Letters, digits, '+' and '/' give at most 63, six bits. Padding (64) and foreign
        // characters (255) both set bit 6, so one test on the combined value covers all four.
        if ((a | b | c | d) >= 64) {
            // Padding: only in the last group, only at its end ("xx==" or "xxx=").
            if (g + 1 != groups || a >= 64 || b >= 64 || (c == 64 && d != 64) || c > 64 || d > 64)
                return false;
            // "TQ==" has a = 19 and b = 16, which makes 0x4D0000 and so the single byte 0x4D. With
            // one '=', c supplies the bits for a second byte.
            uint32_t bits = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c == 64 ? 0 : c) << 6;
            *o++ = uint8_t(bits >> 16);
            if (c != 64) *o++ = uint8_t(bits >> 8);
            out.resize(size_t(o - out.data()));
            return true;
        }
        uint32_t bits = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
        o[0] = uint8_t(bits >> 16);
        o[1] = uint8_t(bits >> 8);
        o[2] = uint8_t(bits);
        o += 3;
    }
    return true;
}

// A linear search that gives the first match when several parts share a name, and -1 when there is
// none.
int Mesh::partIndex(std::string_view partName) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == partName) return int(i);
    return -1;
}

// Writes out only on success and error only on failure.
bool parseMeshAsset(const Json& doc, const std::string& name, Mesh& out, std::string& error) {
    try {
        if (!doc.is_object()) fail("mesh", "expected an object with \"parts\" or \"blendShapes\"");
        for (auto& [k, v] : doc.items())
            if (k != "parts" && k != "pose" && k != "blendShapes") fail(k, "unknown field");
        if (!doc.contains("parts") && !doc.contains("blendShapes"))
            fail("parts", "missing (a mesh needs parts or blendShapes)");
        Mesh m;
        m.name = name;
        if (doc.contains("blendShapes")) {
            const Json& b = doc["blendShapes"];
            if (!b.is_array()) fail("blendShapes", "expected an array of names");
            for (size_t i = 0; i < b.size(); ++i) {
                if (!b[i].is_string()) fail("blendShapes[" + number(i) + "]", "expected a name");
                m.blendShapes.push_back(b[i].get<std::string>());
            }
        }
        if (doc.contains("parts")) {
            const Json& parts = doc["parts"];
            if (!parts.is_array() || parts.empty()) fail("parts", "expected an array of at least one part");
            m.parts.reserve(parts.size());
            for (size_t i = 0; i < parts.size(); ++i) m.parts.push_back(readPart(parts[i], i));
            // The bounds start inside out, so the first vertex replaces both. They cover positions
            // as stored, with no pivot or pose applied; a mesh with just blend shapes skips this
            // and keeps the defaults.
            m.boundsMin = Vec3(std::numeric_limits<float>::max());
            m.boundsMax = Vec3(std::numeric_limits<float>::lowest());
            for (auto& p : m.parts)
                for (auto& v : p.positions) {
                    m.boundsMin = glm::min(m.boundsMin, v);
                    m.boundsMax = glm::max(m.boundsMax, v);
                }
        }
        if (doc.contains("pose")) m.pose = readPose(doc["pose"]);
        out = std::move(m);
        return true;
    } catch (const MeshError& e) {
        error = e.text;
        return false;
    }
}

}  // namespace engine
