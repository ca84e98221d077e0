// Materials as the renderer reads them (pattern, shine, glow, sides, sky colours), texture
// files that must stay in their folder, and the scene's render settings with the sky they bring.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// A temporary asset root with the material and texture folders in place. The tests write their
// JSON files first and call world() afterwards. The folder must outlive the world that reads from
// it, which holds where it is declared before the world.
struct AssetFolder {
    testing_support::TempDir dir;
    AssetFolder() {
        std::filesystem::create_directories(dir.path / "assets" / "material");
        std::filesystem::create_directories(dir.path / "assets" / "texture");
    }
    void material(const std::string& name, const std::string& json) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a world looks for it.
        std::ofstream(dir.path / "assets" / "material" / (name + ".json")) << json;
    }
    void texture(const std::string& name, const std::string& json) {
        std::ofstream(dir.path / "assets" / "texture" / (name + ".json")) << json;
    }
    std::unique_ptr<World> world() {
        World::Options o;
        // The root is the folder above "assets", not "assets" itself.
        o.assetsRoot = dir.path;
        return std::make_unique<World>(std::move(o));
    }
};

}  // namespace

TEST(MaterialLook, EveryFieldIsReadAndThePatternColourDefaultsToADarkerShade) {
    AssetFolder f;
    f.material("Floor",
               R"({"color": "#C08040", "pattern": "wood", "patternScale": 1.5, "patternSpace": "object",
                            "specular": 0.25, "emission": 0.5, "doubleSided": true})");
    // Floor leaves patternColor out to get the derived shade; Tiles gives one, which must come
    // back unchanged.
    f.material("Tiles", R"({"color": "#FFFFFF", "pattern": "tiles", "patternColor": "#000000"})");
    f.material("Night", R"({"color": "#0D1B3D", "horizonColor": "#2B3E66", "pattern": "stars"})");
    auto w = f.world();
    auto floor = w->assets().get<Material>("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->pattern, MaterialPattern::Wood);
    EXPECT_FLOAT_EQ(floor->patternScale, 1.5f);
    EXPECT_EQ(floor->patternSpace, PatternSpace::Object);
    EXPECT_FLOAT_EQ(floor->specular, 0.25f);
    EXPECT_FLOAT_EQ(floor->emission, 0.5f);
    EXPECT_TRUE(floor->doubleSided);
    EXPECT_FALSE(floor->transparent());
    // Equal ratios for red and green mean that both were scaled by one factor. A factor of one
    // half, for example, would turn 192 and 128 into 96 and 64, both at ratio 0.5.
    Color shade = floor->effectivePatternColor();
    EXPECT_LT(shade.r, floor->color.r);
    EXPECT_NEAR(shade.r / floor->color.r, shade.g / floor->color.g, 1e-4f) << "the same hue, darker";
    EXPECT_EQ(w->assets().get<Material>("Tiles")->effectivePatternColor(), Color::black());
    auto night = w->assets().get<Material>("Night");
    // The horizon colour is optional, so its presence is checked apart from the other fields.
    ASSERT_TRUE(night->horizonColor.has_value());
    EXPECT_EQ(night->pattern, MaterialPattern::Stars);
}

TEST(MaterialLook, BadFieldsAreLoadErrorsNamingTheFileAndTheField) {
    struct Case {
        const char* json;
        const char* error;  // after "<file>: "
    };
    // Each case breaks a single field: an unknown name, a word outside the list, a number out of
    // range or a value of the wrong type. Numbers do not pass for booleans, so doubleSided refuses
    // 1.
    const Case cases[] = {
        {R"({"color": "#FFFFFF", "shine": 1})", "unknown field \"shine\""},
        {R"({"pattern": "marble"})",
         "pattern: expected one of none, wood, tiles, grass, road, fabric, wallpaper, brick, carpet, "
         "water, leaves, roof, concrete, metal, stars, got \"marble\""},
        {R"({"specular": 1.5})", "specular: expected a number from 0 to 1, got 1.5"},
        {R"({"emission": "bright"})", "emission: expected a number from 0 to 1, got \"bright\""},
        {R"({"patternScale": 0})", "patternScale: expected a number from 0.01 to 1000, got 0"},
        {R"({"doubleSided": 1})", "doubleSided: expected true or false, got 1"},
        {R"({"patternSpace": "screen"})", "patternSpace: expected \"world\" or \"object\", got \"screen\""},
    };
    for (const Case& c : cases) {
        // A new folder and world for each case, so the shared name "Bad" carries nothing over from
        // the case before.
        AssetFolder f;
        f.material("Bad", c.json);
        auto w = f.world();
        std::string error;
        EXPECT_EQ(w->assets().asset("material", "Bad", error), nullptr) << c.json;
        // The whole message is compared, so a change to its wording or to the way the path is
        // printed must be made here too.
        EXPECT_EQ(error, (f.dir.path / "assets" / "material" / "Bad.json").string() + ": " + c.error);
    }
    AssetFolder f;
    f.material("BadColour", R"({"patternColor": "red"})");
    std::string error;
    EXPECT_EQ(f.world()->assets().asset("material", "BadColour", error), nullptr);
    // Only the field name is pinned here; the rest of the colour message is free to change.
    EXPECT_NE(error.find(": patternColor: "), std::string::npos) << error;
}

TEST(MaterialLook, ATextureFileMustStayInsideTheTextureFolder) {
    // One path climbs out at once, one is absolute, and one goes down first: "faces/.." is back in
    // the texture folder and the second ".." leaves it.
    for (const char* file : {"../../etc/passwd", "/etc/passwd", "faces/../../x.png"}) {
        AssetFolder f;
        f.texture("Evil", std::string(R"({"file": ")") + file + R"(", "width": 4, "height": 4})");
        std::string error;
        EXPECT_EQ(f.world()->assets().asset("texture", "Evil", error), nullptr) << file;
        EXPECT_NE(error.find("must be a file name inside the texture folder"), std::string::npos) << error;
    }
    AssetFolder f;
    // A subfolder is allowed. No image is written to disk, so loading the description does not
    // depend on the picture being there.
    f.texture("Face", R"({"file": "faces/nana.png", "width": 64, "height": 64})");
    auto t = f.world()->assets().get<Texture>("Face");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->file, "faces/nana.png");
}

TEST(RenderSettings, TheSceneBringsItsSkyAndFogAndALoadDropsALevelsNightSky) {
    World world;
    auto day = std::make_shared<Material>();
    day->name = "Day";
    // The night material is never registered as an asset; it is handed straight to Sky, as code in
    // a level would do.
    auto night = std::make_shared<Material>();
    night->name = "Night";
    world.assets().addAsset("material", "Day", day);
    world.assets().addScene("Lit", R"({"objects": [{"name": "Look", "components": [{"type": "RenderSettings",
        "fields": {"sky": "Day", "fogDensity": 0.02, "ambientIntensity": 0.5}}]}]})");
    world.assets().addScene("Plain", R"({"objects": [{"name": "Nothing"}]})");
    ASSERT_TRUE(world.loadSceneNow("Lit"));
    auto& m = world.module<RenderingModule>();
    // This compares pointers: the sky is the very object that was registered, not an equal copy.
    EXPECT_EQ(Sky::material(), day);
    EXPECT_FLOAT_EQ(m.fogDensity, 0.02f);
    EXPECT_FLOAT_EQ(m.ambientIntensity, 0.5f);
    // A level's own set-up replaces the sky after the scene has loaded (levels 13 and 14).
    Sky::setMaterial(night);
    EXPECT_EQ(Sky::material(), night);
    // The next scene starts from its own settings: the night does not follow into it.
    ASSERT_TRUE(world.loadSceneNow("Plain"));
    // Plain has no RenderSettings component, so the sky is empty and fog and ambient light return
    // to their defaults instead of keeping Lit's 0.02 and 0.5.
    EXPECT_EQ(Sky::material(), nullptr);
    EXPECT_FLOAT_EQ(m.fogDensity, RenderSettings::kDefaultFogDensity);
    EXPECT_FLOAT_EQ(m.ambientIntensity, 1.0f);
    // Loading Lit again brings Day back, so replacing the sky by hand did not alter what the scene
    // asks for.
    ASSERT_TRUE(world.loadSceneNow("Lit"));
    EXPECT_EQ(Sky::material(), day);
}
