// The renderer's data made without GL: meshes of the primitive shapes and of mesh parts, the
// procedural pattern tiles, the sky's colours and geometry, and the shader sources of both GLSL
// dialects.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/render/MeshBuilder.h"
#include "app/render/Patterns.h"
#include "app/render/Shaders.h"
#include "app/render/Sky.h"

using namespace app::render;
using engine::MaterialPattern;
using engine::PrimitiveShape;

// The winding and normal checks use EXPECT, so one run reports each bad triangle of a shape. The
// ASSERT checks end the whole test, because later steps index by threes and divide the work into
// triangles.
TEST(MeshBuilder, EveryPrimitiveIsClosedWoundOutwardAndFitsItsBounds) {
    for (PrimitiveShape shape : {PrimitiveShape::Box, PrimitiveShape::Sphere, PrimitiveShape::Capsule,
                                 PrimitiveShape::Cylinder, PrimitiveShape::Plane}) {
        MeshData m = primitiveMesh(shape);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        glm::vec3 lo, hi;
        primitiveBounds(shape, lo, hi);
        // The length of the difference covers all three axes with one tolerance. The mesh's own
        // bounds must agree with primitiveBounds, which gives the box without building a mesh.
        EXPECT_NEAR(glm::length(m.boundsMin - lo), 0.0f, 1e-4f) << int(shape);
        EXPECT_NEAR(glm::length(m.boundsMax - hi), 0.0f, 1e-4f) << int(shape);
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]],
                         &c = m.vertices[m.indices[i + 2]];
            // The cross product's direction follows the order of the three indices, and its length
            // is twice the triangle's area. A zero length means two corners coincide or all three
            // lie on a line, and then the dot products below would say nothing.
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            ASSERT_GT(glm::length(face), 0.0f) << "no degenerate triangles";
            // Faces turn the way their vertices' normals point, and those point away from the
            // centre: the outside is the front.
            EXPECT_GT(glm::dot(face, a.normal + b.normal + c.normal), 0.0f)
                << int(shape) << " triangle " << i / 3;
            // The centroid serves as a direction from the origin, which works because these shapes
            // surround the origin. A plane encloses nothing, so it has no such outward direction
            // and is left to the normals check alone.
            glm::vec3 centre = (a.position + b.position + c.position) / 3.0f;
            if (shape != PrimitiveShape::Plane) {
                EXPECT_GT(glm::dot(face, centre), 0.0f) << int(shape) << " triangle " << i / 3;
            }
        }
        for (const Vertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
    }
}

// One valid triangle goes through meshPartData first, then five copies with one fault each. The
// order 0, 2, 1 is deliberate: cross((0,1,0), (1,0,0)) is (0,0,-1), the same way the normals
// point.
TEST(MeshBuilder, MeshPartsKeepTheirColoursAndUvsAndBadOnesAreRefused) {
    engine::MeshPart p;
    p.name = "Seat";
    p.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    p.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    p.colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    p.uvs = {{0, 0}, {1, 0}, {0, 1}};
    p.indices = {0, 2, 1};
    std::string error;
    MeshData m = meshPartData(p, error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(m.vertices.size(), 3u);
    // The indices must come through in their given order, since swapping any two would turn the
    // face round.
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 2, 1}));
    EXPECT_TRUE(m.hasUvs);
    EXPECT_EQ(m.vertices[2].color[2], 255);
    // An alpha of 0.5 is 127.5 on the byte scale, so 128 shows that the conversion rounds; cutting
    // off the fraction would give 127.
    EXPECT_EQ(m.vertices[2].color[3], 128);
    EXPECT_EQ(m.boundsMax, glm::vec3(1, 1, 0));

    // The spoil functions capture nothing, which is what lets a lambda convert to the plain
    // function pointer held here.
    struct Case {
        const char* what;
        void (*spoil)(engine::MeshPart&);
        const char* error;
    };
    // Each fault leaves the rest of the part valid, so only one message can be the right one.
    // Index 3 is the first value past three positions, and the extra index in the last case is
    // itself in range, leaving only the count of 4 wrong.
    const Case cases[] = {
        {"normals", [](engine::MeshPart& q) { q.normals.pop_back(); },
         "part \"Seat\": 2 normals for 3 positions"},
        {"colours", [](engine::MeshPart& q) { q.colors.push_back({}); },
         "part \"Seat\": 4 colours for 3 positions"},
        {"uvs", [](engine::MeshPart& q) { q.uvs.resize(1); },
         "part \"Seat\": 1 texture coordinates for 3 positions"},
        {"index", [](engine::MeshPart& q) { q.indices[1] = 3; },
         "part \"Seat\": index 3 past the 3 positions"},
        {"count", [](engine::MeshPart& q) { q.indices.push_back(0); },
         "part \"Seat\": 4 indices is not a whole number of triangles"},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so faults do not pile up from one case to the next.
        engine::MeshPart bad = p;
        c.spoil(bad);
        std::string e;
        MeshData none = meshPartData(bad, e);
        EXPECT_EQ(e, c.error) << c.what;
        // A refused part must give no geometry at all, so a caller that draws the result
        // regardless draws nothing.
        EXPECT_TRUE(none.vertices.empty() && none.indices.empty()) << c.what;
    }
}

