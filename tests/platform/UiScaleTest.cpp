// The canvas scaler: layouts authored at a reference resolution, scaled with the screen; and the
// progress bar that follows a percentage read-out.
#include <gtest/gtest.h>

#include "platform/Host.h"
#include "platform/Ui.h"
#include "platform/World.h"

using namespace engine;

namespace {
// Builds a world whose screen has the given size in pixels. The size has to be set before the host
// is moved into the options, because the local pointer is empty afterwards.
std::unique_ptr<World> worldOfSize(int w, int h) {
    auto host = std::make_unique<HeadlessHost>();
    host->width = w;
    host->height = h;
    World::Options o;
    o.host = std::move(host);
    return std::make_unique<World>(std::move(o));
}
}  // namespace

TEST(CanvasScaler, TheScaleBlendsWidthAndHeightRatiosInLogSpace) {
    // The canvas stands alone, without a world: the factor depends on its own fields and the size
    // passed in.
    Canvas c;
    c.referenceResolution = {1280, 720};
    struct Case {
        float w, h, match, scale;
    };
    // For 2560 x 720 the ratios are 2 and 1. Match 0 takes the width's 2, match 1 the height's 1,
    // and 0.5 gives the square root of 2 x 1, about 1.414, where a plain average would give 1.5.
    const Case cases[] = {
        {1280, 720, 0.5f, 1.0f},        {2560, 1440, 0.5f, 2.0f}, {640, 360, 0.0f, 0.5f},
        {2560, 720, 0.5f, 1.41421356f},  // twice as wide, as high: the geometric mean
        {2560, 720, 0.0f, 2.0f},        {2560, 720, 1.0f, 1.0f},  {800, 600, 1.0f, 600.0f / 720.0f},
    };
    for (const Case& k : cases) {
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.scaleFactor(k.w, k.h), k.scale, 1e-4f) << k.w << "x" << k.h << " match " << k.match;
    }
    Canvas pixels;  // no reference resolution: layouts are in pixels
    EXPECT_FLOAT_EQ(pixels.scaleFactor(2560, 1440), 1.0f);
}

TEST(CanvasScaler, LayoutsScaleWithTheScreenAndKeepTheirAnchors) {
    // Corner hangs from the bottom right. Its centre is 160 left of that corner and 80 above it,
    // and half its size is 120 x 40, which leaves 40 units to both edges. Inner stretches over
    // Corner and is 20 smaller each way, so 220 wide with a margin of 10.
    const char* scene = R"({"objects": [{"name": "UI", "components": [{"type": "Canvas", "fields": {
        "referenceResolution": [1280, 720], "matchWidthOrHeight": 0.5}}], "children": [
        {"name": "Corner", "components": [{"type": "RectLayout", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1],
            "position": [-160, -80], "size": [240, 80]}}], "children": [
            {"name": "Inner", "components": [{"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                "size": [-20, -20]}}]}]}]}]})";
    struct Case {
        int w, h;
        float scale;
    };
    // At 800 x 600 the ratios are 0.625 and 0.8333. Their product is 0.5208, and its square root
    // is the 0.7217 expected here.
    for (const Case& k : {Case{1280, 720, 1.0f}, Case{2560, 1440, 2.0f}, Case{800, 600, 0.7216878f}}) {
        auto world = worldOfSize(k.w, k.h);
        world->assets().addScene("S", scene);
        ASSERT_TRUE(world->loadSceneNow("S"));
        ScreenRect r = world->find("UI/Corner")->getComponent<RectLayout>()->screenRect();
        EXPECT_NEAR(r.width, 240 * k.scale, 0.01f) << k.w;
        EXPECT_NEAR(r.height, 80 * k.scale, 0.01f);
        // Still 40 units (scaled) from the right edge and the bottom.
        EXPECT_NEAR(float(k.w) - (r.x + r.width), 40 * k.scale, 0.01f);
        EXPECT_NEAR(float(k.h) - (r.y + r.height), 40 * k.scale, 0.01f);
        ScreenRect inner = world->find("UI/Corner/Inner")->getComponent<RectLayout>()->screenRect();
        EXPECT_NEAR(inner.width, 220 * k.scale, 0.01f);
        EXPECT_NEAR(inner.x - r.x, 10 * k.scale, 0.01f);
        // The canvas object carries no layout of its own, so Corner's rectangle is worked out
        // against the screen.
        EXPECT_EQ(world->find("UI")->getComponent<RectLayout>(), nullptr);
    }
}

TEST(ProgressBar, FollowsThePercentageItsSourceShows) {
    World world;
    world.assets().addScene("S", R"({"objects": [
        {"name": "Text", "components": [{"type": "Text", "fields": {"text": "45%"}}]},
        {"name": "Bar", "components": [{"type": "ProgressBar", "fields": {"source": "Text"}}]},
        {"name": "Lonely", "components": [{"type": "ProgressBar"}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    auto* text = world.find("Text")->getComponent<Text>();
    auto* bar = world.find("Bar")->getComponent<ProgressBar>();
    struct Case {
        const char* text;
        std::optional<float> value;
    };
    // A value needs both a number and a percent sign. A leading blank is accepted, 250% is cut to
    // 1, and text without a percentage gives no value, as opposed to 0.
    const Case cases[] = {{"45%", 0.45f},     {"0%", 0.0f},         {"100%", 1.0f},
                          {" 7.5%", 0.075f},  {"250%", 1.0f},       {"Loading...", std::nullopt},
                          {"", std::nullopt}, {"45", std::nullopt}, {"%", std::nullopt}};
    for (const Case& c : cases) {
        text->text = c.text;
        // No frame runs after the text changes, so value() has to read the source at the time of
        // the call.
        auto v = bar->value();
        // This has to be an ASSERT: past it, a value in v means that the case holds one too, and
        // both can be dereferenced below.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (v) {
            EXPECT_NEAR(*v, *c.value, 1e-5f) << c.text;
        }
    }
    EXPECT_FALSE(world.find("Lonely")->getComponent<ProgressBar>()->value().has_value()) << "no source: busy";
}
