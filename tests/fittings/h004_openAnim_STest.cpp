// Doors swinging and drawers sliding toward their targets, reversals, bad settings and the scene
// contract.
#include <gtest/gtest.h>

#include <algorithm>

#include "fittings/h004_openAnim_S.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/World.h"

using namespace engine;
using game::h004_openAnim_S;
using Type = h004_openAnim_S::enumType;
using Dir = h004_openAnim_S::enumDir;

namespace {

// The expectations below are computed from this step, so it has to match the frame length that
// runFrames uses.
constexpr float kDt = 1.0f / 60;

// A moving part under a fixed frame, at a closed local pose, with a box collider of `box` size.
struct Part {
    World world;
    SceneObject* frame = nullptr;
    SceneObject* obj = nullptr;
    h004_openAnim_S* anim = nullptr;

    // Pose, collider, type and direction are all set before the single frame at the end, because
    // that frame fixes the closed pose. Settings a test changes later, such as drawerRange, reach
    // a component that has already started.
    Part(Type type, Dir dir, Vec3 closedPos = {0.5f, 1, 2}, Vec3 closedEuler = {0, 0, 0},
         Vec3 box = {1, 1, 1.2f}) {
        frame = &world.createObject("Cabinet");
        frame->transform().setPosition({3, 0, -4});
        frame->transform().setEulerAngles(
            {0, 35, 0});  // the motion is local: the frame's pose must not matter
        obj = &frame->addChild("Part");
        obj->setTag(type == Type::Door ? "DOOR" : "DRAWER");
        obj->transform().setLocalPosition(closedPos);
        obj->transform().setLocalEulerAngles(closedEuler);
        obj->addComponent<BoxCollider>().setSize(box);
        anim = &obj->addComponent<h004_openAnim_S>();
        anim->Type = type;
        anim->Direction = dir;
        world.runFrames(1);  // start records the closed pose
    }
    // What the finder sends on a selection.
    void select() {
        // The first message flips open and the second sets the motion going, so calling select
        // twice closes the part again. Sending only the second leaves open as it was.
        obj->sendMessage("sandAnimOpen");
        obj->sendMessage("sandAnimOn", true);
    }
    Vec3 pos() const { return obj->transform().localPosition(); }
    Quat rot() const { return obj->transform().localRotation(); }
};

// A tol of 0 demands exact equality, which the tests use where nothing may have moved.
void expectNear(Vec3 a, Vec3 b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

}  // namespace

TEST(OpenAnim, DrawersSlideAlongOneLocalAxisByTheirBoxOverTheRange) {
    struct Row {
        Dir dir;
        Vec3 box;
        float range;
        Vec3 open;  // from the closed position (0.5, 1, 2)
    };
    // Left and Right move z up or down by box.z / range; Middle moves x by box.x / range. Row one:
    // 2 + 1.2 / 1.2 = 3. Row three: 0.5 + 2 / 0.5 = 4.5. Row four: 2 + 3 / 2 = 3.5.
    const Row rows[] = {
        {Dir::Left, {1, 1, 1.2f}, 1.2f, {0.5f, 1, 3}},  // one unit beyond its closed z
        {Dir::Right, {1, 1, 1.2f}, 1.2f, {0.5f, 1, 1}},
        {Dir::Middle, {2, 1, 1}, 0.5f, {4.5f, 1, 2}},
        {Dir::Left, {1, 1, 3}, 2.0f, {0.5f, 1, 3.5f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("direction " + std::to_string(int(r.dir)) + ", range " + std::to_string(r.range));
        Part p(Type::Drawer, r.dir, {0.5f, 1, 2}, {0, 0, 0}, r.box);
        p.anim->drawerRange = r.range;
        p.select();
        EXPECT_TRUE(p.anim->open);
        EXPECT_TRUE(p.anim->animOn);
        // Each frame leaves 29/30 of the way, so after 360 frames about 0.000005 of it remains.
        // Even the longest slide here, 4 units, is then far inside the 0.001 tolerance.
        p.world.runFor(6);
        expectNear(p.pos(), r.open);
        EXPECT_TRUE(p.anim->animOn) << "the approach never switches itself off";
        EXPECT_LT(angleBetween(p.rot(), Quat(1, 0, 0, 0)), 1e-3f) << "a drawer does not turn";
    }
}

TEST(OpenAnim, DoorsTurnToAnAbsoluteYawOrRollAboutForward) {
    struct Row {
        Dir dir;
        Vec3 closed;
        Vec3 open;
    };
    const Row rows[] = {
        {Dir::Left, {0, 0, 0}, {0, 90, 0}},     {Dir::Right, {0, 0, 0}, {0, -90, 0}},
        {Dir::Right, {0, 60, 0}, {0, -90, 0}},   // whatever its closed yaw
        {Dir::Left, {10, 200, 0}, {10, 90, 0}},  // keeps pitch
        {Dir::Left, {0, 300, 0}, {0, 90, 0}},    // 150 degrees the short way, not 210 the long way
        {Dir::Middle, {0, 40, 0}, {0, 40, 90}},  // a flap about its forward axis
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("direction " + std::to_string(int(r.dir)) + ", closed yaw " +
                     std::to_string(r.closed.y));
        Part p(Type::Door, r.dir, {0.5f, 1, 2}, r.closed);
        p.select();
        const Quat closed = quatFromEuler(r.closed);
        // For the closed yaw of 300 the sweep is 150 degrees. A door going the long way would pass
        // 180 degrees from closed, which the end pose alone could not reveal, so the loop below
        // samples the angle after each frame.
        const float sweep = angleBetween(closed, quatFromEuler(r.open));
        float widest = 0;
        for (int i = 0; i < 360; ++i) {
            p.world.runFrames(1);
            widest = std::max(widest, angleBetween(p.rot(), closed));
        }
        EXPECT_LT(widest, sweep + 0.05f) << "swings no further from closed than the open pose";
        EXPECT_LT(angleBetween(p.rot(), quatFromEuler(r.open)), 0.05f);
        expectNear(p.pos(), {0.5f, 1, 2});
    }
}

TEST(OpenAnim, EachFrameCoversTwiceTheFrameTimeOfTheRemainingWayInScaledTime) {
    Part p(Type::Drawer, Dir::Left);  // closed z 2, open z 3
    p.select();
    p.world.runFrames(1);
    // The way is 1 unit and the weight 2 / 60, so the first frame reaches 2.0333. The second
    // covers 1/30 of the remaining 29/30 and reaches 2.0656.
    EXPECT_NEAR(p.pos().z, 2 + 2 * kDt, 1e-5f);
    p.world.runFrames(1);
    EXPECT_NEAR(p.pos().z, 2 + (1 - (1 - 2 * kDt) * (1 - 2 * kDt)), 1e-5f);

    Part d(Type::Door, Dir::Left);
    d.select();
    d.world.runFrames(1);
    // nlerp of identity toward a quarter turn by 1/30: a little over 3 degrees.
    const Quat q1 = quatFromEuler({0, 90, 0});
    const float f = 2 * kDt;
    // Identity has w = 1 and zeros elsewhere, so only w gets the 1 - f term. With f = 1/30 this
    // gives w near 0.990 and y near 0.0236, and twice the arctangent of their ratio is 2.727
    // degrees.
    const Quat step = glm::normalize(Quat(1 - f + q1.w * f, q1.x * f, q1.y * f, q1.z * f));
    const float expected = angleBetween(Quat(1, 0, 0, 0), step);
    ASSERT_NEAR(expected, 2.727f, 0.01f) << "component-wise, not along the arc (3 degrees)";
    EXPECT_NEAR(angleBetween(d.rot(), Quat(1, 0, 0, 0)), expected, 1e-3f);

    // Paused, nothing moves.
    p.world.setTimeScale(0);
    // The drawer is still switched on and far from its target here, so only the time scale of 0
    // can hold it.
    const Vec3 held = p.pos();
    p.world.runFrames(30);
    expectNear(p.pos(), held, 0);
}

TEST(OpenAnim, ASecondSelectionTurnsBackFromWhereItGot) {
    Part p(Type::Drawer, Dir::Right);  // closed z 2, open z 1
    p.select();
    // About 24 frames, after which (29/30)^24, or 0.44, of the way is left and z is near 1.44. The
    // two asserts that follow make sure the drawer is caught midway; otherwise the reversal would
    // prove nothing.
    p.world.runFor(0.4);
    const float reached = p.pos().z;
    ASSERT_LT(reached, 1.9f);
    ASSERT_GT(reached, 1.1f);
    p.select();
    EXPECT_FALSE(p.anim->open);
    p.world.runFrames(1);
    EXPECT_GT(p.pos().z, reached) << "heads back at once, from the point reached";
    p.world.runFor(6);
    expectNear(p.pos(), {0.5f, 1, 2});

    Part d(Type::Door, Dir::Left);
    d.select();
    d.world.runFor(0.4);
    d.select();
    d.world.runFor(6);
    EXPECT_LT(angleBetween(d.rot(), Quat(1, 0, 0, 0)), 0.05f);
}

TEST(OpenAnim, StartingTheMotionWithoutOpeningKeepsItClosed) {
    for (Type t : {Type::Drawer, Type::Door}) {
        // The closed yaw of 30 matters for the door: swinging to the open 90 or falling back to 0
        // would both miss it.
        Part p(t, Dir::Left, {0.5f, 1, 2}, {0, 30, 0});
        p.obj->sendMessage("sandAnimOn", true);
        p.world.runFor(2);
        EXPECT_FALSE(p.anim->open);
        expectNear(p.pos(), {0.5f, 1, 2});
        EXPECT_LT(angleBetween(p.rot(), quatFromEuler({0, 30, 0})), 0.05f);
    }
}

TEST(OpenAnim, UnknownTypeStopsTheMotionUnknownDirectionIgnoresIt) {
    Part badType(Type::Drawer, Dir::Left);
    // Set after the part has started, so the motion itself meets the bad value. One frame is
    // enough to clear animOn, and the position must not change at all.
    badType.anim->Type = static_cast<Type>(7);
    badType.select();
    badType.world.runFrames(1);
    EXPECT_FALSE(badType.anim->animOn);
    expectNear(badType.pos(), {0.5f, 1, 2}, 0);

    Part badDir(Type::Door, Dir::Left);
    badDir.anim->Direction = static_cast<Dir>(5);
    badDir.select();
    badDir.world.runFor(1);
    EXPECT_TRUE(badDir.anim->animOn);
    EXPECT_EQ(badDir.rot(), Quat(1, 0, 0, 0));
}

TEST(OpenAnim, ADrawerWithoutABoxSaysSoOnceAndStays) {
    LogCapture cap;
    Part p(Type::Drawer, Dir::Left);
    p.obj->getComponent<BoxCollider>()->destroy();
    // Lets a frame pass so that the collider is gone before the motion starts.
    p.world.runFrames(1);
    p.select();
    p.world.runFor(1);
    expectNear(p.pos(), {0.5f, 1, 2}, 0);
    const auto errors = cap.texts(LogLevel::Error);
    // The motion runs for about 60 frames without its box, so a message per frame would fail here.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Cabinet/Part"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("BoxCollider"), std::string::npos) << errors[0];
}

TEST(OpenAnim, SceneFileFieldsAndContract) {
    World world;
    world.assets().addScene("Good", R"({"objects": [{"name": "Wardrobe", "tag": "DOOR",
        "position": [0, 0, 0], "rotation": [0, 120, 0],
        "components": [{"type": "BoxCollider", "fields": {"size": [1, 2, 0.1]}},
                       {"type": "h004_openAnim_S", "fields": {"Type": 1, "Direction": 1, "doorRange": 45}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("Good"));
    auto* anim = world.find("Wardrobe")->getComponent<h004_openAnim_S>();
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->Type, Type::Door);
    EXPECT_EQ(anim->Direction, Dir::Right);
    EXPECT_FLOAT_EQ(anim->drawerRange, 1.2f);
    world.runFrames(1);
    EXPECT_LT(angleBetween(anim->firstRotation, quatFromEuler({0, 120, 0})), 0.01f);
    world.find("Wardrobe")->sendMessage("sandAnimOpen");
    world.find("Wardrobe")->sendMessage("sandAnimOn", true);
    world.runFor(6);
    // Right with a doorRange of 45 means an absolute yaw of -45, not 120 - 45 = 75.
    EXPECT_LT(angleBetween(world.find("Wardrobe")->transform().localRotation(), quatFromEuler({0, -45, 0})),
              0.05f);

    LogCapture cap;
    world.assets().addScene("NoBox", R"({"objects": [{"name": "Drawer3", "tag": "DRAWER",
        "components": [{"type": "h004_openAnim_S", "fields": {"Type": 0, "drawerRange": 0}}]}]})");
    // Both faults sit on one object and both must be reported, so checking may not stop at the
    // first. The range has to be nonzero because the box size is divided by it.
    EXPECT_FALSE(world.loadSceneNow("NoBox"));
    const auto errors = cap.texts(LogLevel::Error);
    auto mentions = [&](const char* text) {
        for (auto& e : errors)
            if (e.find("Drawer3") != std::string::npos && e.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(mentions("BoxCollider")) << ::testing::PrintToString(errors);
    EXPECT_TRUE(mentions("drawerRange")) << ::testing::PrintToString(errors);
}