// The seam test compares neighbouring pixels across the tile's edge with neighbouring pixels at
// its middle, as a repeated tile puts its last column beside its first.
TEST(Patterns, EveryPatternTilesWithoutASeamAndHasADesign) {
    const MaterialPattern all[] = {
        MaterialPattern::Wood,   MaterialPattern::Tiles,  MaterialPattern::Grass,
        MaterialPattern::Road,   MaterialPattern::Fabric, MaterialPattern::Wallpaper,
        MaterialPattern::Brick,  MaterialPattern::Carpet, MaterialPattern::Water,
        MaterialPattern::Leaves, MaterialPattern::Roof,   MaterialPattern::Concrete,
        MaterialPattern::Metal};
    const int n = 64;
    for (MaterialPattern p : all) {
        PatternImage img = makePattern(p, n);
        ASSERT_EQ(img.size, n);
        ASSERT_EQ(img.rgba.size(), size_t(n * n * 4));
        // Pixels are stored row by row, four bytes each: with n = 64, red of x = 2, y = 1 is at
        // (64 + 2) * 4 = 264. Adding n before the remainder wraps a coordinate of -1 to 63. The
        // result is a float so that differences can be negative before abs.
        auto at = [&](int x, int y, int ch) {
            return float(img.rgba[(size_t((y + n) % n) * n + size_t((x + n) % n)) * 4 + size_t(ch)]);
        };
        // A step across the tile's edge is no bigger than the steps inside it.
        double inside = 0, across = 0;
        int lo = 255, hi = 0;
        for (int i = 0; i < n; ++i) {
            for (int ch = 0; ch < 2; ++ch) {
                across +=
                    std::abs(at(n - 1, i, ch) - at(0, i, ch)) + std::abs(at(i, n - 1, ch) - at(i, 0, ch));
                // The reference steps lie between columns 31 and 32 and between rows 31 and 32,
                // sampled as often as the edge so that the two sums compare directly.
                inside += std::abs(at(n / 2 - 1, i, ch) - at(n / 2, i, ch)) +
                          std::abs(at(i, n / 2 - 1, ch) - at(i, n / 2, ch));
            }
            for (int x = 0; x < n; ++x) {
                lo = std::min(lo, int(at(x, i, 0) + at(x, i, 1)));
                hi = std::max(hi, int(at(x, i, 0) + at(x, i, 1)));
            }
        }
        // Each sum holds 64 * 2 * 2 = 256 differences, and 4 * n is also 256, so the slack
        // averages one colour level per difference. It keeps smooth patterns, whose inside sum is
        // near zero, from failing on rounding. The factor 2.5 allows for a design line that
        // happens to fall on the edge.
        EXPECT_LE(across, inside * 2.5 + 4 * n) << patternName(p) << ": a seam at the tile's edge";
        EXPECT_GT(hi - lo, 40) << patternName(p) << ": flat";
    }
    // Values with no tile give an image of size 0, which a caller can test before making a
    // texture.
    EXPECT_EQ(makePattern(MaterialPattern::None).size, 0);
    EXPECT_EQ(makePattern(MaterialPattern::Stars).size, 0) << "the sky draws its own stars";
}

