/*
 * Builds the sky's geometry on the CPU, in linear light until the last step. buildSkyGrid sends a
 * viewRay through each grid point, asks skyColor for the colour along it and stores it as display
 * bytes. buildSkyDiscs goes the other way and projects directions onto the screen. Both replace
 * what their output vector held and can run in either order. The one thing kept between frames is
 * the star list, made at its first use.
 */
#include "app/render/Sky.h"

#include <algorithm>
#include <cmath>

namespace app::render {

namespace {

// Applies the sRGB curve per channel. Clamping comes first because the glow can push a sum past 1.
// Linear 0.5 becomes about 0.735.
glm::vec3 display(const glm::vec3& linear) {
    auto f = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    };
    return {f(linear.x), f(linear.y), f(linear.z)};
}

void bytes(const glm::vec4& c, uint8_t out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = uint8_t(std::clamp(c[i], 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Fixed star directions above the horizon, the same every run.
const std::vector<glm::vec4>& stars() {
    static const std::vector<glm::vec4> list = [] {
        std::vector<glm::vec4> s;
        // The seed must not be zero: the shifts and xors below would keep it zero, y would stay
        // under 0.04 and the loop would not end.
        uint32_t h = 2166136261u;
        auto next = [&] {
            h ^= h << 13;
            h ^= h >> 17;
            h ^= h << 5;
            return float(h & 0xFFFFFF) / float(0xFFFFFF);
        };
        while (s.size() < 420) {
            float y = next(), a = next() * 6.2831853f, brightness = next();
            if (y < 0.04f) continue;
            // Gives the direction unit length: y = 0.6 leaves r = 0.8.
            float r = std::sqrt(std::max(0.0f, 1 - y * y));
            // Squaring makes faint stars more common: a draw of 0.5 gives a strength of 0.5125 in
            // a range of 0.35 to 1.
            s.push_back({r * std::cos(a), y, r * std::sin(a), 0.35f + 0.65f * brightness * brightness});
        }
        return s;
    }();
    return list;
}

}  // namespace

glm::vec3 skyColor(const SkyLook& sky, const SunLight& sun, const glm::vec3& dir) {
    float h = dir.y;
    glm::vec3 col = h >= 0 ? glm::mix(sky.horizon, sky.zenith, std::sqrt(h)) : sky.horizon;
    if (sun.present) {
        float d = std::max(glm::dot(dir, sun.towardLight), 0.0f);
        // The glow starts where the cosine passes 0.8, about 37 degrees from the light, and
        // reaches 1 at its centre.
        float glow = std::max((d - 0.8f) * 5.0f, 0.0f);
        float g2 = glow * glow, g4 = g2 * g2;
        if (sky.stars) {
            col += sky.zenith * (g4 * g4 * 1.2f);  // moonlit haze
        } else {
            // Dividing by the strongest channel keeps the light's hue and drops its intensity; the
            // 1e-3 avoids dividing by zero for black light.
            glm::vec3 tint = sun.color / std::max({sun.color.x, sun.color.y, sun.color.z, 1e-3f});
            col += tint * (g4 * 0.25f + g2 * 0.06f);
        }
    }
    return col;
}

// The view's up must not be parallel to forward, or the cross product has no length to normalise.
// The clamp keeps the tangent finite.
glm::vec3 viewRay(const View& v, glm::vec2 ndc) {
    float tanHalf = std::tan(glm::radians(std::clamp(v.fovY, 1.0f, 179.0f)) * 0.5f);
    glm::vec3 forward = glm::normalize(v.forward);
    glm::vec3 right = glm::normalize(glm::cross(v.up, forward));
    glm::vec3 up = glm::cross(forward, right);
    return glm::normalize(forward + right * (ndc.x * tanHalf * v.aspect) + up * (ndc.y * tanHalf));
}

void buildSkyGrid(const FramePlan& plan, std::vector<SkyVertex>& out, int columns, int rows) {
    out.clear();
    // Both counts must be at least 1, as they are divisors below. The default 12 by 24 cells make
    // 13 * 25 = 325 points.
    std::vector<SkyVertex> grid(size_t(columns + 1) * size_t(rows + 1));
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            glm::vec2 ndc(-1.0f + 2.0f * float(c) / float(columns), -1.0f + 2.0f * float(r) / float(rows));
            glm::vec3 col = display(skyColor(plan.sky, plan.sun, viewRay(plan.view, ndc)));
            SkyVertex& v = grid[size_t(r) * size_t(columns + 1) + size_t(c)];
            v.ndc = glm::vec3(ndc, 1.0f);
            bytes(glm::vec4(col, 1.0f), v.color);
        }
    std::vector<float> height(grid.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            glm::vec2 ndc(grid[size_t(r) * size_t(columns + 1) + size_t(c)].ndc);
            height[size_t(r) * size_t(columns + 1) + size_t(c)] = viewRay(plan.view, ndc).y;
        }
    auto at = [&](int r, int c) { return size_t(r) * size_t(columns + 1) + size_t(c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Below the horizon the sky is the horizon's colour, which the frame is cleared to:
            // only cells reaching above it are drawn.
            if (std::max({height[at(r, c)], height[at(r, c + 1)], height[at(r + 1, c)],
                          height[at(r + 1, c + 1)]}) < -0.02f)
                continue;
            // Two unindexed triangles that share the diagonal from (0, 0) to (1, 1).
            for (auto [dr, dc] : {std::pair{0, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 1}, {1, 0}})
                out.push_back(grid[at(r + dr, c + dc)]);
        }
}

void buildSkyDiscs(const FramePlan& plan, std::vector<SkyDisc>& out) {
    out.clear();
    const View& v = plan.view;
    auto project = [&](const glm::vec3& dir, glm::vec2& ndc) {
        glm::vec4 clip = v.viewProj * glm::vec4(v.eye + dir * (v.farPlane * 0.5f), 1.0f);
        // Directions beside or behind the eye are dropped before the division by w, which would
        // mirror them onto the screen.
        if (clip.w <= 1e-4f) return false;
        ndc = glm::vec2(clip) / clip.w;
        return std::abs(ndc.x) < 1.2f && std::abs(ndc.y) < 1.2f;
    };
    // An angular radius as a radius on the screen.
    float tanHalf = std::tan(glm::radians(std::clamp(v.fovY, 1.0f, 179.0f)) * 0.5f);
    auto radius = [&](float degrees) {
        float r = std::tan(glm::radians(degrees)) / tanHalf;
        return glm::vec2(r / v.aspect, r);
    };
    glm::vec2 ndc;
    if (plan.sun.present && project(plan.sun.towardLight, ndc)) {
        if (plan.sky.stars)
            out.push_back({ndc, radius(1.6f), {0.92f, 0.95f, 1.0f, 1.0f}});
        else
            out.push_back({ndc, radius(2.2f), {1.0f, 0.97f, 0.86f, 1.0f}});
    }
    if (plan.sky.stars)
        for (const glm::vec4& s : stars())
            if (project(glm::vec3(s), ndc)) {
                // Stars fade in from nothing at y = 0.04 to full strength at y = 0.24.
                float fade = std::clamp((s.y - 0.04f) * 5.0f, 0.0f, 1.0f);
                out.push_back({ndc, radius(0.18f + 0.12f * s.w), {0.9f, 0.93f, 1.0f, s.w * fade}});
            }
}

}  // namespace app::render
