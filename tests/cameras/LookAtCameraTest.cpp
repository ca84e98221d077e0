/*
 * Checks which camera an object turns to face and when it does so. Each test places cameras on an
 * axis around a sign at the origin, so the expected forward direction is a plain unit vector.
 */
#include <gtest/gtest.h>

#include "cameras/LookAtCamera.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;
using game::LookAtCamera;

namespace {

void expectFacing(const SceneObject& o, Vec3 dir) {
    Vec3 f = o.transform().forward();
    EXPECT_NEAR(f.x, dir.x, 1e-4);
    EXPECT_NEAR(f.y, dir.y, 1e-4);
    EXPECT_NEAR(f.z, dir.z, 1e-4);
}

// Runs the same scene in both modes; the camera moves after the first frame, and only the mode
// that looks every frame may follow it from +z to +x.
TEST(LookAtCamera, FacesTheMainCameraEveryFrameOrOnceAtStart) {
    for (bool once : {false, true}) {
        World world;
        auto& camObj = world.createObject("Main Camera");
        camObj.setTag("MainCamera");
        camObj.addComponent<Camera>();
        camObj.transform().setPosition({0, 0, 10});
        auto& sign = world.createObject("Sign");
        sign.transform().setPosition({0, 0, 0});
        sign.addComponent<LookAtCamera>().lookOnlyOnAwake = once;
        world.runFrames(1);
        expectFacing(sign, {0, 0, 1});
        camObj.transform().setPosition({10, 0, 0});
        world.runFrames(1);
        expectFacing(sign, once ? Vec3(0, 0, 1) : Vec3(1, 0, 0));
    }
}

// The two cameras stand on opposite sides, so facing -z can only come from the one that was set.
TEST(LookAtCamera, ASetCameraIsPreferredToTheMainOne) {
    World world;
    auto& main = world.createObject("Main Camera");
    main.setTag("MainCamera");
    main.addComponent<Camera>();
    main.transform().setPosition({0, 0, 10});
    auto& other = world.createObject("Other");
    auto& cam = other.addComponent<Camera>();
    other.transform().setPosition({0, 0, -10});
    auto& sign = world.createObject("Sign");
    sign.addComponent<LookAtCamera>().lookAtCamera = Ref<Camera>(&cam);
    world.runFrames(1);
    expectFacing(sign, {0, 0, -1});
}

TEST(LookAtCamera, WithoutAnyCameraItLogsOnceAndKeepsItsPose) {
    LogCapture log;
    World world;
    auto& sign = world.createObject("Sign");
    // A turn other than zero, so that a reset of the rotation would show as well as a wrong turn.
    sign.transform().setLocalEulerAngles({0, 30, 0});
    sign.addComponent<LookAtCamera>();
    // Five frames without a camera must still give a single message.
    world.runFrames(5);
    EXPECT_EQ(
        log.count(
            "LookAtCamera on Sign: no camera to face (lookAtCamera is empty and there is no main camera)"),
        1u);
    EXPECT_NEAR(sign.transform().localEulerAngles().y, 30.0f, 1e-3);
}

}  // namespace
