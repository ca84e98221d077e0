#pragma once
// Vertex data for the GPU, made without a GL context: the primitive shapes (box, sphere,
// capsule, cylinder, plane, in the sizes their colliders have) and the parts of mesh assets.
// Every triangle (a, b, c) faces along cross(b - a, c - a), like the mesh assets' parts.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Rendering.h"

namespace app::render {

struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
    uint8_t color[4];  // multiplies the material colour
};
static_assert(sizeof(Vertex) == 36);

struct MeshData {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    glm::vec3 boundsMin{0}, boundsMax{0};
    bool hasUvs = false;
};

MeshData primitiveMesh(engine::PrimitiveShape shape);

// The local bounds of a primitive shape.
void primitiveBounds(engine::PrimitiveShape shape, glm::vec3& min, glm::vec3& max);

// A mesh part as vertex data. Fails (empty result and error) on mismatched array sizes or an
// index past the end, so a bad asset never reaches the GPU.
MeshData meshPartData(const engine::MeshPart& part, std::string& error);

}  // namespace app::render
