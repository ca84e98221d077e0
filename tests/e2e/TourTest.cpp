// The look-through tour in a window under a virtual X server: every shot of the shipped tour is
// written, and the pictures hold what a flat-coloured debug view cannot: light that changes across
// the ground, a shadow beside Nana, anti-aliased text edges. The pictures stay in the build tree
// (tour/) for a person to look at.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/Run.h"

namespace {

using nlohmann::json;
using testing_support::runCommand;

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    explicit Picture(const std::filesystem::path& file) {
        int n = 0;
        unsigned char* data = stbi_load(file.string().c_str(), &w, &h, &n, 3);
        if (data) px.assign(data, data + size_t(w) * size_t(h) * 3);
        stbi_image_free(data);
    }
    bool ok() const { return !px.empty(); }
    float lum(int x, int y) const {
        x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
        const unsigned char* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 3];
        return 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
    }
    // The median brightness of a small square: one odd pixel does not decide.
    float around(float cx, float cy, int r = 3) const {
        std::vector<float> v;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x) v.push_back(lum(int(cx) + x, int(cy) + y));
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

// One tour run per scenes folder, shared by the tests that look at its pictures.
struct TourRun {
    std::filesystem::path dir;
    int status = -1;
    std::string output;
    json index;
    TourRun(const std::string& scenes, const std::string& name) {
        dir = std::filesystem::path(NANADAY_TEST_BINARY_DIR) / name;
        std::filesystem::remove_all(dir);
        std::string cmd = "ASAN_OPTIONS=detect_leaks=0 timeout 600 xvfb-run -a -s '-screen 0 1280x720x24' " +
                          std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday --scenes-dir " + scenes +
                          " --tour " + dir.string();
        status = runCommand(cmd, output);
        std::ifstream in(dir / "shots.json");
        if (in) index = json::parse(in, nullptr, false);
    }
    const json* entry(const std::string& file) const {
        for (const json& e : index)
            if (e.value("file", "") == file) return &e;
        return nullptr;
    }
};

bool haveDisplay() {
    return std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
}

// The shipped tour: every screen of the game, kept in the build tree (tour/) to look at.
TourRun shipped() {
    return TourRun(std::string(NANADAY_SOURCE_DIR) + "/scenes", "tour");
}

// A small scene of its own (tests/e2e/data/tour): open ground, Nana, the sun and a title, so the
// measurements do not depend on the world's models. Each test has its own folder: CTest runs
// them side by side.
TourRun measured(const std::string& folder) {
    return TourRun(std::string(NANADAY_SOURCE_DIR) + "/tests/e2e/data/tour", folder);
}

#define REQUIRE_RUN(run)                                             \
    if (!haveDisplay()) GTEST_SKIP() << "xvfb-run is not installed"; \
    ASSERT_EQ((run).status, 0) << (run).output;                      \
    ASSERT_TRUE((run).index.is_array()) << "no shots.json in " << (run).dir << "\n" << (run).output

}  // namespace

// Where two rectangles [x, y, w, h] overlap by more than a pixel each way.
bool overlap(const json& a, const json& b) {
    float ox = std::min(a[0].get<float>() + a[2].get<float>(), b[0].get<float>() + b[2].get<float>()) -
               std::max(a[0].get<float>(), b[0].get<float>());
    float oy = std::min(a[1].get<float>() + a[3].get<float>(), b[1].get<float>() + b[3].get<float>()) -
               std::max(a[1].get<float>(), b[1].get<float>());
    return ox > 1 && oy > 1;
}

// Every shot at every size (taken in turn on one world, so also after a resize): a picture, and
// the buttons a player can press whole on the screen (or wholly off it: the level cards scrolled
// away) and apart from each other.
TEST(Tour, EveryShotOfTheShippedListIsTakenAtEachOfItsSizesWithItsButtonsWholeAndApart) {
    const TourRun run = shipped();
    REQUIRE_RUN(run);
    std::ifstream in(std::string(NANADAY_SOURCE_DIR) + "/scenes/tour.json");
    json list = json::parse(in);
    size_t expected = 0;
    for (const json& shot : list["shots"]) {
        json sizes = shot.value("sizes", json::array({json::array({1280, 720})}));
        for (const json& s : sizes) {
            std::string file = shot["name"].get<std::string>() + "-" + std::to_string(s[0].get<int>()) + "x" +
                               std::to_string(s[1].get<int>()) + ".png";
            ++expected;
            Picture p(run.dir / file);
            ASSERT_TRUE(p.ok()) << file;
            EXPECT_EQ(p.w, s[0].get<int>()) << file;
            EXPECT_EQ(p.h, s[1].get<int>()) << file;
            const json* e = run.entry(file);
            ASSERT_NE(e, nullptr) << file << " is not in shots.json";
            EXPECT_EQ((*e)["scene"], shot["scene"]) << file;
            // Not a blank or single-coloured picture.
            float lo = 255, hi = 0;
            for (int y = 0; y < p.h; y += 7)
                for (int x = 0; x < p.w; x += 7)
                    lo = std::min(lo, p.lum(x, y)), hi = std::max(hi, p.lum(x, y));
            EXPECT_GT(hi - lo, 40) << file;

            const json& buttons = (*e)["buttons"];
            ASSERT_TRUE(buttons.is_array()) << file;
            const json screen = json::array({0, 0, p.w, p.h});
            for (size_t i = 0; i < buttons.size(); ++i) {
                const json& r = buttons[i]["rect"];
                float x = r[0], y = r[1], w = r[2], h = r[3];
                bool inside = x >= -1 && y >= -1 && x + w <= p.w + 1 && y + h <= p.h + 1;
                EXPECT_TRUE(inside || !overlap(r, screen))
                    << file << ": " << buttons[i]["path"] << " is cut by the screen's edge at " << r.dump();
                for (size_t j = i + 1; j < buttons.size(); ++j)
                    EXPECT_FALSE(overlap(r, buttons[j]["rect"]))
                        << file << ": " << buttons[i]["path"] << " and " << buttons[j]["path"] << " overlap";
            }
        }
    }
    EXPECT_EQ(run.index.size(), expected);
    const json* menu = run.entry("menu-1280x720.png");
    ASSERT_NE(menu, nullptr);
    bool title = false;
    for (const json& t : (*menu)["texts"]) title |= t["path"] == "UI/Title" && t["text"] == "Nana's Day";
    EXPECT_TRUE(title) << "shots.json lists the texts on screen: " << menu->dump();
}

