// What a frame draws, decided without GL: the camera, culling, batches, shadow casters, the sky,
// 3D text and the navigation markers on the screen.
#include <gtest/gtest.h>

#include "app/render/FramePlan.h"

#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include "platform/NavMarkers.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace app::render;

namespace {

// Alpha is what sets Glass (0.4) apart from the opaque Red and Blue (1); the tests rely on it to
// get see-through objects.
std::shared_ptr<engine::Material> material(const char* name, engine::Color c) {
    auto m = std::make_shared<engine::Material>();
    m->name = name;
    m->color = c;
    return m;
}

// A camera at the origin looking along +z, a sun from above, and the given objects.
struct Scene {
    engine::World world;
    // The objects come as JSON fragments joined by commas, with none at either end; an empty
    // string leaves just the camera and the sun. The materials are registered before the scene
    // that refers to them by name is loaded.
    explicit Scene(const std::string& objects, const std::string& cameraFields = "") {
        world.assets().addAsset("material", "Red", material("Red", {1, 0, 0, 1}));
        world.assets().addAsset("material", "Blue", material("Blue", {0, 0, 1, 1}));
        world.assets().addAsset("material", "Glass", material("Glass", {1, 1, 1, 0.4f}));
        std::string cam = R"({"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera")" +
                          (cameraFields.empty() ? "" : ", \"fields\": {" + cameraFields + "}") + "}]}";
        // Turned 60 degrees about x, a light along +z shines downwards, so the direction back
        // toward it has a y of about sin 60 = 0.87. The shadow test asks for more than 0.5.
        std::string sun = R"({"name": "Sun", "rotation": [60, 0, 0], "components": [{"type": "Light"}]})";
        world.assets().addScene(
            "S", "{\"objects\": [" + cam + "," + sun + (objects.empty() ? "" : "," + objects) + "]}");
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
        // does not compile in a constructor.
        EXPECT_TRUE(world.loadSceneNow("S"));
    }
};

std::string box(const char* name, float x, float y, float z, const char* mat, float scale = 1) {
    // snprintf cuts the text at 255 characters, and a cut object would no longer be valid JSON, so
    // names have to stay short.
    char buf[256];
    std::snprintf(
        buf, sizeof buf,
        R"({"name": "%s", "position": [%g, %g, %g], "scale": [%g, %g, %g], "components": [{"type": "MeshRenderer", "fields": {"shape": "box", "materials": ["%s"]}}]})",
        name, x, y, z, scale, scale, scale, mat);
    return buf;
}

}  // namespace

TEST(FramePlan, VisibleRenderersAreBatchedByMaterialAndMeshAndTheRestCulled) {
    Scene s(box("A", 0, 0, 10, "Red") + "," + box("B", 2, 0, 12, "Red") + "," + box("C", -2, 0, 14, "Blue") +
            "," + box("Behind", 0, 0, -40, "Red") + "," + box("Pane", 0, 0, 20, "Glass") + "," +
            box("NearPane", 0, 0, 6, "Glass"));
    FramePlanner planner;
    // The plan is a reference into the planner, which has to outlive it; another call to plan
    // overwrites what it shows.
    const FramePlan& p = planner.plan(s.world, nullptr, 1280, 720);
    ASSERT_TRUE(p.hasCamera);
    // The count includes the culled box: 6 renderers less Behind at z = -40 leave 5, of which 3
    // are opaque and 2 are glass.
    EXPECT_EQ(p.stats.renderers, 6);
    EXPECT_EQ(p.stats.culled, 1);
    ASSERT_EQ(p.opaque.size(), 2u) << "one batch per material";
    size_t total = 0;
    for (const Batch& b : p.opaque) {
        total += b.models.size();
        EXPECT_EQ(b.mesh.shape, engine::PrimitiveShape::Box);
        // The order of the two batches is left open, so each is recognised by its size: A and B
        // make the batch of two, C the batch of one.
        EXPECT_EQ(b.material->name, b.models.size() == 2 ? "Red" : "Blue");
    }
    EXPECT_EQ(total, 3u);
    // See-through things come one by one, far to near, after the opaque ones.
    ASSERT_EQ(p.transparent.size(), 2u);
    // Blending needs what lies behind to be drawn first, so Pane at z = 20 comes before NearPane
    // at z = 6. Column 3 of a glm matrix holds the translation, which is how the next check tells
    // which pane it is.
    EXPECT_GT(p.transparent[0].depth, p.transparent[1].depth);
    EXPECT_FLOAT_EQ(p.transparent[0].models[0][3].z, 20.0f);
}

