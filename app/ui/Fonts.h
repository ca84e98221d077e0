#pragma once
// The interface's font in Dear ImGui's atlas, rasterised by FreeType: two weights, each at the
// sizes the screens use (see fontBucket), added to the atlas when a frame first asks for them and
// built before the next frame. Also lays out 3D text (door numbers) for the renderer.

#include <set>
#include <string>
#include <vector>

#include "app/render/Renderer.h"
#include "app/ui/FontFiles.h"
#include "app/ui/TextMeasure.h"

struct ImFont;

namespace app::ui {

class Fonts final : public TextMeasure, public render::TextShaper {
public:
    // Reads the font files (logs what it uses, or the warning when it falls back).
    explicit Fonts(FontFiles files);
    ~Fonts() override;

    // Call before ImGui::NewFrame(): adds the sizes the last frame asked for and lacked, and
    // uploads the atlas again when it changed. Needs the GL context.
    void prepare();
    // Puts the atlas into a GL texture of its own: one byte a texel (read as white with the
    // coverage in alpha), the CPU copy freed.
    void upload();

    struct Face {
        ImFont* font = nullptr;
        float pixels = 0;  // draw at this size
    };
    // The face to draw text of this pixel size with; remembers the size for the next prepare().
    Face face(float pixels, bool bold) const;

    glm::vec2 measure(std::string_view text, float pixels, bool bold, float wrapWidth) const override;
    unsigned texture() const override;
    void shape(std::string_view text, std::vector<render::GlyphQuad>& out) const override;

    const std::string& family() const { return files_.family; }

private:
    struct Entry {
        int size;
        bool bold;
        ImFont* font;
    };
    void build(const std::set<std::pair<int, bool>>& sizes);

    FontFiles files_;
    std::vector<char> regular_, bold_, symbols_;
    std::vector<Entry> entries_;
    std::set<std::pair<int, bool>> built_;
    unsigned texture_ = 0;
    mutable bool symbolsWanted_ = false;  // a text needs a glyph only the symbol font has
    bool symbolsBuilt_ = false;
    mutable std::set<std::pair<int, bool>> wanted_;  // asked for since the last prepare()
};

}  // namespace app::ui
