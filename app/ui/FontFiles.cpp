/*
 * Picks the interface's font files by searching folders for fixed file names, and maps text sizes
 * to the sizes worth rasterising. The search falls from one family to the next and ends with a
 * warning and no family name.
 */
#include "app/ui/FontFiles.h"

#include <algorithm>
#include <cmath>

namespace app::ui {

namespace {

std::filesystem::path findFile(const std::vector<std::filesystem::path>& roots, const char* name) {
    // With an error code the filesystem calls report trouble instead of throwing, so an unreadable
    // folder counts as one without the font.
    std::error_code ec;
    for (const auto& root : roots) {
        if (!std::filesystem::is_directory(root, ec)) continue;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 root, std::filesystem::directory_options::skip_permission_denied, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->path().filename() == name && it->is_regular_file(ec)) return it->path();
        }
    }
    return {};
}

}  // namespace

FontFiles findFontFiles(const std::vector<std::filesystem::path>& roots) {
    FontFiles f;
    f.symbols = findFile(roots, "DejaVuSans-Bold.ttf");
    auto regular = findFile(roots, "Quicksand-Medium.ttf");
    auto bold = findFile(roots, "Quicksand-Bold.ttf");
    if (!regular.empty() && !bold.empty()) {
        f.regular = regular, f.bold = bold, f.family = "Quicksand";
        return f;
    }
    regular = findFile(roots, "DejaVuSans.ttf");
    bold = findFile(roots, "DejaVuSans-Bold.ttf");
    if (!regular.empty() || !bold.empty()) {
        // One DejaVu weight is enough: it serves for both.
        f.regular = regular.empty() ? bold : regular;
        f.bold = bold.empty() ? regular : bold;
        f.family = "DejaVu Sans";
        f.symbols.clear();  // the family has them itself
        return f;
    }
    std::string where;
    for (const auto& r : roots) where += (where.empty() ? "" : ", ") + r.string();
    f.warning =
        "Font: neither Quicksand (fonts-quicksand) nor DejaVu Sans (fonts-dejavu-core) is installed under " +
        where + "; the interface uses the built-in bitmap font";
    return f;
}

int fontBucket(float pixels) {
    // The small subtraction absorbs rounding noise, so 24.0005 stays 24 where a bare ceil gives
    // 25.
    int px = int(std::ceil(std::clamp(pixels, 6.0f, 256.0f) - 1e-3f));
    // Rounds up to a multiple of step: 49 with step 4 becomes 52.
    auto up = [](int v, int step) { return (v + step - 1) / step * step; };
    if (px <= 20) return px;
    if (px <= 48) return up(px, 2);
    if (px <= 96) return up(px, 4);
    return std::min(up(px, 8), 256);
}

}  // namespace app::ui