TEST(FramePlan, TheSunsShadowTakesCastersOutsideTheViewButNotSeeThroughOnes) {
    // Beside the camera (out of view) but inside the shadow's square, it can throw a shadow into
    // the picture; the glass pane casts none; far away nothing is drawn for the shadow either.
    Scene s(box("Beside", -6, 0, 1, "Red") + "," + box("Pane", 0, 0, 10, "Glass") + "," +
            box("FarAway", -400, 0, -400, "Blue"));
    FramePlanner planner;
    const FramePlan& p = planner.plan(s.world, nullptr, 1280, 720);
    ASSERT_TRUE(p.sun.present);
    ASSERT_TRUE(p.shadow.enabled);
    EXPECT_GT(p.sun.towardLight.y, 0.5f) << "the light comes from above";
    EXPECT_TRUE(p.opaque.empty()) << "the box beside the camera is out of view";
    // Three boxes go in and one caster comes out: Pane is see-through and FarAway lies 400 units
    // off on two axes. The x of -6 below shows that the one left is Beside.
    ASSERT_EQ(p.shadowCasters.size(), 1u);
    EXPECT_EQ(p.shadowCasters[0].models.size(), 1u);
    EXPECT_FLOAT_EQ(p.shadowCasters[0].models[0][3].x, -6.0f);
    // A caster batch carries no material, so code that draws the shadow must not read one from it.
    EXPECT_EQ(p.shadowCasters[0].material, nullptr);
}

TEST(FramePlan, LargeThingsComeLastSoTheDepthTestSkipsWhatIsCovered) {
    // Ground is listed first and, at scale 60, spans y from -60 to 0 and z from 30 to 90. It still
    // has to come second in the plan, so the order comes from size and not from the scene.
    Scene s(box("Ground", 0, -30, 60, "Red", 60) + "," + box("Small", 0, 0, 10, "Blue"));
    FramePlanner planner;
    const FramePlan& p = planner.plan(s.world, nullptr, 1280, 720);
    ASSERT_EQ(p.opaque.size(), 2u);
    EXPECT_FALSE(p.opaque[0].large);
    EXPECT_TRUE(p.opaque[1].large);
    EXPECT_EQ(p.opaque[1].material->name, "Red");
}

