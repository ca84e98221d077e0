// Draw-time poses: what the renderer multiplies into each object and mesh part.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "app/render/Pose.h"
#include "platform/Animator.h"
#include "platform/MeshAsset.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;
using app::render::PoseAnimator;

namespace {

// A stick figure: a torso and the four limbs, each a one-triangle part hanging from its joint.
std::shared_ptr<Mesh> figure() {
    Json parts = Json::array();
    for (auto [name, x, y] : {std::tuple{"torso", 0.0, 1.2},
                              {"armL", -0.25, 1.4},
                              {"armR", 0.25, 1.4},
                              {"legL", -0.1, 0.9},
                              {"legR", 0.1, 0.9}}) {
        parts.push_back({{"name", name},
                         {"positions", {x, y, 0, x, y - 0.6, 0, x + 0.05, y - 0.6, 0}},
                         {"normals", {0, 0, 1, 0, 0, 1, 0, 0, 1}},
                         {"indices", {0, 1, 2}},
                         {"pivot", {x, y, 0}}});
    }
    auto m = std::make_shared<Mesh>();
    std::string error;
    EXPECT_TRUE(
        parseMeshAsset({{"parts", parts}, {"pose", {{"kind", "walker"}, {"stride", 1.2}, {"bob", 0.05}}}},
                       "Figure", *m, error))
        << error;
    return m;
}

// The stick figure in a long skirt: "skirt" from the hips, "hem" from the knees riding on it,
// and shins riding on the thighs.
std::shared_ptr<Mesh> figureInASkirt() {
    Json parts = Json::array();
    auto add = [&](const char* name, double x, double y, int parent) {
        Json p = {{"name", name},
                  {"positions", {x, y, 0, x, y - 0.45, 0, x + 0.05, y - 0.45, 0}},
                  {"normals", {0, 0, 1, 0, 0, 1, 0, 0, 1}},
                  {"indices", {0, 1, 2}},
                  {"pivot", {x, y, 0}}};
        if (parent >= 0) p["parent"] = parent;
        parts.push_back(p);
    };
    add("torso", 0, 1.4, -1);
    add("legL", -0.1, 0.9, -1), add("legR", 0.1, 0.9, -1);    // 1, 2
    add("shinL", -0.1, 0.45, 1), add("shinR", 0.1, 0.45, 2);  // 3, 4
    add("skirt", 0, 0.9, -1), add("hem", 0, 0.45, 5);         // 5, 6
    auto m = std::make_shared<Mesh>();
    std::string error;
    EXPECT_TRUE(
        parseMeshAsset({{"parts", parts}, {"pose", {{"kind", "walker"}, {"stride", 1.2}, {"bob", 0.05}}}},
                       "Skirt", *m, error))
        << error;
    return m;
}

std::shared_ptr<Mesh> mesh(const Json& pose) {
    auto m = std::make_shared<Mesh>();
    std::string error;
    Json part = {{"positions", {-1, 0, -1, 1, 0, -1, 0, 2, 1}},
                 {"normals", {0, 1, 0, 0, 1, 0, 0, 1, 0}},
                 {"indices", {0, 1, 2}}};
    EXPECT_TRUE(parseMeshAsset({{"parts", {part}}, {"pose", pose}}, "M", *m, error)) << error;
    return m;
}

// The pitch in degrees of a part's rotation about its joint (positive swings backwards).
float pitch(const glm::mat4& m) {
    return glm::degrees(std::atan2(m[1][2], m[1][1]));
}

MeshRenderer& draw(SceneObject& o, std::shared_ptr<const Mesh> m) {
    auto& r = o.addComponent<MeshRenderer>();
    r.setMesh(std::move(m));
    return r;
}

}  // namespace