TEST(Tour, LightChangesAcrossTheGroundAndNanaCastsAShadow) {
    const TourRun run = measured("tour-light");
    REQUIRE_RUN(run);
    const json* e = run.entry("from-above-1280x720.png");
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE((*e)["shadowProbe"].is_array() && (*e)["lightProbe"].is_array()) << e->dump();
    Picture above(run.dir / "from-above-1280x720.png");
    ASSERT_TRUE(above.ok());
    float shadow = above.around((*e)["shadowProbe"][0], (*e)["shadowProbe"][1]);
    float lit = above.around((*e)["lightProbe"][0], (*e)["lightProbe"][1]);
    EXPECT_LT(shadow, lit * 0.85f) << "the ground in Nana's shadow is darker than the ground in the sun ("
                                   << shadow << " vs " << lit << ")";

    // Towards the horizon the ground changes smoothly (the sky mirrored at grazing angles, the
    // air in between): no flat colour, no jumps.
    Picture look(run.dir / "look-1280x720.png");
    ASSERT_TRUE(look.ok());
    std::vector<float> rows;
    for (int y = look.h - 30; y > int(look.h * 0.45); y -= 20) {
        float sum = 0;
        for (int x = 60; x < 360; x += 3) sum += look.lum(x, y);
        rows.push_back(sum / 100);
    }
    ASSERT_GE(rows.size(), 5u);
    EXPECT_GT(std::abs(rows.back() - rows.front()), 6.0f) << "near and far ground are lit alike";
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_LT(std::abs(rows[i] - rows[i - 1]), 6.0f) << "a jump between rows " << i - 1 << " and " << i;
        EXPECT_GE((rows[i] - rows[i - 1]) * (rows.back() - rows.front()), -0.5f) << "the change goes one way";
    }
}

TEST(Tour, TextEdgesAreAntiAliasedAtEverySize) {
    const TourRun run = measured("tour-text");
    REQUIRE_RUN(run);
    for (const char* file : {"look-1280x720.png", "look-800x600.png", "look-2560x1440.png"}) {
        const json* e = run.entry(file);
        ASSERT_NE(e, nullptr) << file;
        const json* title = nullptr;
        for (const json& t : (*e)["texts"])
            if (t["path"] == "UI/Title") title = &t;
        ASSERT_NE(title, nullptr) << file;
        Picture p(run.dir / file);
        ASSERT_TRUE(p.ok());
        auto r = (*title)["rect"];
        int x0 = int(r[0].get<float>()), y0 = int(r[1].get<float>()), x1 = x0 + int(r[2].get<float>()),
            y1 = y0 + int(r[3].get<float>());
        float background = p.around(float(x0 + 4), float(y0 + 4), 2), ink = background;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) ink = std::min(ink, p.lum(x, y));
        ASSERT_LT(ink, background - 60) << file << ": no dark title text found";
        // The pixels on the glyphs' outlines (ink beside background) are mostly in-between tones.
        auto isInk = [&](int x, int y) { return p.lum(x, y) < background - 8; };
        int outline = 0, between = 0;
        for (int y = y0 + 1; y < y1 - 1; ++y)
            for (int x = x0 + 1; x < x1 - 1; ++x) {
                if (!isInk(x, y)) continue;
                if (isInk(x - 1, y) && isInk(x + 1, y) && isInk(x, y - 1) && isInk(x, y + 1)) continue;
                ++outline;
                if (p.lum(x, y) > ink + 20) ++between;
            }
        ASSERT_GT(outline, 100) << file;
        EXPECT_GT(double(between) / outline, 0.5)
            << file << ": " << between << " of " << outline << " outline pixels are edge tones";
    }
}
