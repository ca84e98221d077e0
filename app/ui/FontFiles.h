#pragma once
// Where the interface's typeface comes from: a rounded family from Debian's fonts-quicksand,
// else DejaVu Sans (fonts-dejavu-core), read at run time from the system's font folders. When
// neither is there the game still runs, with Dear ImGui's built-in bitmap font and a warning that
// says which package to install.

#include <filesystem>
#include <string>
#include <vector>

namespace app::ui {

struct FontFiles {
    std::filesystem::path regular;  // body text
    std::filesystem::path bold;     // titles, buttons, numbers
    std::filesystem::path symbols;  // glyphs the main family lacks (arrows, ticks); may be empty
    std::string family;             // "Quicksand", "DejaVu Sans", or empty for the built-in font
    std::string warning;            // set when the built-in font stands in
};

// Searches the roots (normally /usr/share/fonts) in the order of preference.
FontFiles findFontFiles(const std::vector<std::filesystem::path>& roots = {"/usr/share/fonts"});

// The pixel size a requested size is drawn from: sizes are rasterised in steps (1 px up to 20,
// 2 up to 48, 4 up to 96, 8 beyond, at most 256) and drawn slightly scaled down, never up, so
// text stays sharp at every size while the font atlas holds a bounded number of sizes.
int fontBucket(float pixels);

}  // namespace app::ui
