#pragma once
// The renderer's shaders, written once for GLSL 3.30 core and GLSL ES 3.00: the source carries no
// version line; shaderSource() adds the version and, for ES, the precision lines.

#include <string>
#include <string_view>
#include <vector>

namespace app::render {

enum class GlslDialect { Core330, Es300 };
enum class ShaderStage { Vertex, Fragment };

// The source to compile: the version line (and precision lines for ES), one #define line per
// entry of defines, then the body.
std::string shaderSource(GlslDialect dialect, ShaderStage stage, std::string_view body,
                         const std::vector<std::string>& defines = {});

namespace shaders {
// Lit, textured, shadowed scene geometry, one instance per model matrix.
extern const char* const sceneVertex;
extern const char* const sceneFragment;
// Depth only, from the main light.
extern const char* const shadowVertex;
extern const char* const shadowFragment;
// Flat colour per vertex (the sky grid, in normalized device coordinates).
extern const char* const colorVertex;
extern const char* const colorFragment;
// Quads in the world: 3D text, badges behind it, marker beams, sprites.
extern const char* const quadVertex;
extern const char* const quadFragment;
// Edge smoothing of the finished picture.
extern const char* const fxaaVertex;
extern const char* const fxaaFragment;
}  // namespace shaders

}  // namespace app::render
