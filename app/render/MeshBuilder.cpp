/*
 * Builds vertex and index arrays on the CPU, from formulas for the primitive shapes or by copying
 * a mesh asset's part after checking it. The primitive builders append vertices first and then
 * pass their indices to addTriangle, which settles the winding from the normals, so it is the
 * normals that make a shape face outwards. Asset parts skip that step and keep their own index
 * order. Both routes end in finishBounds, which must run once the vertices are complete.
 */
#include "app/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace app::render {

namespace {

constexpr float kPi = 3.14159265358979f;

Vertex vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    // White leaves the material colour unchanged, since the vertex colour multiplies it.
    return Vertex{p, n, uv, {255, 255, 255, 255}};
}

// Adds a triangle, turned so that it faces along its vertices' normals; degenerate ones are dropped.
void addTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    const auto& va = m.vertices[a];
    const auto& vb = m.vertices[b];
    const auto& vc = m.vertices[c];
    glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    // The squared cross product is four times the squared area, so this drops triangles below
    // about 5e-8 square units. Lathe quads at a pole rely on it: two of their corners coincide
    // there, which leaves one of their two triangles without area.
    if (glm::dot(face, face) < 1e-14f) return;
    if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

void finishBounds(MeshData& m) {
    if (m.vertices.empty()) return;
    // Starting from the default zero instead would stretch the bounds of a mesh that lies away
    // from the origin.
    m.boundsMin = m.boundsMax = m.vertices.front().position;
    for (auto& v : m.vertices) {
        m.boundsMin = glm::min(m.boundsMin, v.position);
        m.boundsMax = glm::max(m.boundsMax, v.position);
    }
}

MeshData box() {
    MeshData m;
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {-1.0f, 1.0f}) {
            // For axis 0 and s = 1 the face centre is (0.5, 0, 0), u runs along y and w along z,
            // so the first corner is (0.5, -0.5, -0.5). Each face has its own four vertices
            // because the normals differ where faces meet. For s = -1 the same corner order winds
            // the wrong way, and addTriangle swaps it.
            glm::vec3 n(0), u(0), w(0);
            n[axis] = s;
            u[(axis + 1) % 3] = 0.5f;
            w[(axis + 2) % 3] = 0.5f;
            glm::vec3 c = n * 0.5f;
            auto base = uint32_t(m.vertices.size());
            m.vertices.push_back(vertex(c - u - w, n, {0, 0}));
            m.vertices.push_back(vertex(c + u - w, n, {1, 0}));
            m.vertices.push_back(vertex(c + u + w, n, {1, 1}));
            m.vertices.push_back(vertex(c - u + w, n, {0, 1}));
            addTriangle(m, base, base + 1, base + 2);
            addTriangle(m, base, base + 2, base + 3);
        }
    return m;
}