TEST(Pose, AWalkingFigureSwingsOppositeLimbsAndBobsAndStandsStillAgain) {
    World world;
    auto& nana = world.createObject("Nana");
    draw(nana, figure());
    PoseAnimator poses;
    const float dt = 1.0f / 60;
    float minLeg = 0, maxLeg = 0, minBob = 0, maxBob = 0;
    for (int f = 0; f < 90; ++f) {  // 1.5 s at 4 units per second
        nana.transform().setPosition(Vec3(0, 0, 4.0f * dt * float(f)));
        poses.update(world, dt);
        if (f < 30) continue;  // the speed settles
        float legL = pitch(poses.offset(nana, 3)), legR = pitch(poses.offset(nana, 4));
        float armL = pitch(poses.offset(nana, 1));
        EXPECT_NEAR(legL, -legR, 0.01f) << "the legs swing against each other";
        if (std::fabs(legL) > 5) {
            EXPECT_LT(legL * armL, 0) << "the left arm swings with the right leg";
        }
        minLeg = std::min(minLeg, legL), maxLeg = std::max(maxLeg, legL);
        float bob = poses.offset(nana)[3][1];
        minBob = std::min(minBob, bob), maxBob = std::max(maxBob, bob);
        EXPECT_EQ(poses.offset(nana, 0), glm::mat4(1.0f)) << "the torso is not a limb";
    }
    EXPECT_LT(minLeg, -20.0f);
    EXPECT_GT(maxLeg, 20.0f);
    EXPECT_NEAR(maxBob - minBob, 0.05f, 0.01f);

    // A joint swings about its own pivot: the hip stays where it is.
    glm::vec4 hip = poses.offset(nana, 3) * glm::vec4(-0.1f, 0.9f, 0, 1);
    EXPECT_NEAR(glm::length(glm::vec3(hip) - glm::vec3(-0.1f, 0.9f, 0)), 0.0f, 1e-4f);

    for (int f = 0; f < 120; ++f) poses.update(world, dt);  // standing
    EXPECT_NEAR(pitch(poses.offset(nana, 3)), 0.0f, 0.5f);
    EXPECT_NEAR(poses.offset(nana)[3][1], 0.0f, 1e-3f);

    // A placement far away (a spawn) is not a stride.
    nana.transform().setPosition(Vec3(50, 0, 0));
    poses.update(world, dt);
    EXPECT_LT(poses.state(nana)->speed, 0.5f);
}

TEST(Pose, TheFiguresAnimatorHoldsCarryingAndSeatedPoses) {
    World world;
    std::string error;
    auto controller = AnimatorController::parse(Json::parse(R"({
        "parameters": [{"name": "Carrying", "type": "bool"}, {"name": "DriveCar", "type": "bool"},
                       {"name": "CarStatus", "type": "float"}],
        "states": [{"name": "Idle"}]})"),
                                                error);
    ASSERT_TRUE(controller) << error;
    auto& player = world.createObject("Player");
    auto& anim = player.addComponent<Animator>();
    anim.setController(controller);
    auto& body = player.addChild("Body");
    draw(body, figure());
    PoseAnimator poses;
    anim.setBool("Carrying", true);
    for (int f = 0; f < 60; ++f) poses.update(world, 1.0f / 60);
    EXPECT_LT(pitch(poses.offset(body, 1)), -50.0f) << "arms forward, holding what she carries";
    EXPECT_NEAR(pitch(poses.offset(body, 3)), 0.0f, 0.5f) << "standing on both legs";

    anim.setBool("Carrying", false);
    anim.setBool("DriveCar", true);
    anim.setFloat("CarStatus", 4);  // seated
    for (int f = 0; f < 60; ++f) poses.update(world, 1.0f / 60);
    EXPECT_LT(pitch(poses.offset(body, 3)), -80.0f) << "thighs forward on the seat";
    EXPECT_LT(pitch(poses.offset(body, 1)), -40.0f) << "hands on the wheel";
    anim.setFloat("CarStatus", 6);  // out and shutting the door: standing again
    for (int f = 0; f < 60; ++f) poses.update(world, 1.0f / 60);
    EXPECT_NEAR(pitch(poses.offset(body, 3)), 0.0f, 0.5f);
}

TEST(Pose, WheelsRollByTheDistanceOverTheirRadius) {
    World world;
    auto& car = world.createObject("Car");
    auto& wheel = car.addChild("WheelRL");
    draw(wheel, mesh({{"kind", "wheel"}, {"radius", 0.5}}));
    PoseAnimator poses;
    poses.update(world, 1.0f / 60);
    car.transform().setPosition(Vec3(0, 0, 0.5f));  // half a unit forward: one radian
    poses.update(world, 1.0f / 60);
    EXPECT_NEAR(poses.state(wheel)->spin, 1.0f, 1e-4f);
    glm::vec4 top = poses.offset(wheel) * glm::vec4(0, 0.5f, 0, 1);
    EXPECT_GT(top.z, 0.3f) << "the top of a wheel rolling forward moves forward";
    car.transform().setPosition(Vec3(0, 0, 0.0f));  // and back
    poses.update(world, 1.0f / 60);
    EXPECT_NEAR(poses.state(wheel)->spin, 0.0f, 1e-4f);
}