TEST(Shaders, OneSourceServesBothDialects) {
    std::string core =
        shaderSource(GlslDialect::Core330, ShaderStage::Fragment, "void main() {}\n", {"SHADOW", "PATTERN"});
    // Searching backwards from position 0 can match only at position 0, so this is a starts-with
    // test. It also fixes the order: GLSL wants the version first, the defines follow in the order
    // given, and no precision line comes between them and the body.
    EXPECT_EQ(core.rfind("#version 330 core\n#define SHADOW\n#define PATTERN\nvoid main", 0), 0u) << core;
    std::string es = shaderSource(GlslDialect::Es300, ShaderStage::Fragment, "void main() {}\n");
    EXPECT_EQ(es.rfind("#version 300 es\nprecision highp float;\n", 0), 0u) << es;
    EXPECT_NE(es.find("precision highp sampler2DShadow;"), std::string::npos)
        << "ES has no default precision for shadow samplers";
    std::string vs = shaderSource(GlslDialect::Es300, ShaderStage::Vertex, "void main() {}\n");
    // The shadow sampler's precision line belongs to the fragment stage only; the vertex source
    // must not carry it.
    EXPECT_EQ(vs.find("sampler2DShadow"), std::string::npos);
    // Nothing in the bodies that only one dialect knows.
    for (const char* body :
         {shaders::sceneVertex, shaders::sceneFragment, shaders::shadowVertex, shaders::shadowFragment,
          shaders::colorVertex, shaders::colorFragment, shaders::quadVertex, shaders::quadFragment,
          shaders::fxaaVertex, shaders::fxaaFragment}) {
        // These are plain text searches, so even a comment in a shader body that mentions one of
        // the words fails the test. A version line in a body would come after the one shaderSource
        // puts first, and binding layouts need newer GLSL than either dialect here.
        std::string b = body;
        EXPECT_EQ(b.find("#version"), std::string::npos);
        EXPECT_EQ(b.find("gl_FragColor"), std::string::npos);
        EXPECT_EQ(b.find("texture2D"), std::string::npos);
        EXPECT_EQ(b.find("layout(binding"), std::string::npos);
    }
}

TEST(Sky, GradientFromHorizonToZenithWithAGlowAroundTheSun) {
    SkyLook sky;
    sky.zenith = {0.1f, 0.3f, 0.8f};
    sky.horizon = {0.7f, 0.8f, 0.9f};
    SunLight sun;
    // Exact equality is meant: at both ends of the gradient the blend must return the given colour
    // without rounding error.
    EXPECT_EQ(skyColor(sky, sun, {0, 1, 0}), sky.zenith);
    EXPECT_EQ(skyColor(sky, sun, {1, 0, 0}), sky.horizon);
    EXPECT_EQ(skyColor(sky, sun, glm::normalize(glm::vec3(1, -1, 0))), sky.horizon)
        << "below the horizon: the horizon's colour";
    // Halfway up, blue must have left the horizon's 0.9 and may come as low as 0.792, just under
    // the zenith's 0.8. The test thus fixes the direction of the blend but not its curve.
    glm::vec3 mid = skyColor(sky, sun, glm::normalize(glm::vec3(1, 1, 0)));
    EXPECT_LT(mid.z, sky.horizon.z);
    EXPECT_GT(mid.z, sky.zenith.z * 0.99f);
    sun.present = true;
    sun.towardLight = glm::normalize(glm::vec3(0, 1, 1));
    // Both directions climb at the same 45 degrees, so the gradient gives them the same colour and
    // any difference in red comes from the sun.
    glm::vec3 nearSun = skyColor(sky, sun, sun.towardLight),
              away = skyColor(sky, sun, glm::normalize(glm::vec3(0, 1, -1)));
    EXPECT_GT(nearSun.x, away.x);
}

