#pragma once
// The sky as geometry, made on the CPU each frame: a grid over the screen whose vertices carry
// the sky's colour in the direction they look (zenith to horizon gradient, the glow around the
// sun), plus small discs for the sun or the moon and, under a starry sky, the stars. Drawn behind
// everything with a pass-through shader, it costs a software GL next to nothing per pixel.

#include <cstdint>
#include <vector>

#include "app/render/FramePlan.h"

namespace app::render {

// Linear colour of the sky seen along a unit direction.
glm::vec3 skyColor(const SkyLook& sky, const SunLight& sun, const glm::vec3& dir);

struct SkyVertex {
    glm::vec3 ndc;     // z = 1: on the far plane
    uint8_t color[4];  // display colour
};

// The view direction through a point of the screen (normalized device coordinates).
glm::vec3 viewRay(const View& view, glm::vec2 ndc);

// Triangles covering the screen above the horizon, coloured for the view (below it the sky has
// the horizon's colour, the colour a frame is cleared to).
void buildSkyGrid(const FramePlan& plan, std::vector<SkyVertex>& out, int columns = 12, int rows = 24);

// A disc in the sky: the sun, the moon or a star, in normalized device coordinates.
struct SkyDisc {
    glm::vec2 centre;
    glm::vec2 radius;  // x and y radius, so it stays round on a wide screen
    glm::vec4 color;   // display colour and strength
};

// Discs to draw: the sun (day) or the moon (starry sky) where the light comes from, and stars.
void buildSkyDiscs(const FramePlan& plan, std::vector<SkyDisc>& out);

}  // namespace app::render
