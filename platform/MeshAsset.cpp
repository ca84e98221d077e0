#include "platform/MeshAsset.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace engine {

namespace {

struct MeshError {
    std::string text;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) {
    throw MeshError{where + ": " + what};
}

std::string number(size_t n) {
    return std::to_string(n);
}

int8_t base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return int8_t(c - 'A');
    if (c >= 'a' && c <= 'z') return int8_t(c - 'a' + 26);
    if (c >= '0' && c <= '9') return int8_t(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Little-endian loads; the files are written little-endian whatever the machine.
template <class T>
T load(const uint8_t* p) {
    uint8_t b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = p[i];
    if constexpr (std::endian::native == std::endian::big)
        for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
    T v;
    std::memcpy(&v, b, sizeof(T));
    return v;
}

// The raw values of one attribute, either base64 of `Binary` or a JSON array of numbers.
template <class Binary>
std::vector<double> values(const Json& j, const std::string& where) {
    std::vector<double> out;
    if (j.is_string()) {
        std::vector<uint8_t> bytes;
        if (!decodeBase64(j.get_ref<const std::string&>(), bytes)) fail(where, "not valid base64");
        if (bytes.size() % sizeof(Binary))
            fail(where, number(bytes.size()) + " bytes is not a whole number of values");
        out.resize(bytes.size() / sizeof(Binary));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = double(load<Binary>(bytes.data() + i * sizeof(Binary)));
        return out;
    }
    if (!j.is_array()) fail(where, "expected base64 text or an array of numbers");
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) fail(where + "[" + number(i) + "]", "expected a number");
        out.push_back(j[i].get<double>());
    }
    return out;
}

void checkFinite(const std::vector<double>& v, const std::string& where) {
    for (size_t i = 0; i < v.size(); ++i)
        if (!std::isfinite(v[i])) fail(where + "[" + number(i) + "]", "not a finite number");
}

// Attribute values grouped `width` to a vertex; the count must match the positions' when given.
std::vector<double> attribute(const Json& part, const char* key, const std::string& where, size_t width,
                              bool binaryIsInt8, bool binaryIsUint8, size_t vertices) {
    std::string at = where + "." + key;
    const Json& j = part[key];
    std::vector<double> v = binaryIsInt8    ? values<int8_t>(j, at)
                            : binaryIsUint8 ? values<uint8_t>(j, at)
                                            : values<float>(j, at);
    if (j.is_string()) {
        if (binaryIsInt8)
            for (double& x : v) x /= 127.0;
        if (binaryIsUint8)
            for (double& x : v) x /= 255.0;
    }
    checkFinite(v, at);
    if (v.size() % width)
        fail(at, number(v.size()) + " values is not a whole number of " + number(width) + "-value entries");
    if (vertices != std::numeric_limits<size_t>::max() && v.size() / width != vertices)
        fail(at, number(v.size() / width) + " entries for " + number(vertices) +
                     " positions (one per position is needed)");
    return v;
}

Vec3 vec3(const Json& j, const std::string& where) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        fail(where, "expected [x, y, z]");
    Vec3 v(j[0].get<float>(), j[1].get<float>(), j[2].get<float>());
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) fail(where, "not finite");
    return v;
}

float positiveNumber(const Json& pose, const char* key, float fallback, const std::string& where) {
    if (!pose.contains(key)) return fallback;
    const Json& j = pose[key];
    if (!j.is_number() || !std::isfinite(j.get<double>()) || j.get<double>() <= 0)
        fail(where + "." + key, "expected a positive number");
    return j.get<float>();
}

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
            if (!j["bob"].is_number() || !std::isfinite(j["bob"].get<double>()) || j["bob"].get<double>() < 0)
                fail(where + ".bob", "expected a number of at least 0");
            p.bob = j["bob"].get<float>();
        }
        if (j.contains("radius")) fail(where + ".radius", "only a wheel has a radius");
    } else if (kind == "wheel") {
        p.kind = MeshPose::Kind::Wheel;
        if (!j.contains("radius")) fail(where + ".radius", "a wheel needs its rolling radius");
        p.radius = positiveNumber(j, "radius", 1.0f, where);
        if (j.contains("stride") || j.contains("bob")) fail(where, "stride and bob belong to a walker");
    } else {
        fail(where + ".kind", "expected \"walker\" or \"wheel\", got \"" + kind + "\"");
    }
    return p;
}

