// Number labels turned the way the main camera looks, whatever their door does.
#include <gtest/gtest.h>

#include "fittings/h004_findCam.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;
using game::h004_findCam;

TEST(FindCam, TheLabelCopiesTheMainCameraOrientationEveryFrame) {
    World world;
    auto& other = world.createObject("SideCamera");  // not tagged: not the main camera
    other.addComponent<Camera>();
    auto& cam = world.createObject("Main Camera");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    cam.transform().setRotation(quatFromEuler({20, 130, 0}));

    auto& door = world.createObject("Door");
    door.transform().setEulerAngles({0, 75, 0});
    auto& label = door.addChild("KeyNumber");
    auto& face = label.addComponent<h004_findCam>();
    world.runFrames(1);
    EXPECT_EQ(face.Target.get(), &cam);
    EXPECT_LT(angleBetween(label.transform().rotation(), cam.transform().rotation()), 0.01f);

    cam.transform().setRotation(quatFromEuler({-10, 300, 5}));
    door.transform().setEulerAngles(
        {0, 160, 0});  // the door swings; the label still reads upright to the camera
    world.runFrames(1);
    EXPECT_LT(angleBetween(label.transform().rotation(), cam.transform().rotation()), 0.01f);
    EXPECT_LT(glm::length(label.transform().up() - cam.transform().up()), 1e-4f);

    // With the camera still, a swing of the door alone, or a turn of the label by something else,
    // is still followed.
    door.transform().setEulerAngles({0, 20, 0});
    world.runFrames(1);
    EXPECT_LT(angleBetween(label.transform().rotation(), cam.transform().rotation()), 0.01f);
    label.transform().setLocalEulerAngles({0, 90, 0});
    world.runFrames(1);
    EXPECT_LT(angleBetween(label.transform().rotation(), cam.transform().rotation()), 0.01f);
}

TEST(FindCam, WithoutAMainCameraItWarnsOnceAndKeepsItsPose) {
    World world;
    LogCapture cap;
    auto& label = world.createObject("KeyNumber");
    label.transform().setEulerAngles({0, 40, 0});
    label.addComponent<h004_findCam>();
    world.runFrames(5);
    EXPECT_LT(angleBetween(label.transform().rotation(), quatFromEuler({0, 40, 0})), 0.01f);
    EXPECT_EQ(cap.texts(LogLevel::Warning),
              std::vector<std::string>{"h004_findCam on KeyNumber: no main camera to face"});
}