TEST(Sky, TheGridCoversTheSkyAboveTheHorizonAndStarsShowOnlyInAStarrySky) {
    FramePlan p;
    p.hasCamera = true;
    View& v = p.view;
    v.width = 1280, v.height = 720, v.aspect = 1280.0f / 720.0f, v.fovY = 60;
    // Rebuilds the camera's axes and matrices in the plan that p holds. For forward (0,0,1) the
    // inner cross product is (1,0,0) and the outer one gives up as (0,1,0). A forward straight up
    // or down would make the inner product zero and the normalised result undefined, hence the
    // small z in the steep views below.
    auto look = [&](glm::vec3 forward) {
        v.forward = glm::normalize(forward);
        v.up = glm::normalize(glm::cross(v.forward, glm::cross(glm::vec3(0, 1, 0), v.forward)));
        v.view = glm::lookAtLH(v.eye, v.eye + v.forward, v.up);
        v.proj = glm::perspectiveLH_NO(glm::radians(v.fovY), v.aspect, 0.3f, 1000.0f);
        v.viewProj = v.proj * v.view;
    };
    std::vector<SkyVertex> grid;
    look({0, 0, 1});
    buildSkyGrid(p, grid, 12, 24);
    size_t level = grid.size();
    // The full grid is 12 * 24 cells of 6 vertices, 1728 in all. Looking level must keep at least
    // half of that, 864, yet less than the whole.
    EXPECT_GT(level, 12u * 12u * 6u - 1) << "half the screen is sky when looking level";
    EXPECT_LT(level, 12u * 24u * 6u);
    // Under this projection's depth range of -1 to 1, a z of 1 is the far plane, so the sky lies
    // behind whatever the scene draws.
    for (const SkyVertex& s : grid) EXPECT_FLOAT_EQ(s.ndc.z, 1.0f);
    // This looks about 79 degrees down. With 30 degrees of view above the centre, the top edge is
    // still well below the horizon. The grid still holds the last view's vertices, so an empty
    // result also shows that the builder replaces old contents.
    look({0, -1, 0.2f});
    buildSkyGrid(p, grid, 12, 24);
    EXPECT_TRUE(grid.empty()) << "looking down at the ground: no sky to draw";
    look({0, 1, 0.3f});
    buildSkyGrid(p, grid, 12, 24);
    EXPECT_EQ(grid.size(), 12u * 24u * 6u);

    std::vector<SkyDisc> discs;
    p.sun.present = true;
    // The sun stands about 27 degrees up and the camera looks about 22 degrees up, so the disc is
    // well inside the view.
    p.sun.towardLight = glm::normalize(glm::vec3(0, 0.5f, 1));
    look({0, 0.4f, 1});
    buildSkyDiscs(p, discs);
    ASSERT_EQ(discs.size(), 1u) << "the sun";
    p.sky.stars = true;
    buildSkyDiscs(p, discs);
    EXPECT_GT(discs.size(), 20u) << "the moon and stars";
    // Radii are fractions of half the screen, which is 640 pixels wide and 360 high. A y radius of
    // 0.1 is 36 pixels, and x must be 0.1 / 1.778 = 0.05625 to be 36 pixels too.
    for (const SkyDisc& d : discs)
        EXPECT_NEAR(d.radius.x * v.aspect, d.radius.y, 1e-4f) << "round on a wide screen";
}
