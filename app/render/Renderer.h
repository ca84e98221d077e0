#pragma once
// The GL back end: turns a FramePlan into draw calls. A frame is drawn into an off-screen picture
// (shadow map from the sun first, then the opaque batches, the sky behind them, transparent
// things far to near, beams, sprites and 3D text), which an edge-smoothing pass copies to the
// target framebuffer. Lighting is done in linear colour and written tonemapped and gamma-encoded,
// so what follows (the interface) draws in display colours.
//
// GPU objects are made on first use: meshes of the primitive shapes and of mesh assets (kept
// while the asset lives), procedural pattern tiles, texture files (a missing or broken file is
// logged once and the material's colour is drawn instead).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/FramePlan.h"
#include "app/render/Shaders.h"

namespace app::render {

// Glyphs of one line of text, in units of the line height, centred on the origin, y up.
struct GlyphQuad {
    glm::vec2 p0, p1;    // bottom-left and top-right corners
    glm::vec2 uv0, uv1;  // texture coordinates of those corners
};

// Lays out 3D text with the interface's font.
class TextShaper {
public:
    virtual ~TextShaper() = default;
    virtual unsigned texture() const = 0;  // the font atlas (alpha in .a)
    virtual void shape(std::string_view text, std::vector<GlyphQuad>& out) const = 0;
};

struct RenderStats {
    int drawCalls = 0;
    int shadowDrawCalls = 0;
    int depthDrawCalls = 0;  // the depth pass before colour
    int instances = 0;
    int stateChanges = 0;  // material and mesh switches in the main pass
    int triangles = 0;     // drawn, shadow pass included
};

class Renderer {
public:
    // Null with error when the GL context lacks what the renderer needs or a shader fails.
    static std::unique_ptr<Renderer> create(GlslDialect dialect, std::string& error);
    virtual ~Renderer() = default;

    // Draws the plan into framebuffer `target` (0: the window) of the given size. time is in
    // seconds (flowing water). text may be null (no 3D text).
    virtual void render(const FramePlan& plan, const TextShaper* text, int width, int height, float time,
                        unsigned target = 0) = 0;
    virtual RenderStats stats() const = 0;
    // Edge smoothing (a post pass) on or off; off at first. Off, the picture is drawn straight
    // into the target, which then needs a depth buffer.
    virtual void setSmoothing(bool on) = 0;
    virtual bool smoothing() const = 0;
    // The sun's shadows: 0 none, 1 low (a coarser map), 2 high (the default).
    virtual void setShadowQuality(int quality) = 0;
    virtual int shadowQuality() const = 0;
    // The GL texture of a texture asset whose file lies in folder (0 when it cannot be read; the
    // failure is logged once).
    virtual unsigned texture(const engine::Texture& t, const std::string& folder) = 0;
};

}  // namespace app::render