const std::set<std::string>& partKeys() {
    static const std::set<std::string> keys = {"name", "material", "positions", "normals", "colors",
                                               "uvs",  "indices",  "pivot",     "parent"};
    return keys;
}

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
    std::vector<double> pos = attribute(j, "positions", where, 3, false, false, any);
    size_t n = pos.size() / 3;
    if (n == 0) fail(where + ".positions", "a part needs at least one triangle");
    part.positions.resize(n);
    for (size_t i = 0; i < n; ++i)
        part.positions[i] = Vec3(float(pos[3 * i]), float(pos[3 * i + 1]), float(pos[3 * i + 2]));

    std::vector<double> nor = attribute(j, "normals", where, 3, true, false, n);
    part.normals.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vec3 v{float(nor[3 * i]), float(nor[3 * i + 1]), float(nor[3 * i + 2])};
        float len = glm::length(v);
        if (!(len > 1e-3f)) fail(where + ".normals[" + number(i) + "]", "a normal of length 0");
        part.normals[i] = v / len;
    }
    if (j.contains("colors")) {
        std::vector<double> c = attribute(j, "colors", where, 4, false, true, n);
        part.colors.resize(n);
        for (size_t i = 0; i < n; ++i)
            part.colors[i] =
                Color{float(c[4 * i]), float(c[4 * i + 1]), float(c[4 * i + 2]), float(c[4 * i + 3])};
    }
    if (j.contains("uvs")) {
        std::vector<double> uv = attribute(j, "uvs", where, 2, false, false, n);
        part.uvs.resize(n);
        for (size_t i = 0; i < n; ++i) part.uvs[i] = Vec2(float(uv[2 * i]), float(uv[2 * i + 1]));
    }

    const std::string at = where + ".indices";
    const Json& ij = j["indices"];
    std::vector<double> idx = n <= 65536 ? values<uint16_t>(ij, at) : values<uint32_t>(ij, at);
    if (idx.empty() || idx.size() % 3)
        fail(at, number(idx.size()) + " indices is not a whole number of triangles");
    part.indices.resize(idx.size());
    for (size_t i = 0; i < idx.size(); ++i) {
        double v = idx[i];
        if (v < 0 || v != std::floor(v))
            fail(at + "[" + number(i) + "]", "expected a whole number of at least 0");
        if (v >= double(n))
            fail(at + "[" + number(i) + "]",
                 number(size_t(v)) + " is past the last vertex, " + number(n - 1));
        part.indices[i] = uint32_t(v);
    }

    if (j.contains("pivot")) part.pivot = vec3(j["pivot"], where + ".pivot");
    if (j.contains("parent")) {
        const Json& p = j["parent"];
        if (!p.is_number_integer() || p.get<int64_t>() < -1 || p.get<int64_t>() >= int64_t(index))
            fail(where + ".parent", "expected the index of an earlier part (0 to " +
                                        std::to_string(int64_t(index) - 1) + ") or -1");
        part.parent = p.get<int>();
    }
    return part;
}

}  // namespace

bool decodeBase64(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    if (text.size() % 4) return false;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int8_t v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = text[i + size_t(k)];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++pad;
                continue;
            }
            if (pad) return false;  // data after padding
            v[k] = base64Value(c);
            if (v[k] < 0) return false;
        }
        uint32_t bits = uint32_t(v[0]) << 18 | uint32_t(v[1]) << 12 | uint32_t(v[2]) << 6 | uint32_t(v[3]);
        out.push_back(uint8_t(bits >> 16));
        if (pad < 2) out.push_back(uint8_t(bits >> 8));
        if (pad < 1) out.push_back(uint8_t(bits));
    }
    return true;
}

int Mesh::partIndex(std::string_view partName) const {
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].name == partName) return int(i);
    return -1;
}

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