// A surface of revolution around y: radius r(t) and height y(t) for t from 0 (bottom) to 1 (top),
// with a seam column repeated so that the texture wraps once around.
template <class R, class Y>
MeshData lathe(int rings, int segments, R radius, Y height) {
    MeshData m;
    for (int i = 0; i <= rings; ++i) {
        float t = float(i) / float(rings);
        const float dt = 1e-3f;
        // The slope is a central difference, one-sided at the ends where t is clamped. Only the
        // direction of (dr, dy) matters, as the normal is normalized later.
        float dr = radius(std::min(1.0f, t + dt)) - radius(std::max(0.0f, t - dt));
        float dy = height(std::min(1.0f, t + dt)) - height(std::max(0.0f, t - dt));
        for (int j = 0; j <= segments; ++j) {
            float a = 2.0f * kPi * float(j) / float(segments);
            glm::vec3 radial(std::cos(a), 0, std::sin(a));
            // The normal is the profile's tangent turned by a quarter turn. It points outwards
            // only while height rises with t: a falling height makes dy negative and flips the
            // normal, and addTriangle would then turn the faces inwards as well.
            glm::vec3 n = radial * dy - glm::vec3(0, dr, 0);
            if (glm::length(n) < 1e-6f) n = glm::vec3(0, t < 0.5f ? -1.0f : 1.0f, 0);
            // At the poles the profile's tangent is horizontal: the normal points straight out.
            if (radius(t) < 1e-5f) n = glm::vec3(0, t < 0.5f ? -1.0f : 1.0f, 0);
            m.vertices.push_back(vertex(radial * radius(t) + glm::vec3(0, height(t), 0), glm::normalize(n),
                                        {float(j) / float(segments), t}));
        }
    }
    // The row length is segments + 1 because of the repeated seam column.
    auto at = [&](int i, int j) { return uint32_t(i * (segments + 1) + j); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            addTriangle(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
            addTriangle(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return m;
}

// The cap has its own rim vertices: sharing those of the side, whose normals point outwards, would
// shade the sharp edge as if it were round. The sign of y decides whether it faces up or down.
void addCap(MeshData& m, float y, float r, int segments) {
    glm::vec3 n(0, y > 0 ? 1.0f : -1.0f, 0);
    auto centre = uint32_t(m.vertices.size());
    m.vertices.push_back(vertex({0, y, 0}, n, {0.5f, 0.5f}));
    for (int j = 0; j <= segments; ++j) {
        float a = 2.0f * kPi * float(j) / float(segments);
        m.vertices.push_back(vertex({r * std::cos(a), y, r * std::sin(a)}, n,
                                    {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)}));
    }
    for (int j = 0; j < segments; ++j)
        addTriangle(m, centre, centre + 1 + uint32_t(j), centre + 2 + uint32_t(j));
}

}  // namespace

// These figures repeat the extents that primitiveMesh builds, so a change of size there has to be
// made here too.
void primitiveBounds(engine::PrimitiveShape shape, glm::vec3& min, glm::vec3& max) {
    using engine::PrimitiveShape;
    switch (shape) {
        case PrimitiveShape::Box:
        case PrimitiveShape::Sphere:
            min = glm::vec3(-0.5f), max = glm::vec3(0.5f);
            return;
        case PrimitiveShape::Capsule:
        case PrimitiveShape::Cylinder:
            min = {-0.5f, -1, -0.5f}, max = {0.5f, 1, 0.5f};
            return;
        case PrimitiveShape::Plane:
            min = {-5, 0, -5}, max = {5, 0, 5};
            return;
    }
    min = glm::vec3(-0.5f), max = glm::vec3(0.5f);
}

MeshData primitiveMesh(engine::PrimitiveShape shape) {
    using engine::PrimitiveShape;
    MeshData m;
    switch (shape) {
        case PrimitiveShape::Box:
            m = box();
            break;
        case PrimitiveShape::Sphere:
            // Equal steps of t are equal angles: 18 rings over half a turn are 10 degrees each,
            // and t = 0.5 gives radius 0.5 at height 0.
            m = lathe(
                18, 28, [](float t) { return 0.5f * std::sin(kPi * t); },
                [](float t) { return -0.5f * std::cos(kPi * t); });
            break;
        case PrimitiveShape::Capsule:  // height 2, radius 0.5, like a default capsule collider
            m = lathe(
                26, 28,
                [](float t) {
                    // Each hemisphere takes a quarter of t and the straight side the half between.
                    // The pieces meet: at t = 0.25 the radius is 0.5 * sin(pi / 2) = 0.5, and both
                    // height formulas give -0.5.
                    if (t < 0.25f) return 0.5f * std::sin(kPi * 2 * t);
                    if (t > 0.75f) return 0.5f * std::sin(kPi * 2 * (1 - t));
                    return 0.5f;
                },
                [](float t) {
                    if (t < 0.25f) return -0.5f - 0.5f * std::cos(kPi * 2 * t);
                    if (t > 0.75f) return 0.5f + 0.5f * std::cos(kPi * 2 * (1 - t));
                    return -0.5f + 2.0f * (t - 0.25f);
                });
            break;
        case PrimitiveShape::Cylinder: {  // height 2, radius 0.5, with caps
            m = lathe(
                1, 28, [](float) { return 0.5f; }, [](float t) { return -1.0f + 2.0f * t; });
            addCap(m, 1.0f, 0.5f, 28);
            addCap(m, -1.0f, 0.5f, 28);
            break;
        }
        case PrimitiveShape::Plane: {  // 10 x 10 units facing up
            // A grid, not two triangles: what is worked out per vertex (light, the sky's sheen)
            // then follows a plane scaled up to a whole lawn.
            const int n = 16;
            glm::vec3 up(0, 1, 0);
            for (int j = 0; j <= n; ++j)
                for (int i = 0; i <= n; ++i) {
                    float u = float(i) / float(n), v = float(j) / float(n);
                    m.vertices.push_back(vertex({-5 + 10 * u, 0, -5 + 10 * v}, up, {u, v}));
                }
            auto at = [&](int i, int j) { return uint32_t(j * (n + 1) + i); };
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    addTriangle(m, at(i, j), at(i + 1, j), at(i + 1, j + 1));
                    addTriangle(m, at(i, j), at(i + 1, j + 1), at(i, j + 1));
                }
            break;
        }
    }
    m.hasUvs = true;
    finishBounds(m);
    return m;
}

// The checks come before any copying. Colours and texture coordinates may be left empty, normals
// may not. Look at error to detect failure, not at an empty result: a part without positions and
// indices succeeds with an empty mesh. On success error is left untouched.
MeshData meshPartData(const engine::MeshPart& part, std::string& error) {
    MeshData m;
    const size_t n = part.positions.size();
    if (part.normals.size() != n) {
        error = "part \"" + part.name + "\": " + std::to_string(part.normals.size()) + " normals for " +
                std::to_string(n) + " positions";
        return {};
    }
    if (!part.colors.empty() && part.colors.size() != n) {
        error = "part \"" + part.name + "\": " + std::to_string(part.colors.size()) + " colours for " +
                std::to_string(n) + " positions";
        return {};
    }
    if (!part.uvs.empty() && part.uvs.size() != n) {
        error = "part \"" + part.name + "\": " + std::to_string(part.uvs.size()) +
                " texture coordinates for " + std::to_string(n) + " positions";
        return {};
    }
    if (part.indices.size() % 3 != 0) {
        error = "part \"" + part.name + "\": " + std::to_string(part.indices.size()) +
                " indices is not a whole number of triangles";
        return {};
    }
    for (uint32_t i : part.indices)
        if (i >= n) {
            error = "part \"" + part.name + "\": index " + std::to_string(i) + " past the " +
                    std::to_string(n) + " positions";
            return {};
        }
    m.vertices.reserve(n);
    // Clamping comes first because 1.2 would otherwise become 306 and wrap to 50 in a byte. A
    // value of 0.5 becomes 128.
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (size_t i = 0; i < n; ++i) {
        Vertex v = vertex(part.positions[i], part.normals[i], part.uvs.empty() ? glm::vec2(0) : part.uvs[i]);
        if (!part.colors.empty()) {
            const auto& c = part.colors[i];
            v.color[0] = byte(c.r), v.color[1] = byte(c.g), v.color[2] = byte(c.b), v.color[3] = byte(c.a);
        }
        m.vertices.push_back(v);
    }
    m.indices = part.indices;
    m.hasUvs = !part.uvs.empty();
    finishBounds(m);
    return m;
}

}  // namespace app::render
