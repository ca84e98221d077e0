#pragma once
// Paints the interface's draw operations with Dear ImGui's draw list and the interface's font.

#include <functional>
#include <vector>

#include "app/ui/Fonts.h"
#include "app/ui/Interface.h"

struct ImDrawList;

namespace app::ui {

// The GL texture of a texture asset (0 when it cannot be read).
using TextureLookup = std::function<unsigned(const engine::Texture&)>;

void paint(const std::vector<DrawOp>& ops, const Fonts& fonts, const TextureLookup& textures,
           ImDrawList* list);

}  // namespace app::ui
