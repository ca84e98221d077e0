/*
 * Checks renderers, materials, the sky, cameras, curves and figure poses by the results a game
 * would see. The scene-based tests register assets and a scene text with a World, load it with
 * loadSceneNow, then find objects by name and compare what the component getters return with the
 * JSON values. Camera::main() and Sky are reached through static calls that take no world, so
 * their tests create a World first. Scenes meant to be refused are loaded with a LogCapture
 * already in place, because the error text is part of what is checked.
 */
#include <gtest/gtest.h>

#include "platform/Curve.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;

namespace {
// Returns a pointer to const, so a test can change the material only through a renderer's own
// copy.
std::shared_ptr<const Material> material(const std::string& name, Color c) {
    auto m = std::make_shared<Material>();
    m->name = name;
    m->color = c;
    return m;
}
std::shared_ptr<const Texture> texture(const std::string& name) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    return t;
}
}  // namespace

TEST(Rendering, AChangeThroughARendererTouchesOnlyItsOwnCopy) {
    World world;
    auto skin = material("Skin", Color::white());
    auto& a = world.createObject("Actor").addComponent<MeshRenderer>();
    auto& b = world.createObject("Player").addComponent<MeshRenderer>();
    a.setMaterial(skin);
    b.setMaterial(skin);
    // The first material() call gives this renderer its own copy to write to. From then on its
    // sharedMaterial() returns that copy, while skin and the other renderer keep the original.
    a.material().setMainTexture(texture("Skin2"));
    EXPECT_TRUE(a.hasMaterialCopy());
    EXPECT_EQ(a.sharedMaterial()->mainTextureName, "Skin2");
    EXPECT_EQ(skin->mainTexture, nullptr) << "the shared material is untouched";
    EXPECT_EQ(b.sharedMaterial(), skin);
    // Giving the renderer the shared material again drops the copy and its texture.
    a.setMaterial(skin);
    EXPECT_FALSE(a.hasMaterialCopy());
    EXPECT_EQ(a.sharedMaterial(), skin);
    // A second call must hand back the same object, or a reference kept from the first would no
    // longer change what the renderer uses.
    Material& first = a.material();
    EXPECT_EQ(&first, &a.material()) << "one copy per renderer";
}