TEST(Pose, ARoofIsCutAwayWhileTheCameraOrThePlayerIsUnderIt) {
    World world;
    auto& house = world.createObject("Roof");
    house.transform().setPosition(Vec3(10, 0, 0));
    draw(house, mesh({{"kind", "cutaway"}}));  // covers x 9..11, z -1..1, up to y 2
    auto& cam = world.createObject("Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    auto& player = world.createObject("Player");
    player.setTag("Player");
    PoseAnimator poses;
    auto drawn = [&] {
        poses.update(world, 1.0f / 60);
        return poses.offset(house) != glm::mat4(0.0f);
    };
    cam.transform().setPosition(Vec3(0, 5, -10));
    player.transform().setPosition(Vec3(0, 1, 0));
    EXPECT_TRUE(drawn()) << "both outside";
    player.transform().setPosition(Vec3(10.5f, 1, 0.5f));
    EXPECT_FALSE(drawn()) << "the player inside";
    player.transform().setPosition(Vec3(0, 1, 0));
    cam.transform().setPosition(Vec3(9.5f, 1.5f, 0));
    EXPECT_FALSE(drawn()) << "the camera inside";
    cam.transform().setPosition(Vec3(9.5f, 5, 0));
    EXPECT_TRUE(drawn()) << "the camera above the roof";
}

TEST(Pose, ObjectsWithoutAPosedMeshGetIdentity) {
    World world;
    auto& box = world.createObject("Box");
    box.addComponent<MeshRenderer>();
    PoseAnimator poses;
    poses.update(world, 1.0f / 60);
    EXPECT_EQ(poses.offset(box), glm::mat4(1.0f));
    EXPECT_EQ(poses.offset(box, 0), glm::mat4(1.0f));
    EXPECT_EQ(poses.state(box), nullptr);
}

// A figure the scene sets in a pose (a cutscene's cast) holds it while it stands still; a wave
// keeps waving.
TEST(Pose, AFigurePoseOnTheObjectOrAnAncestorHoldsTheFigure) {
    World world;
    auto& cast = world.createObject("Cast");
    auto& held = cast.addComponent<FigurePose>();
    auto& body = cast.addChild("Body");
    draw(body, figure());
    PoseAnimator poses;
    held.setPose(HeldPose::Sit);
    poses.update(world, 1.0f / 60);
    EXPECT_LT(pitch(poses.offset(body, 3)), -80.0f) << "seated from the first frame drawn";
    held.setPose(HeldPose::Wave);
    float lowest = 0, highest = -360;
    for (int f = 0; f < 60; ++f) {
        poses.update(world, 1.0f / 60);
        float arm = pitch(poses.offset(body, 2));  // armR, raised: about -150 degrees
        lowest = std::min(lowest, arm), highest = std::max(highest, arm);
    }
    EXPECT_NEAR(pitch(poses.offset(body, 3)), 0.0f, 0.5f) << "standing to wave";
    EXPECT_GT(highest - lowest, 10.0f) << "the raised arm moves";
    EXPECT_LT(highest, -100.0f) << "raised";
}

// A skirt hangs still while she walks (the legs swing under it) and folds with the legs when she
// sits: over the lap from the hips, down from the knees, so its hem is at her shins, not through
// the seat.
TEST(Pose, ASkirtHangsStillWhileWalkingAndFoldsOverTheLapWhenSeated) {
    World world;
    auto& nana = world.createObject("Nana");
    auto& held = nana.addComponent<FigurePose>();
    auto& body = nana.addChild("Body");
    draw(body, figureInASkirt());
    PoseAnimator poses;
    const float dt = 1.0f / 60;
    float legSwing = 0;
    for (int f = 0; f < 90; ++f) {
        nana.transform().setPosition(Vec3(0, 0, 4.0f * dt * float(f)));
        poses.update(world, dt);
        if (f < 30) continue;
        legSwing = std::max(legSwing, std::fabs(pitch(poses.offset(body, 1))));
        EXPECT_NEAR(pitch(poses.offset(body, 5)), 0.0f, 0.5f) << "the skirt does not swing";
        EXPECT_NEAR(pitch(poses.offset(body, 6)), 0.0f, 0.5f) << "nor its hem";
    }
    EXPECT_GT(legSwing, 20.0f) << "while the legs do";

    held.setPose(HeldPose::Sit);
    poses.update(world, dt);
    EXPECT_NEAR(pitch(poses.offset(body, 5)), pitch(poses.offset(body, 1)), 0.5f) << "over the thighs";
    // The hem's lowest point comes down from the knee, as the shin's does: in front of the hips
    // and no lower than the feet, not hanging through the seat below the hips.
    glm::vec4 hem = poses.offset(body, 6) * glm::vec4(0, 0.0f, 0, 1);
    glm::vec4 foot = poses.offset(body, 3) * glm::vec4(-0.1f, 0.0f, 0, 1);
    EXPECT_GT(hem.z, 0.3f) << "in front of her";
    EXPECT_NEAR(hem.y, foot.y, 0.05f) << "down to her feet";
    EXPECT_NEAR(hem.z, foot.z, 0.05f);
}
