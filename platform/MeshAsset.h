#pragma once
// The mesh asset file: scenes/assets/mesh/<name>.json, written by tools/scenegen/.
//
//   {"parts": [{"name": "torso", "material": 0,
//               "positions": "<base64>", "normals": "<base64>", "colors": "<base64>",
//               "uvs": "<base64>", "indices": "<base64>",
//               "pivot": [0, 1.1, 0], "parent": 0}, ...],
//    "pose": {"kind": "walker", "stride": 1.2, "bob": 0.04},
//    "blendShapes": ["Smile", ...]}
//
// Geometry is binary so that loading stays cheap: each attribute is base64 of little-endian
// values — positions float32 x, y, z; normals int8 x, y, z (x / 127); colors uint8 r, g, b, a;
// uvs float32 u, v; indices uint16 when the part has at most 65536 vertices, else uint32. Each
// attribute may instead be a JSON array of plain numbers (colours 0..1), for hand-written meshes
// and tests. Normals and indices are required; colours and uvs are optional, one per position.
// "pose" is optional: "walker" (limb parts named armL, armR, legL, legR swing about their pivots
// and the figure bobs as it walks), "wheel" with a "radius" (spins about its local x axis) or
// "cutaway" (a roof, not drawn while the camera or the player is under it).
//
// Bad data is refused whole with an error naming the field ("parts[2].indices[41]: 812 is past
// the last vertex, 511"); the asset database puts the file in front of it.

#include <string>

#include "platform/Assets.h"
#include "platform/Rendering.h"

namespace engine {

bool parseMeshAsset(const Json& doc, const std::string& name, Mesh& out, std::string& error);

// Base64 (standard alphabet, '=' padding) to bytes; false for malformed text.
bool decodeBase64(std::string_view text, std::vector<uint8_t>& out);

}  // namespace engine
