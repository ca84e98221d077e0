/*
 * Computes a square RGBA image by evaluating one pattern function at each pixel centre (u, v) of
 * the unit square. Each function combines tiling noise with hashes, waves or smoothed edges into a
 * Texel, whose two values makePattern clamps and stores in red and green. The seeds are constants,
 * so the same pattern and size give the same image. To stay seamless, noise frequencies must be
 * powers of two, waves must complete whole cycles over the square, and alternating rows or stripes
 * must be even in number.
 */
#include "app/render/Patterns.h"

#include <stb_perlin.h>

#include <algorithm>
#include <cmath>

namespace app::render {

namespace {

using engine::MaterialPattern;
constexpr float kTau = 6.2831853f;

// Noise that tiles over the unit square, with fu cells across and fv cells down: powers of two up
// to 256.
float tiled2(float u, float v, int fu, int fv, int seed) {
    // At u = 1 the x coordinate is fu, which the wrap folds back to 0, so opposite edges read the
    // same lattice points.
    return stb_perlin_noise3_seed(u * float(fu), v * float(fv), float(seed) * 1.7f, fu, fv, 0, seed);
}

float tiled(float u, float v, int freq, int seed) {
    return tiled2(u, v, freq, freq, seed);
}

float fbm(float u, float v, int freq, int octaves, int seed) {
    float sum = 0, amp = 1, norm = 0;
    // Four octaves from 4 use frequencies 4, 8, 16 and 32 with weights 1, 0.5, 0.25 and 0.125;
    // dividing by their sum, 1.875, keeps the range the same for any number of octaves. At least
    // one octave has to run, so freq must start at 256 or less, or the division is 0 / 0.
    for (int o = 0; o < octaves && freq <= 256; ++o, freq *= 2, amp *= 0.5f) {
        sum += tiled(u, v, freq, seed + o) * amp;
        norm += amp;
    }
    return sum / norm;  // about -1..1
}

// A stable pseudo-random number in 0..1 for a cell.
float hash(int x, int y, int seed) {
    // Unsigned arithmetic wraps by definition, where signed overflow would be undefined. The low
    // 16 bits are then scaled so that both 0 and 1 can occur.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFFu) / 65535.0f;
}

float smooth(float e0, float e1, float x) {
    // The two edges must differ, as their distance is the divisor. For example, smooth(0.018,
    // 0.03, 0.024) has t = 0.5 and returns 0.25 * 2 = 0.5.
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Distance to the nearest edge of a cell, in cell units (0 on the edge, 0.5 in the middle).
float edgeDistance(float f) {
    return std::min(f, 1.0f - f);
}

struct Texel {
    float mix;     // 0..1
    float bright;  // 0.5 neutral
};

Texel wood(float u, float v) {
    const int planks = 4;
    float pv = v * planks;
    int row = int(std::floor(pv));
    float inRow = pv - float(row);
    // Each plank's end joint sits somewhere else along it.
    float joint = hash(row, 0, 11);
    float along = u - joint;
    // Wraps the distance from the joint into 0..1: with the joint at 0.7, u = 0.2 gives -0.5 and
    // then 0.5. The plank thus runs on across the edge of the image and shows one joint.
    along -= std::floor(along);
    float grain = fbm(u, v, 4, 3, 3) * 2.0f;
    float rings = 0.5f + 0.5f * std::sin((inRow * 3.0f + grain + hash(row, 1, 5) * 4.0f) * kTau);
    float fine = tiled2(u, v, 64, 16, 9);
    // The two widths are in different units: with four planks, 0.035 of a plank's height is
    // 0.00875 of the image, close to the 0.006 used along the length.
    float seam = std::max(1.0f - smooth(0.0f, 0.035f, edgeDistance(inRow)),
                          1.0f - smooth(0.0f, 0.006f, edgeDistance(along)));
    float mix = std::clamp(0.15f + 0.45f * rings * rings + 0.15f * fine, 0.0f, 1.0f);
    mix = std::max(mix, seam);
    return {mix, 0.5f + (hash(row, 2, 7) - 0.5f) * 0.22f + fine * 0.05f};
}

Texel tiles(float u, float v) {
    const int n = 2;
    float fu = u * n, fv = v * n;
    int cx = int(std::floor(fu)), cy = int(std::floor(fv));
    float d = std::min(edgeDistance(fu - float(cx)), edgeDistance(fv - float(cy)));
    // Grout is solid up to 0.018 of a cell from the edge and gone at 0.03, where the bevel starts
    // to brighten towards the flat face at 0.07.
    float grout = 1.0f - smooth(0.018f, 0.03f, d);
    float glaze = tiled(u, v, 8, 21) * 0.08f;
    float bevel = smooth(0.03f, 0.07f, d);  // the tile's rounded edge catches less light
    return {grout, 0.5f + (hash(cx, cy, 3) - 0.5f) * 0.12f + glaze + (bevel - 1.0f) * 0.08f};
}

Texel grass(float u, float v) {
    float patches = fbm(u, v, 4, 3, 31);
    float blades = tiled2(u, v, 128, 64, 32) * 0.5f + tiled(u, v, 64, 33) * 0.5f;
    return {std::clamp(0.45f + patches * 0.9f + blades * 0.25f, 0.0f, 1.0f), 0.5f + blades * 0.22f};
}

Texel road(float u, float v) {
    float grit = tiled(u, v, 128, 41);
    float stones = tiled(u, v, 64, 42);
    float patch = fbm(u, v, 2, 3, 43);
    float speck = smooth(0.35f, 0.5f, stones);
    return {std::clamp(0.25f + patch * 0.35f + speck * 0.5f, 0.0f, 1.0f), 0.5f + grit * 0.18f};
}

Texel fabric(float u, float v) {
    const float threads = 48;
    float warp = 0.5f + 0.5f * std::sin(u * threads * kTau);
    float weft = 0.5f + 0.5f * std::sin(v * threads * kTau);
    // Cells alternate like a chequerboard between the two thread directions. The even count of 48
    // carries this across the repeat; an odd one would put two like cells side by side.
    bool over = (int(std::floor(u * threads)) + int(std::floor(v * threads))) % 2 == 0;
    float thread = over ? warp : weft;
    float slub = tiled(u, v, 16, 51) * 0.15f;
    return {std::clamp(0.2f + 0.35f * (over ? 1.0f : 0.0f) + slub, 0.0f, 1.0f), 0.38f + 0.24f * thread};
}

Texel wallpaper(float u, float v) {
    const int stripes = 6;
    float fu = u * stripes;
    int col = int(std::floor(fu));
    float inCol = fu - float(col);
    bool wide = col % 2 == 0;
    float mix = wide ? 0.0f : 0.22f;
    if (wide) {
        // A small flower repeat down the middle of the wide stripes.
        float fv = v * 8.0f;
        float cy = fv - std::floor(fv);
        // A flower cell is 1/6 of the image wide and 1/8 high, a ratio of 1.33, so the factor 1.4
        // makes the flower nearly round.
        float dx = (inCol - 0.5f) * 1.4f, dy = cy - 0.5f;
        float r = std::sqrt(dx * dx + dy * dy);
        // The outline swings between 0.18 and 0.30 five times per turn, which draws five petals.
        float petals = 0.24f + 0.06f * std::cos(std::atan2(dy, dx) * 5.0f);
        mix = std::max(mix, 0.45f * (1.0f - smooth(petals - 0.03f, petals, r)));
    }
    float line = 1.0f - smooth(0.0f, 0.03f, edgeDistance(inCol));
    return {std::max(mix, line * 0.35f), 0.5f + tiled(u, v, 32, 61) * 0.04f};
}

Texel brick(float u, float v) {
    const int rows = 4, perRow = 2;
    float fv = v * rows;
    int row = int(std::floor(fv));
    // Odd rows shift by half a brick. Because the number of rows is even, the last row and the
    // first row of the next repeat still differ.
    float fu = u * perRow + (row % 2 ? 0.5f : 0.0f);
    int col = int(std::floor(fu));
    float du = edgeDistance(fu - float(col)) / perRow * 2.0f, dv = edgeDistance(fv - float(row));
    // Both distances become fractions of a brick's length. A brick is half the image long and a
    // quarter high, so dv counts half; without that, the horizontal joints would be half as thick
    // as the vertical ones.
    float d = std::min(du * 1.0f, dv * 0.5f);
    float mortar = 1.0f - smooth(0.03f, 0.05f, d);
    float rough = fbm(u, v, 16, 2, 71);
    // A brick cut by the image edge must have one shade on both sides: in row 1, u = 0.9 gives col
    // 2 and u = 0.1 gives col 0, and both get key 0.
    int key = (col % perRow + perRow) % perRow;
    return {mortar, 0.5f + (hash(key, row, 72) - 0.5f) * 0.3f + rough * 0.12f +
                        (smooth(0.05f, 0.12f, d) - 1.0f) * 0.1f};
}

Texel carpet(float u, float v) {
    float fluff = tiled(u, v, 128, 81) * 0.5f + tiled(u, v, 64, 82) * 0.5f;
    // A faint border-and-field figure, so a rug reads as a rug.
    float figure = 0.5f + 0.5f * std::sin(u * kTau * 4) * std::sin(v * kTau * 4);
    return {std::clamp(figure * 0.35f + fluff * 0.2f, 0.0f, 1.0f), 0.5f + fluff * 0.16f};
}

Texel water(float u, float v) {
    float waves = fbm(u, v, 4, 4, 91);
    float ripples = tiled(u, v, 32, 92);
    return {std::clamp(0.5f + waves * 0.8f, 0.0f, 1.0f), 0.5f + ripples * 0.12f + waves * 0.1f};
}

Texel leaves(float u, float v) {
    float clumps = fbm(u, v, 8, 3, 101);
    float leaf = tiled(u, v, 64, 102);
    // Where clumps falls below -0.25 the texel loses 0.3 of brightness, while the mix rises, so
    // hollows look darker and show more of the second colour.
    float gap = smooth(-0.25f, -0.05f, clumps);
    return {std::clamp(0.6f - clumps * 0.7f + leaf * 0.3f, 0.0f, 1.0f), 0.3f + 0.3f * gap + leaf * 0.12f};
}

Texel roof(float u, float v) {
    const int rows = 6, perRow = 4;
    float fv = v * rows;
    int row = int(std::floor(fv));
    float inRow = fv - float(row);
    float fu = u * perRow + (row % 2 ? 0.5f : 0.0f);
    int col = int(std::floor(fu));
    float inCol = fu - float(col);
    // Rounded tile ends: the lower edge of each tile is an arc, in shadow under the row above.
    float arc = 0.25f * (1.0f - std::pow(2.0f * inCol - 1.0f, 2.0f));
    // Mid-tile the arc is 0.25, so the shadow is full up to inRow 0.25 and gone at 0.43. At the
    // tile's sides the arc is 0 and the shadow ends at 0.18.
    float shadow = 1.0f - smooth(0.0f, 0.18f, inRow - arc);
    float gap = 1.0f - smooth(0.0f, 0.04f, edgeDistance(inCol));
    float grain = tiled(u, v, 32, 111) * 0.08f;
    int key = (col % perRow + perRow) % perRow;
    return {std::clamp(std::max(shadow * 0.8f, gap * 0.6f), 0.0f, 1.0f),
            0.5f + (hash(key, row, 112) - 0.5f) * 0.16f + grain};
}

Texel concrete(float u, float v) {
    float blotch = fbm(u, v, 4, 4, 121);
    float pits = smooth(0.45f, 0.6f, tiled(u, v, 128, 122));
    // The joint follows the border of the image, so each repeat reads as one slab and half of the
    // line's width comes from either neighbour.
    float seam = 1.0f - smooth(0.0f, 0.008f, std::min(edgeDistance(u), edgeDistance(v)));
    return {std::clamp(0.2f + blotch * 0.35f + pits * 0.5f + seam, 0.0f, 1.0f),
            0.5f + tiled(u, v, 64, 123) * 0.08f};
}

Texel metal(float u, float v) {
    // Brushed along u: noise stretched across v.
    float streaks = tiled2(u, v, 4, 256, 131) * 0.6f + tiled2(u, v, 8, 128, 132) * 0.4f;
    return {std::clamp(0.15f + streaks * 0.25f, 0.0f, 1.0f), 0.5f + streaks * 0.18f};
}

}  // namespace

PatternImage makePattern(engine::MaterialPattern pattern, int size) {
    PatternImage img;
    if (pattern == MaterialPattern::None || pattern == MaterialPattern::Stars || size <= 0) return img;
    img.size = size;
    img.rgba.resize(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres keep u and v inside 0..1, so a cell index such as floor(u * n) stays
            // below n. With size 4, u runs from 0.125 to 0.875, and the step into the next repeat
            // is again 0.25.
            float u = (float(x) + 0.5f) / float(size), v = (float(y) + 0.5f) / float(size);
            Texel t{};
            switch (pattern) {
                case MaterialPattern::Wood:
                    t = wood(u, v);
                    break;
                case MaterialPattern::Tiles:
                    t = tiles(u, v);
                    break;
                case MaterialPattern::Grass:
                    t = grass(u, v);
                    break;
                case MaterialPattern::Road:
                    t = road(u, v);
                    break;
                case MaterialPattern::Fabric:
                    t = fabric(u, v);
                    break;
                case MaterialPattern::Wallpaper:
                    t = wallpaper(u, v);
                    break;
                case MaterialPattern::Brick:
                    t = brick(u, v);
                    break;
                case MaterialPattern::Carpet:
                    t = carpet(u, v);
                    break;
                case MaterialPattern::Water:
                    t = water(u, v);
                    break;
                case MaterialPattern::Leaves:
                    t = leaves(u, v);
                    break;
                case MaterialPattern::Roof:
                    t = roof(u, v);
                    break;
                case MaterialPattern::Concrete:
                    t = concrete(u, v);
                    break;
                case MaterialPattern::Metal:
                    t = metal(u, v);
                    break;
                case MaterialPattern::None:
                case MaterialPattern::Stars:
                    break;
            }
            uint8_t* p = &img.rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = uint8_t(std::lround(std::clamp(t.mix, 0.0f, 1.0f) * 255.0f));
            // The pattern functions do not clamp their brightness, and a value above 1 would wrap
            // to a dark byte.
            p[1] = uint8_t(std::lround(std::clamp(t.bright, 0.0f, 1.0f) * 255.0f));
            p[2] = 0;
            p[3] = 255;
        }
    return img;
}

}  // namespace app::render
