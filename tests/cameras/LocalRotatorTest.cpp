/*
 * Checks a rotator that swings an object by a curve over a repeating loop time. The fixture builds
 * a fan with a straight curve, so the expected angle is simply proportional to the loop time, and
 * the tests step whole frames and compare pose and time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "cameras/LocalRotator.h"
#include "platform/Contract.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;
using game::LocalRotator;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Swing : ::testing::Test {
    World world;
    SceneObject* fan = nullptr;
    LocalRotator* rot = nullptr;
    const Quat start = quatFromEuler({30, 0, 0});

    void build(float loop, float offset) {
        fan = &world.createObject("Fan");
        // Kept inactive until the fields are set, so that enabling sees the loop, offset and start
        // rotation of this test.
        fan->setActive(false);
        fan->transform().setLocalRotation(start);
        rot = &fan->addComponent<LocalRotator>();
        rot->Curve = Curve::linear(0, 0, 1, 1);
        rot->LoopLength = loop;
        rot->Offset = offset;
        rot->MaxAngle = 20;
        fan->setActive(true);
    }
    // The pose the swing should give at a loop time.
    Quat expected(float t) const {
        // With a loop of 2 and a maximum of 20, time 0.5 gives 5 degrees. The swing stands left of
        // the start rotation, so it turns about the parent's y axis and not the tilted one.
        return glm::angleAxis(glm::radians(t / rot->LoopLength * rot->MaxAngle), Vec3(0, 1, 0)) * start;
    }
    void expectPose(float t) const {
        EXPECT_LT(angleBetween(fan->transform().localRotation(), expected(t)), 1e-2) << "loop time " << t;
    }
};

TEST_F(Swing, SwingsOnTheParentsSideOfTheStartRotation) {
    build(2, 0.5f);
    world.runFrames(1);
    EXPECT_NEAR(rot->elapsedTime, 0.5f + kFrame, 1e-5);
    expectPose(0.5f + kFrame);
    world.runFrames(59);
    EXPECT_NEAR(rot->elapsedTime, 1.5f, 1e-4);
    expectPose(1.5f);
    world.runFrames(60);
    EXPECT_NEAR(rot->elapsedTime, 0.5f, 1e-4);  // wrapped after a whole loop
}

TEST_F(Swing, LoopTimeWrapsIntoTheLoop) {
    struct Case {
        float offset, afterOneFrame;
    };
    // With a loop of 2, 5 wraps to 1, -0.5 wraps to 1.5 and NaN counts as 0; one frame is then
    // added.
    const Case cases[] = {
        {5, 1 + kFrame}, {-0.5f, 1.5f + kFrame}, {std::numeric_limits<float>::quiet_NaN(), kFrame}};
    for (const Case& c : cases) {
        World w;
        auto& o = w.createObject("Fan");
        auto& r = o.addComponent<LocalRotator>();
        r.LoopLength = 2;
        r.Offset = c.offset;
        w.runFrames(1);
        EXPECT_NEAR(r.elapsedTime, c.afterOneFrame, 1e-4) << "offset " << c.offset;
    }
}

TEST_F(Swing, EnablingAgainRestartsAtTheOffset) {
    build(4, 1);
    world.runFrames(60);
    fan->setActive(false);
    fan->setActive(true);
    EXPECT_FLOAT_EQ(rot->elapsedTime, 1.0f);
}

TEST_F(Swing, ALoopWithoutLengthIsReportedAndLeavesThePose) {
    LogCapture log;
    build(0, 0);
    EXPECT_FALSE(checkContracts(world.sceneRoot()).empty());
    world.runFrames(3);
    EXPECT_EQ(log.count("LocalRotator on Fan: LoopLength must be above 0, it is 0.000000"), 1u);
    // Compared with the start directly, since expected() divides by the loop length, which is zero
    // here.
    EXPECT_LT(angleBetween(fan->transform().localRotation(), start), 1e-3);
}

}  // namespace