TEST(Rendering, SceneDataReadsShapesMaterialsMeshesLightsAndCameras) {
    World world;
    world.assets().addAsset("material", "Red", material("Red", Color::red()));
    auto mesh = std::make_shared<Mesh>();
    mesh->blendShapes = {"Smile", "Blink"};
    world.assets().addAsset("mesh", "Face", mesh);
    world.assets().addScene("S", R"({"objects":[
      {"name":"Box","components":[{"type":"MeshRenderer","fields":{"shape":"cylinder","materials":["Red"],"sortingOrder":3}}]},
      {"name":"Face","components":[{"type":"SkinnedMeshRenderer","fields":{"mesh":"Face"}}]},
      {"name":"Dot","components":[{"type":"SpriteRenderer","fields":{"color":[1,1,1,0]}}]},
      {"name":"Label","components":[{"type":"Text3D","fields":{"text":"7"}}]},
      {"name":"Sun","components":[{"type":"Light","fields":{"color":"#0000FF"}}]},
      {"name":"Cam","tag":"MainCamera","components":[{"type":"Camera","fields":{"fieldOfView":40}}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    auto* box = world.find("Box")->getComponent<MeshRenderer>();
    EXPECT_EQ(box->shape(), PrimitiveShape::Cylinder);
    EXPECT_EQ(box->sortingOrder(), 3);
    EXPECT_EQ(box->sharedMaterial()->color, Color::red());
    auto* face = world.find("Face")->getComponent<SkinnedMeshRenderer>();
    ASSERT_EQ(face->blendShapeCount(), 2);
    EXPECT_EQ(face->blendShapeName(1), "Blink");
    // Two shapes make 0 and 1 the valid indexes; index 2 gives an empty name instead of failing.
    EXPECT_EQ(face->blendShapeName(2), "");
    EXPECT_EQ(world.find("Dot")->getComponent<SpriteRenderer>()->color(), (Color{1, 1, 1, 0}));
    EXPECT_EQ(world.find("Label")->getComponent<Text3D>()->text(), "7");
    EXPECT_EQ(world.find("Sun")->getComponent<Light>()->color(), Color::blue());
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_FLOAT_EQ(Camera::main()->fieldOfView(), 40.0f);
    // The main camera follows activation: with its object inactive there is none, and main()
    // returns null.
    world.find("Cam")->setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Rendering, SkyMaterialBelongsToTheWorld) {
    World world;
    auto night = material("nightSky", Color::black());
    EXPECT_EQ(Sky::material(), nullptr);
    Sky::setMaterial(night);
    EXPECT_EQ(Sky::material(), night);
}

TEST(Curve, EvaluatesHermiteSegmentsAndHoldsTheEnds) {
    Curve line = Curve::linear(0, 0, 1, 2);
    // The line runs from value 0 at time 0 to value 2 at time 1, so 0.25 gives 0.5. Times outside
    // the keys take the nearest end value.
    EXPECT_FLOAT_EQ(line.evaluate(0.25f), 0.5f);
    EXPECT_FLOAT_EQ(line.evaluate(-1), 0.0f);
    EXPECT_FLOAT_EQ(line.evaluate(3), 2.0f);
    // Flat tangents: a smooth step, symmetric about the middle.
    Curve ease = Curve::fromKeys({{0, 0, 0, 0}, {1, 1, 0, 0}}, "test");
    EXPECT_FLOAT_EQ(ease.evaluate(0.5f), 0.5f);
    // With flat tangents the segment is 3t^2 - 2t^3: at 0.25 that is 0.1875 - 0.03125 = 0.15625.
    EXPECT_NEAR(ease.evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_NEAR(ease.evaluate(0.25f) + ease.evaluate(0.75f), 1.0f, 1e-6f);
    // A swing: up and back down.
    Curve swing = Curve::fromKeys({{0, -1, 0, 0}, {0.5f, 1, 0, 0}, {1, -1, 0, 0}}, "test");
    EXPECT_FLOAT_EQ(swing.evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(swing.evaluate(1.0f), -1.0f);
    EXPECT_FLOAT_EQ(Curve().evaluate(0.3f), 0.0f);
}

namespace {
class Swinger : public Component {
public:
    Curve curve;
    static void reflect() { Reflect<Swinger>("TestSwinger").field("Curve", &Swinger::curve); }
};
}  // namespace

TEST(Curve, UnsortedKeysAreNamedWithFileObjectAndFieldOrSortedWithAWarningInCode) {
    // The type has to be registered before the load, under the name the scene uses, which is not
    // the class name.
    Swinger::reflect();
    World world;
    world.assets().addScene("S", R"({"objects":[{"name":"Door","components":[{"type":"TestSwinger",
        "fields":{"Curve":[[0,0],[1,1],[0.5,2]]}}]}]})");
    LogCapture cap;
    EXPECT_FALSE(world.loadSceneNow("S"));
    bool named = false;
    // One single message has to hold all four parts; parts spread over several messages do not
    // count.
    for (auto& e : cap.texts(LogLevel::Error))
        if (e.find("<scene S>") != std::string::npos && e.find("Door") != std::string::npos &&
            e.find("Curve") != std::string::npos && e.find("not sorted") != std::string::npos)
            named = true;
    EXPECT_TRUE(named);

    // In code the keys are sorted instead of refused, and the second argument is the label that
    // opens the warning. Once sorted, time 0 has value 0.
    Curve c = Curve::fromKeys({{1, 1, 0, 0}, {0, 0, 0, 0}}, "Door: Swing.Curve");
    EXPECT_TRUE(cap.contains(LogLevel::Warning,
                             "Door: Swing.Curve: curve keys are not sorted by time; sorting them"));
    EXPECT_FLOAT_EQ(c.evaluate(0), 0.0f);
}

TEST(Rendering, AFigurePoseIsOneOfTheKnownPosesOrTheSceneIsRefused) {
    World world;
    world.assets().addScene(
        "Good",
        R"({"objects":[{"name":"Kid","components":[{"type":"FigurePose","fields":{"pose":"sitUp"}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Good"));
    EXPECT_EQ(world.find("Kid")->getComponent<FigurePose>()->pose(), HeldPose::SitUp);
    world.assets().addScene(
        "Bad",
        R"({"objects":[{"name":"Kid","components":[{"type":"FigurePose","fields":{"pose":"dance"}}]}]})");
    LogCapture cap;
    EXPECT_FALSE(world.loadSceneNow("Bad"));
    bool named = false;
    // The refusal has to name the object, the field and the value it got, again in one message.
    for (auto& e : cap.texts(LogLevel::Error))
        named =
            named || (e.find("Kid") != std::string::npos && e.find("FigurePose.pose") != std::string::npos &&
                      e.find("got \"dance\"") != std::string::npos);
    EXPECT_TRUE(named);
}