TEST(FramePlan, TheHighestCameraDepthWinsThenTheMainCamera) {
    // A bare world is used instead of Scene, which would add a camera and a sun of its own.
    engine::World world;
    world.assets().addScene("S", R"({"objects": [
        {"name": "First", "components": [{"type": "Camera"}]},
        {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Cutscene", "active": false, "components": [{"type": "Camera", "fields": {"depth": 2}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    ASSERT_NE(viewCamera(), nullptr);
    // First stands earlier in the scene and sets no depth either, so it is the MainCamera tag that
    // makes Main win.
    EXPECT_EQ(viewCamera()->sceneObject().name(), "Main");
    world.findByPath("Cutscene")->setActive(true);
    // No frame runs between setActive and this call, so the choice has to follow the active state
    // at once.
    EXPECT_EQ(viewCamera()->sceneObject().name(), "Cutscene");
    world.findByPath("Cutscene")->setActive(false);
    world.findByPath("Main")->setActive(false);
    EXPECT_EQ(viewCamera()->sceneObject().name(), "First");
    world.findByPath("First")->setActive(false);
    // With no active camera left the result is null, which callers have to expect.
    EXPECT_EQ(viewCamera(), nullptr);
}

TEST(FramePlan, SkyFogAndStarsFollowTheSkyMaterialAndItsSettings) {
    Scene s("");
    FramePlanner planner;
    const FramePlan day = planner.plan(s.world, nullptr, 800, 600);  // a copy: the planner reuses its plan
    EXPECT_FALSE(day.sky.stars);
    EXPECT_GT(day.sky.horizon.x, day.sky.zenith.x) << "a paler horizon";
    EXPECT_EQ(day.fogColor, day.sky.horizon) << "fog meets the horizon";
    auto night = material("Night", {0.05f, 0.1f, 0.24f, 1});
    night->pattern = engine::MaterialPattern::Stars;
    // The sky material is set by a static call and not on this scene's world, so it holds until it
    // is set again; the test puts it back to null before its last plan.
    engine::Sky::setMaterial(night);
    const FramePlan& dark = planner.plan(s.world, nullptr, 800, 600);
    EXPECT_TRUE(dark.sky.stars);
    EXPECT_LT(dark.sky.zenith.z, day.sky.zenith.z);
    // Enough light from the night sky to see by, and bluer than it is bright.
    float lum =
        0.2126f * dark.sky.ambientSky.x + 0.7152f * dark.sky.ambientSky.y + 0.0722f * dark.sky.ambientSky.z;
    // The weights above are the usual luminance ones, in which green counts about ten times as
    // much as blue. A strongly blue sky therefore needs some green and red to get past 0.04.
    EXPECT_GT(lum, 0.04f);
    EXPECT_GT(dark.sky.ambientSky.z, dark.sky.ambientSky.x);

    // The night levels tint the main light plain blue: under stars it is the moon, still blue
    // but pale and dimmer than the day's sun.
    s.world.findByPath("Sun")->getComponent<engine::Light>()->setColor({0, 0, 1, 1});
    // Both dark and moon refer to the planner's one plan, so from here dark shows the new values
    // too. The day plan was copied and can still be compared.
    const FramePlan& moon = planner.plan(s.world, nullptr, 800, 600);
    EXPECT_GT(moon.sun.color.z, moon.sun.color.x * 1.3f) << "still bluish";
    EXPECT_GT(moon.sun.color.x, 0.1f) << "not a pure blue";
    EXPECT_LT(moon.sun.color.z, day.sun.color.z * 0.6f) << "dimmer than the day's sun";
    engine::Sky::setMaterial(nullptr);
    const FramePlan& blueDay = planner.plan(s.world, nullptr, 800, 600);
    // The light is still pure blue (0, 0, 1). Its red has to be exactly 0 again, so the paling at
    // night must not have been written back to the light.
    EXPECT_EQ(blueDay.sun.color.x, 0.0f) << "by day a light keeps the colour it is given";
}

TEST(FramePlan, ThreeDTextAndMarkersAreTakenWithTheirPlaces) {
    Scene s(
        R"({"name": "Label", "position": [1, 2, 8], "components": [{"type": "Text3D", "fields": {"text": "7", "characterSize": 2}}]},
               {"name": "Empty", "components": [{"type": "Text3D"}]},
               {"name": "Markers", "components": [{"type": "NavigationMarkerSystem", "fields": {"viewCamera": "Cam", "referenceObject": "Cam"}}]},
               {"name": "Near", "position": [0, 0, 4], "components": [{"type": "NavigationMarker"}]},
               {"name": "Far", "position": [0, 0, 60], "components": [{"type": "NavigationMarker", "fields": {"color": "#FF0000"}}]})");
    FramePlanner planner;
    const FramePlan& p = planner.plan(s.world, nullptr, 1280, 720);
    ASSERT_EQ(p.labels.size(), 1u) << "an empty text draws nothing";
    EXPECT_EQ(p.labels[0].text, "7");
    EXPECT_FLOAT_EQ(p.labels[0].lineHeight, 1.0f);
    EXPECT_EQ(p.labels[0].position, glm::vec3(1, 2, 8));
    ASSERT_EQ(p.markers.size(), 2u);
    for (const ScreenMarker& m : p.markers) EXPECT_TRUE(m.onScreen);
    // Only the far target gets a beam of light to find it by.
    ASSERT_EQ(p.beacons.size(), 1u);
    // Near stands 4 units from the camera and Far 60, so the distance from which a beam is drawn
    // lies between the two.
    EXPECT_EQ(p.beacons[0].base, glm::vec3(0, 0, 60));
    // "#FF0000" names no alpha, and the beam gets 1 for it.
    EXPECT_EQ(p.beacons[0].color, glm::vec4(1, 0, 0, 1));
}

TEST(PlaceMarker, OnScreenAtTheTargetElsePinnedToTheEdgePointingTheWay) {
    View v;
    v.width = 1280, v.height = 720;
    v.aspect = 1280.0f / 720.0f;
    // The camera looks along +z in a left-handed system, so +x is to the right of the screen. With
    // a 60 degree view, 10 units ahead the picture reaches 5.8 units up and about 10.3 sideways,
    // which puts targets at x = 50 or y = 80 well outside.
    v.view = glm::lookAtLH(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    v.proj = glm::perspectiveLH_NO(glm::radians(60.0f), v.aspect, 0.3f, 1000.0f);
    // The view matrix applies first and the projection second; swapping the factors would give a
    // different transform.
    v.viewProj = v.proj * v.view;
    const float margin = 50, pi = 3.14159265f;
    struct Case {
        const char* where;
        glm::vec3 target;
        bool onScreen;
        glm::vec2 position;  // NaN: don't check that coordinate
        float angle;         // NaN: don't check
    };
    const float any = std::nanf("");
    // Screen y runs downwards, so an angle of -pi/2 points up and pi/2 down. With a margin of 50
    // the pinned places are x = 50 or 1230 and y = 50 or 670. A target straight behind has no side
    // of its own and goes to the bottom.
    const Case cases[] = {
        {"ahead", {0, 0, 10}, true, {640, 360}, any},
        {"off to the right", {50, 0, 10}, false, {1280 - margin, 360}, 0.0f},
        {"off to the left", {-50, 0, 10}, false, {margin, 360}, pi},
        {"high above", {0, 80, 10}, false, {640, margin}, -pi / 2},
        {"behind, to the left", {-5, 0, -10}, false, {margin, any}, any},
        {"straight behind", {0, 0, -10}, false, {640, 720 - margin}, pi / 2},
    };
    for (const Case& c : cases) {
        ScreenMarker m = placeMarker(v, c.target, margin);
        EXPECT_EQ(m.onScreen, c.onScreen) << c.where;
        if (!std::isnan(c.position.x)) {
            EXPECT_NEAR(m.position.x, c.position.x, 1.0f) << c.where;
        }
        if (!std::isnan(c.position.y)) {
            EXPECT_NEAR(m.position.y, c.position.y, 1.0f) << c.where;
        }
        if (!std::isnan(c.angle)) {
            // The remainder brings the difference into -pi to pi, so a marker pointing left passes
            // whether its angle comes out as pi or as -pi.
            EXPECT_NEAR(std::remainder(m.angle - c.angle, 2 * pi), 0.0f, 0.02f) << c.where;
        }
        // These limits also cover the coordinates a case leaves open, with half a pixel for
        // rounding.
        EXPECT_GE(m.position.x, margin - 0.5f) << c.where;
        EXPECT_LE(m.position.x, 1280 - margin + 0.5f) << c.where;
        EXPECT_GE(m.position.y, margin - 0.5f) << c.where;
        EXPECT_LE(m.position.y, 720 - margin + 0.5f) << c.where;
    }
    // Behind and to the left points left, and down rather than up.
    ScreenMarker behind = placeMarker(v, {-5, 3, -10}, margin);
    // A cosine under -0.5 keeps the arrow within 60 degrees of straight left. The target is 3
    // units above the camera, yet the sine must not be negative, which would point up.
    EXPECT_LT(std::cos(behind.angle), -0.5f);
    EXPECT_GE(std::sin(behind.angle), 0.0f);
}

TEST(Frustum, BoxesInsideCrossingAndOutside) {
    glm::mat4 vp = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 1.0f, 100.0f) *
                   glm::lookAtLH(glm::vec3(0), glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
    Frustum f = Frustum::fromMatrix(vp);
    EXPECT_TRUE(f.intersects({-1, -1, 9}, {1, 1, 11}));
    EXPECT_TRUE(f.intersects({-1, -1, -5}, {1, 1, 5})) << "through the near plane";
    EXPECT_FALSE(f.intersects({-1, -1, -11}, {1, 1, -9})) << "behind";
    // At z = 11 the view reaches 11 x tan 30 = 6.4 units to the side, so a box that starts at x =
    // 30 is outside.
    EXPECT_FALSE(f.intersects({30, -1, 9}, {32, 1, 11})) << "far to the side";
    EXPECT_FALSE(f.intersects({-1, -1, 150}, {1, 1, 160})) << "past the far plane";
    glm::vec3 lo, hi;
    // The cube turns about its own centre and is then moved to x = 5. In the other order it would
    // swing around the origin, and the centre check below would fail.
    glm::mat4 m = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(5, 0, 0)), glm::radians(45.0f),
                              glm::vec3(0, 1, 0));
    transformBounds(m, glm::vec3(-0.5f), glm::vec3(0.5f), lo, hi);
    // Turned by 45 degrees, a unit cube is as wide as its diagonal, 1.414. The bounds still centre
    // on x = 5, so lo.x + hi.x stays 10.
    EXPECT_NEAR(hi.x - lo.x, std::sqrt(2.0f), 1e-4f) << "a turned cube is wider";
    EXPECT_NEAR(lo.x + hi.x, 10.0f, 1e-4f);
}
