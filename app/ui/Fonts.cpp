/*
 * Keeps the font files in memory, builds Dear ImGui's atlas from them and puts it into a GL
 * texture. Text is measured and drawn through face(), which notes each size it is asked for;
 * prepare() then rebuilds the atlas with the missing ones before the next frame. An empty family
 * name is the switch to the built-in font throughout. Since a rebuild replaces the fonts, a Face
 * is good only until the next prepare().
 */
#include "app/ui/Fonts.h"

#include <imgui.h>
#ifndef NANADAY_FONTS_WITHOUT_FREETYPE
#include <imgui_freetype.h>
#endif
#include <imgui_internal.h>

#include <cfloat>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/render/Gl.h"
#include "platform/Log.h"

namespace app::ui {

namespace {

// The glyphs of the game's texts: Latin with accents, typographic punctuation, the euro, arrows
// and ticks. Large sizes (titles) carry Latin-1 only, to keep the atlas small.
const ImWchar kFullRanges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x2010, 0x2027, 0x2030, 0x203A,
                               0x20AC, 0x20AC, 0x2190, 0x2193, 0x2713, 0x2715, 0};
// Ranges are inclusive pairs closed by a zero. Dear ImGui keeps the pointer until the atlas is
// built, so the arrays need static lifetime.
const ImWchar kLargeRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201D, 0x2026, 0x2026, 0};
const ImWchar kSymbolRanges[] = {0x2190, 0x2193, 0x2713, 0x2715, 0};

// A file that cannot be opened gives an empty vector, which the constructor takes as a failed
// read.
std::vector<char> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Fonts::Fonts(FontFiles files) : files_(std::move(files)) {
    if (!files_.regular.empty()) regular_ = readFile(files_.regular);
    if (!files_.bold.empty()) bold_ = readFile(files_.bold);
    if (!files_.symbols.empty()) symbols_ = readFile(files_.symbols);
    // Both weights must have loaded. Clearing the family afterwards makes build() and face() use
    // the built-in font.
    if (!files_.family.empty() && (regular_.empty() || bold_.empty())) {
        files_.warning = "Font: cannot read " + files_.regular.string() + " or " + files_.bold.string() +
                         "; the interface uses the built-in bitmap font";
        files_.family.clear();
    }
    if (!files_.warning.empty())
        engine::Log::warning(files_.warning);
    else
        engine::Log::info("Font: " + files_.family + " from " + files_.regular.parent_path().string());
    // A small starting set gives face() entries to choose from before a frame has asked for a
    // size.
    std::set<std::pair<int, bool>> seed;
    for (int size : {24, 32})
        for (bool bold : {false, true}) seed.insert({size, bold});
    build(seed);
}

Fonts::~Fonts() {
    // The GL context must still be current here.
    if (texture_) glDeleteTextures(1, &texture_);
}

// Starts the whole atlas again, as sizes cannot be added to a finished one here. The set must not
// be empty, because the default font is taken from the first entry.
void Fonts::build(const std::set<std::pair<int, bool>>& sizes) {
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = io.Fonts;
    atlas->Clear();
#ifndef NANADAY_FONTS_WITHOUT_FREETYPE
    atlas->FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas->FontBuilderFlags = ImGuiFreeTypeBuilderFlags_LightHinting;
    const int oversample = 1;  // FreeType renders at the exact size
#else
    const int oversample = 2;  // Dear ImGui's own reader is sharper sampled twice across
#endif
    entries_.clear();
    built_ = sizes;
    symbolsBuilt_ = symbolsWanted_;
    for (auto [size, bold] : built_) {
        ImFontConfig cfg;
        // The byte vectors stay with this class and serve later rebuilds, so the atlas must not
        // free them.
        cfg.FontDataOwnedByAtlas = false;
        cfg.OversampleH = oversample;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        ImFont* font = nullptr;
        std::vector<char>& data = bold ? bold_ : regular_;
        const ImWchar* ranges = size > 48 ? kLargeRanges : kFullRanges;
        if (!files_.family.empty()) {
            font = atlas->AddFontFromMemoryTTF(data.data(), int(data.size()), float(size), &cfg, ranges);
            // Arrows and ticks from DejaVu, once a text has asked for one: each merged face costs
            // FreeType memory while the atlas is built.
            if (symbolsWanted_ && !symbols_.empty() && size <= 48) {
                // Merge mode adds glyphs to the font added just before, so this call must directly
                // follow the main face's.
                ImFontConfig merge = cfg;
                merge.MergeMode = true;
                atlas->AddFontFromMemoryTTF(symbols_.data(), int(symbols_.size()), float(size), &merge,
                                            kSymbolRanges);
            }
        } else {
            cfg.SizePixels = float(size);
            font = atlas->AddFontDefault(&cfg);
        }
        entries_.push_back({size, bold, font});
    }
    // When building fails, a single 16 pixel built-in font replaces everything, and the cleared
    // family keeps later builds away from the files.
    if (!atlas->Build()) {
        engine::Log::error(
            "Font: the font atlas could not be built; the interface uses the built-in bitmap font");
        atlas->Clear();
        entries_.clear();
        built_.clear();
        files_.family.clear();
        ImFontConfig cfg;
        cfg.SizePixels = 16;
        entries_.push_back({16, false, atlas->AddFontDefault(&cfg)});
        atlas->Build();
    }
    // The set is sorted, so this is the smallest size, in the regular weight when both were built.
    io.FontDefault = entries_.front().font;
}

