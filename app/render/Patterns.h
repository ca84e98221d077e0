#pragma once
// Procedural textures for materials that name no texture file: one tile per pattern, seamless in
// both directions, made in code from tileable noise. Red says how much of the pattern's second
// colour shows (0: the material's colour, 1: patternColor); green is a brightness change around
// 0.5 (neutral). One tile covers patternScale world units.

#include <cstdint>
#include <vector>

#include "platform/Rendering.h"

namespace app::render {

struct PatternImage {
    int size = 0;               // width and height in pixels
    std::vector<uint8_t> rgba;  // size * size * 4
};

// An empty image for MaterialPattern::None and Stars (the sky draws its stars itself).
PatternImage makePattern(engine::MaterialPattern pattern, int size = 256);

}  // namespace app::render