void Fonts::prepare() {
    // Sizes already built are carried over, so moving between screens does not rebuild the atlas
    // back and forth.
    std::set<std::pair<int, bool>> next = built_;
    bool missing = symbolsWanted_ && !symbolsBuilt_;
    for (auto& w : wanted_)
        if (next.insert(w).second) missing = true;
    // After a resize through many sizes only those in use now are kept.
    if (next.size() > 32) next = wanted_;
    // Cleared even when nothing was missing, so the set describes one frame's requests.
    wanted_.clear();
    if (!missing) return;
    build(next);
    upload();
}

void Fonts::upload() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsAlpha8(&pixels, &w, &h);
    if (texture_) glDeleteTextures(1, &texture_);  // before the new one: never two at once
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows of one-byte texels need not be a multiple of four bytes long, which is the alignment GL
    // expects by default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The interface's shader multiplies by all four channels: white, with the coverage as alpha.
#if defined(__EMSCRIPTEN__) || defined(NANADAY_GLES3)
    // WebGL 2 has no texture swizzle: the atlas goes up as white pixels with the coverage as
    // alpha, four times the bytes.
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4, 255);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) rgba[i * 4 + 3] = pixels[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
#else
    // One byte a texel, shown as white with that byte as alpha.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
#endif
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture_ = t;
    atlas->SetTexID(reinterpret_cast<ImTextureID>(uintptr_t(t)));
    // The GL texture now holds the pixels; the next build() makes them afresh.
    atlas->ClearTexData();
}

// A request for 30.5 pixels maps to bucket 32 and is drawn at 30.5. If 32 is not built yet,
// another size stands in for this frame and prepare() adds the right one.
Fonts::Face Fonts::face(float pixels, bool bold) const {
    int bucket = fontBucket(pixels);
    wanted_.insert({bucket, bold});
    // The exact size when built, else the nearest larger, else the largest of that weight.
    const Entry *exact = nullptr, *larger = nullptr, *largest = nullptr;
    for (const Entry& e : entries_) {
        // The built-in font has one weight, so without a family the entries of both weights
        // qualify.
        if (e.bold != bold && !files_.family.empty()) continue;
        if (e.size == bucket) exact = &e;
        if (e.size > bucket && (!larger || e.size < larger->size)) larger = &e;
        if (!largest || e.size > largest->size) largest = &e;
    }
    const Entry* best = exact ? exact : larger ? larger : largest ? largest : &entries_.front();
    return {best->font, pixels};
}

glm::vec2 Fonts::measure(std::string_view text, float pixels, bool bold, float wrapWidth) const {
    // Looks for an arrow or tick until one has turned up; from then on the scan is skipped. The
    // flag makes the next prepare() rebuild with the symbol font.
    if (!symbolsWanted_)
        for (const char* p = text.data(); p < text.data() + text.size();) {
            unsigned int c = 0;
            p += ImTextCharFromUtf8(&c, p, text.data() + text.size());
            if (!c) break;
            for (const ImWchar* r = kSymbolRanges; r[0]; r += 2)
                if (c >= r[0] && c <= r[1]) symbolsWanted_ = true;
        }
    Face f = face(pixels, bold);
    ImVec2 s = f.font->CalcTextSizeA(f.pixels, FLT_MAX, wrapWidth, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

unsigned Fonts::texture() const {
    return unsigned(reinterpret_cast<uintptr_t>(ImGui::GetIO().Fonts->TexID));
}

// Lays the text out at 64 pixels in bold, then divides by the font's size, so one unit is one line
// height. The quads are centred on the origin and appended to what out already holds.
void Fonts::shape(std::string_view text, std::vector<render::GlyphQuad>& out) const {
    Face f = face(64, true);
    const float size = f.font->FontSize;
    float x = 0;
    size_t first = out.size();
    for (const char* p = text.data(); p < text.data() + text.size();) {
        unsigned int c = 0;
        p += ImTextCharFromUtf8(&c, p, text.data() + text.size());
        if (!c) break;
        const ImFontGlyph* g = f.font->FindGlyph(ImWchar(c));
        if (!g) continue;
        // A space has no quad but still moves the pen.
        if (g->Visible)
            out.push_back({{(x + g->X0) / size, (size * 0.5f - g->Y1) / size},
                           {(x + g->X1) / size, (size * 0.5f - g->Y0) / size},
                           {g->U0, g->V1},
                           {g->U1, g->V0}});
        x += g->AdvanceX;
    }
    // Half the total advance centres the line. Starting at first leaves quads from earlier calls
    // where they were.
    float half = x / size * 0.5f;
    for (size_t i = first; i < out.size(); ++i) {
        out[i].p0.x -= half;
        out[i].p1.x -= half;
    }
}

}  // namespace app::ui
