/*
 * Drives a camera rig through simulated input and frames and checks how it follows, turns, tilts,
 * focuses and locks the cursor. The fixture builds a rig, pivot and camera while inactive, so a
 * test can set fields before show() enables them. Input is global and the platform is static, so
 * both are put back around each test. Yaw uses the input read in the frame before while tilt uses
 * that of the same frame, which explains many of the expected values.
 */
#include <gtest/gtest.h>

#include "cameras/OrbitCamera.h"
#include "cutscenes/TimelineManager.h"
#include "platform/Contract.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

using namespace engine;
using game::OrbitCamera;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

float yawDegrees(const Quat& q) {
    float y = eulerFromQuat(q).y;
    // Brings angles into the range up to 180, so that 350 becomes -10 and small turns to either
    // side compare simply.
    return y > 180 ? y - 360 : y;
}

// A rig (yaw) with a pivot (tilt) and a camera, and a player to follow.
struct Rig : ::testing::Test {
    // Built before the test body runs, with the platform of that moment. A test that needs another
    // platform must set it and then make its own world.
    World world{makeOptions()};
    SceneObject* rig = nullptr;
    SceneObject* pivot = nullptr;
    SceneObject* cam = nullptr;
    SceneObject* player = nullptr;
    OrbitCamera* orbit = nullptr;
    LogCapture log;

    // Static because makeOptions() runs while the fixture's members are still being built.
    static RuntimePlatform platform;
    static World::Options makeOptions() {
        World::Options o;
        auto host = std::make_unique<HeadlessHost>();
        host->runtime = platform;
        // A width of 1000 puts the edge of the dead left 40 % at x = 400.
        host->width = 1000;
        host->height = 600;
        o.host = std::move(host);
        return o;
    }

    Rig() { Input::reset(); }
    ~Rig() override {
        Input::reset();
        // The desktop test changes this, and the next fixture would otherwise start with its
        // value.
        platform = RuntimePlatform::Android;
    }

    // Builds the rig inactive so that the rig is created with its camera in place.
    void build(bool withCamera = true) {
        player = &world.createObject("Nana");
        player->setTag("Player");
        rig = &world.createObject("CameraRig");
        rig->setActive(false);
        pivot = &rig->addChild("Pivot");
        cam = &pivot->addChild("Camera");
        if (withCamera) cam->addComponent<Camera>();
        orbit = &rig->addComponent<OrbitCamera>();
    }
    void show() { rig->setActive(true); }
};
RuntimePlatform Rig::platform = RuntimePlatform::Android;

TEST_F(Rig, CreationFindsCameraAndPivotAndStartTargetsThePlayer) {
    build();
    show();
    // Camera and pivot are known as soon as the rig is enabled; the target is only checked after a
    // frame.
    EXPECT_EQ(orbit->m_Cam.get(), cam);
    EXPECT_EQ(orbit->m_Pivot.get(), pivot);
    EXPECT_TRUE(orbit->Mobile);
    world.runFrames(1);
    EXPECT_EQ(orbit->Target(), player);
}

TEST_F(Rig, FollowsTargetAndApproachesTheCameraOffset) {
    build();
    orbit->Distance = 4;
    orbit->Height = 2;
    orbit->Side = 1;
    show();
    world.runFrames(1);
    player->transform().setPosition({10, 0, 0});
    // A step of 0.5 covers half the way: the rig goes from 0 to 5 of 10, and the camera goes
    // halfway to (Side, -Height, -Distance), which is (1, -2, -4).
    orbit->FollowTarget(0.5f);
    EXPECT_NEAR(rig->transform().position().x, 5.0f, 1e-4);
    Vec3 camPos = cam->transform().localPosition();
    EXPECT_NEAR(camPos.x, 0.5f, 1e-4);
    EXPECT_NEAR(camPos.y, -1.0f, 1e-4);
    EXPECT_NEAR(camPos.z, -2.0f, 1e-4);
    // Factors above 1 clamp: one long step arrives without overshooting.
    orbit->FollowTarget(5.0f);
    EXPECT_NEAR(rig->transform().position().x, 10.0f, 1e-4);
    EXPECT_NEAR(cam->transform().localPosition().z, -4.0f, 1e-4);
}

TEST_F(Rig, EachUpdateKindFollowsOnlyInItsOwnUpdate) {
    struct Case {
        OrbitCamera::UpdateType type;
        bool manualCall;
        float expectedX;  // after one second with m_MoveSpeed 0.5, target at x 1
    };
    // Fixed: 50 ticks of 0.02 s; late: 60 frames of 1/60 s; manual: only when called by hand.
    const Case cases[] = {
        {OrbitCamera::UpdateType::FixedUpdate, false, 1.0f - std::pow(1.0f - 0.5f * 0.02f, 50.0f)},
        {OrbitCamera::UpdateType::LateUpdate, false, 1.0f - std::pow(1.0f - 0.5f * kFrame, 60.0f)},
        {OrbitCamera::UpdateType::ManualUpdate, false, 0.0f},
        {OrbitCamera::UpdateType::ManualUpdate, true, 1.0f - std::pow(1.0f - 0.5f * kFrame, 60.0f)},
    };
    // Each step covers 0.5 times its duration of what is left, so the rest shrinks by a constant
    // factor. Fifty fixed steps leave 0.99 to the power of 50, about 0.605, which puts the rig
    // near 0.395; the late steps end at nearly the same place.
    for (const Case& c : cases) {
        World w{makeOptions()};
        auto& target = w.createObject("P");
        target.setTag("Player");
        target.transform().setPosition({1, 0, 0});
        auto& r = w.createObject("Rig");
        r.setActive(false);
        r.addChild("Pivot").addChild("Cam").addComponent<Camera>();
        auto& o = r.addComponent<OrbitCamera>();
        o.m_UpdateType = c.type;
        o.m_MoveSpeed = 0.5f;
        r.setActive(true);
        w.runFrames(1);  // start-up finds the player
        // Undoes whatever the start-up frame moved, so the measured second begins at exactly 0.
        r.transform().setPosition({0, 0, 0});
        for (int i = 0; i < 60; ++i) {
            w.runFrames(1);
            if (c.manualCall) o.ManualUpdate();
        }
        EXPECT_NEAR(r.transform().position().x, c.expectedX, 2e-3)
            << "update type " << int(c.type) << " manual " << c.manualCall;
    }
}

TEST_F(Rig, AHiddenTargetIsReplacedByTheActivePlayerOnlyWhenAutoTargeting) {
    build();
    show();
    world.runFrames(1);
    auto& second = world.createObject("Nana2");
    second.setTag("Player");
    // Both objects carry the player's tag, but only the second is active now, so the search has
    // one answer.
    player->setActive(false);
    world.runFrames(2);
    EXPECT_EQ(orbit->Target(), &second);

    orbit->m_AutoTargetPlayer = false;
    second.setActive(false);
    player->setActive(true);
    world.runFrames(2);
    // With automatic targeting off, the rig keeps its hidden target although an active player
    // exists.
    EXPECT_EQ(orbit->Target(), &second);
}

TEST_F(Rig, TouchOnTheRightTurnsKeepsTurningWhileHeldAndStopsOnLift) {
    build();
    show();
    world.runFrames(1);
    Input::touchDown(1, {800, 300});
    world.runFrames(1);
    // Touching down gives no movement yet, so nothing turns.
    EXPECT_FLOAT_EQ(orbit->m_LookAngle, 0.0f);
    Input::touchMove(1, {810, 300});
    world.runFrames(1);
    // 10 pixels times 0.1.
    EXPECT_FLOAT_EQ(orbit->x, 1.0f);
    // The yaw uses the input read in the frame before.
    EXPECT_FLOAT_EQ(orbit->m_LookAngle, 0.0f);
    world.runFrames(1);
    EXPECT_NEAR(orbit->m_LookAngle, 1.5f, 1e-4);  // 10 px * 0.1 * 1.5 degrees
    EXPECT_NEAR(yawDegrees(rig->transform().localRotation()), 1.5f, 1e-3);
    // A finger that stops without lifting keeps the last rate.
    world.runFrames(2);
    // Two more frames at 1.5 degrees each on top of the first 1.5.
    EXPECT_NEAR(orbit->m_LookAngle, 4.5f, 1e-4);
    Input::touchUp(1);
    world.runFrames(3);
    EXPECT_FLOAT_EQ(orbit->x, 0.0f);
    EXPECT_NEAR(orbit->m_LookAngle, 6.0f, 1e-4);  // the lift frame still turns once
}

TEST_F(Rig, TouchesThatDoNotTurnTheCamera) {
    build();
    show();
    world.runFrames(1);
    // The left 40 % of the screen (x up to 400 of 1000) never turns the camera.
    Input::touchDown(1, {390, 300});
    world.runFrames(1);
    Input::touchMove(1, {420, 300});  // still reported at 420 > 400: counts
    world.runFrames(1);
    // The finger began inside the left part, but its present position decides. 30 pixels times 0.1
    // gives 3.
    EXPECT_FLOAT_EQ(orbit->x, 3.0f);
    Input::touchUp(1);
    world.runFrames(1);
    Input::touchDown(2, {100, 300});
    world.runFrames(1);
    Input::touchMove(2, {300, 300});
    world.runFrames(1);
    // This finger moved 200 pixels but is still at 300, left of the edge, so it adds nothing.
    EXPECT_FLOAT_EQ(orbit->x, 0.0f);
    Input::touchUp(2);
    world.runFrames(1);

    // A finger over the UI neither turns nor, when it lifts, resets the present input.
    orbit->x = 2;
    Input::setPointerOverUi(true);
    Input::touchDown(3, {900, 300});
    world.runFrames(1);
    Input::touchMove(3, {950, 300});
    world.runFrames(1);
    EXPECT_FLOAT_EQ(orbit->x, 2.0f);
    Input::touchUp(3);
    world.runFrames(1);
    EXPECT_FLOAT_EQ(orbit->x, 2.0f);
}

TEST_F(Rig, UpwardDragLowersTheTiltWithinItsLimits) {
    build();
    show();
    world.runFrames(1);
    Input::touchDown(1, {800, 300});
    world.runFrames(1);
    Input::touchMove(1, {800, 310});  // y = +1: tilt -1.5 degrees per frame
    world.runFrames(1);
    EXPECT_NEAR(orbit->m_TiltAngle, -1.5f, 1e-4);
    // Euler angles come back between 0 and 360, so a tilt of -1.5 reads as 358.5.
    EXPECT_NEAR(eulerFromQuat(pivot->transform().localRotation()).x, 360.0f - 1.5f, 1e-3);

    struct Case {
        float start, y, expected;
    };
    // Tilt changes by -1.5 times y and is held between -45 and 75. From -44 with y 1 it would
    // reach -45.5 and stops at -45; from 10 with y 2 it reaches 7.
    const Case cases[] = {{-44, 1, -45}, {74, -1, 75}, {0, 100, -45}, {0, -100, 75}, {10, 2, 7}};
    // The finger has to be gone first, or its input would replace the y set in each case.
    Input::touchUp(1);
    world.runFrames(2);
    for (const Case& c : cases) {
        orbit->m_TiltAngle = c.start;
        orbit->y = c.y;
        world.runFrames(1);
        EXPECT_NEAR(orbit->m_TiltAngle, c.expected, 1e-4) << "from " << c.start << " with y " << c.y;
    }
}

TEST_F(Rig, VerticalAutoReturnFollowsThePresentInput) {
    build();
    orbit->m_VerticalAutoReturn = true;
    show();
    struct Case {
        float y, expected;
    };
    // Here y sets the tilt itself instead of its change. Positive values scale toward -45 and
    // negative ones toward 75, so 0.5 gives -22.5 and -0.5 gives 37.5; beyond 1 either way the
    // limit holds, and 0 returns to level.
    const Case cases[] = {{1, -45}, {3, -45}, {0.5f, -22.5f}, {0, 0}, {-0.5f, 37.5f}, {-2, 75}};
    for (const Case& c : cases) {
        orbit->y = c.y;
        world.runFrames(1);
        EXPECT_NEAR(orbit->m_TiltAngle, c.expected, 1e-4) << "y " << c.y;
    }
}

TEST_F(Rig, PausedRigNeitherTurnsNorReadsInput) {
    build();
    show();
    world.runFrames(1);
    orbit->x = 1;
    // With time stopped, the whole touch passes unseen: the drag must not change x and the lift
    // must not clear it.
    world.setTimeScale(0);
    Input::touchDown(1, {800, 300});
    world.runFrames(1);
    Input::touchMove(1, {900, 300});
    world.runFrames(1);
    Input::touchUp(1);
    world.runFrames(1);
    EXPECT_FLOAT_EQ(orbit->m_LookAngle, 0.0f);
    EXPECT_FLOAT_EQ(orbit->x, 1.0f);
    // A thousand times slower is not paused.
    world.setTimeScale(0.001f);
    world.runFrames(1);
    // The turn is per frame and not scaled by time, so even at a thousandth of the speed one frame
    // gives the full 1.5 degrees.
    EXPECT_NEAR(orbit->m_LookAngle, 1.5f, 1e-4);
}

TEST_F(Rig, DesktopReadsTheMouseOnlyWhileTheMiddleButtonIsHeld) {
    // Has to come before the world below is made, since makeOptions() copies it into the host.
    platform = RuntimePlatform::LinuxPlayer;
    World desk{makeOptions()};
    auto& r = desk.createObject("Rig");
    r.setActive(false);
    r.addChild("Pivot").addChild("Cam").addComponent<Camera>();
    auto& o = r.addComponent<OrbitCamera>();
    r.setActive(true);
    EXPECT_FALSE(o.Mobile);
    desk.runFrames(1);
    Input::moveMouse({20, 0});
    desk.runFrames(1);
    // The mouse moved, but the button was up.
    EXPECT_FLOAT_EQ(o.x, 0.0f);
    Input::pressMouseButton(2);
    // Times 0.1, this becomes x = 2 and y = -1.
    Input::moveMouse({20, -10});
    desk.runFrames(1);
    EXPECT_FLOAT_EQ(o.x, 2.0f);
    EXPECT_FLOAT_EQ(o.y, -1.0f);
    EXPECT_FLOAT_EQ(o.m_LookAngle, 0.0f);  // yaw takes the input from the next frame on
    EXPECT_NEAR(o.m_TiltAngle, 1.5f, 1e-4);
    Input::releaseMouseButton(2);
    desk.runFrames(1);
    EXPECT_FLOAT_EQ(o.x, 0.0f);
    // The yaw takes the 2 left from the frame before, giving 3 degrees, although the released
    // button clears x in this same frame.
    EXPECT_NEAR(o.m_LookAngle, 3.0f, 1e-4);
}

TEST_F(Rig, CameraPitchAndPivotPitchOfTheRigAreSetEveryFrame) {
    build();
    orbit->xRotationAngleCam = 10;
    orbit->xRotationAnglePivot = 5;
    show();
    world.runFrames(1);
    EXPECT_NEAR(eulerFromQuat(cam->transform().localRotation()).x, 10.0f, 1e-3);
    // In spite of its name, xRotationAnglePivot pitches the rig itself here; the focus test below
    // finds it on the pivot.
    EXPECT_NEAR(eulerFromQuat(rig->transform().localRotation()).x, 5.0f, 1e-3);
}

TEST_F(Rig, SmoothingApproachesTheTargetsInsteadOfJumping) {
    build();
    orbit->m_TurnSmoothing = 6;
    show();
    world.runFrames(1);
    orbit->x = 60;  // target yaw 90 after one frame
    world.runFrames(1);
    // Cleared so that the target yaw stays at 90 while the rig catches up.
    orbit->x = 0;
    float yaw = yawDegrees(rig->transform().localRotation());
    EXPECT_GT(yaw, 0.5f);
    EXPECT_LT(yaw, 20.0f);  // 10 % of the way
    // With a tenth of the remaining way covered per frame, 120 frames leave practically nothing.
    world.runFrames(120);
    EXPECT_NEAR(yawDegrees(rig->transform().localRotation()), 90.0f, 0.1);
}

TEST_F(Rig, PlayerLockTurnsThePlayerWithTheRigYaw) {
    build();
    orbit->PlayerLock = true;
    orbit->PlayerLockSpeed = 2;
    orbit->xRotationAnglePivot = 20;  // pitch of the rig does not tilt the player
    show();
    world.runFrames(1);
    orbit->x = 60;  // 90 degrees of yaw at once
    world.runFrames(1);
    orbit->x = 0;
    // Five seconds, since the player turns at its own speed and lags behind the rig.
    world.runFrames(300);
    Vec3 e = eulerFromQuat(player->transform().rotation());
    EXPECT_NEAR(e.y, 90.0f, 0.1);
    // Maps a pitch just under 360 to one just under 0, so 359.9 counts as -0.1.
    EXPECT_NEAR(std::fmod(e.x + 180.0f, 360.0f) - 180.0f, 0.0f, 1e-3);
}

TEST_F(Rig, FocusTurnsTowardTheTargetAndIgnoresInput) {
    build();
    auto& bus = world.createObject("Bus");
    // Straight along x from the rig, so facing it is a yaw of 90.
    bus.transform().setPosition({10, 0, 0});
    orbit->focus = true;
    orbit->focusTarget = bus.ref();
    orbit->PlayerLock = true;
    orbit->xRotationAnglePivot = 12;
    show();
    world.runFrames(1);
    orbit->y = 5;
    orbit->x = 5;
    world.runFrames(600);
    EXPECT_NEAR(yawDegrees(rig->transform().rotation()), 90.0f, 0.5);
    EXPECT_FLOAT_EQ(orbit->m_TiltAngle, 0.0f);
    // The input is left as it was set; focusing neither uses nor clears it.
    EXPECT_FLOAT_EQ(orbit->x, 5.0f);
    EXPECT_NEAR(orbit->m_LookAngle, 90.0f, 0.5);  // read back from the rig
    // While focusing on a target, this pitch goes to the pivot, which the tilt would otherwise
    // drive.
    EXPECT_NEAR(eulerFromQuat(pivot->transform().localRotation()).x, 12.0f, 1e-3);
    EXPECT_NEAR(yawDegrees(player->transform().rotation()), yawDegrees(rig->transform().rotation()), 1e-3);
}

TEST_F(Rig, FocusWithoutTargetKeepsYawAndTiltStillWorks) {
    build();
    orbit->focus = true;
    rig->transform().setLocalEulerAngles({0, 30, 0});
    show();
    world.runFrames(1);
    orbit->x = 5;
    orbit->y = 2;
    world.runFrames(1);
    // The rig keeps the yaw it was enabled with; x = 5 would have added 7.5 degrees.
    EXPECT_NEAR(yawDegrees(rig->transform().localRotation()), 30.0f, 1e-3);
    // y = 2 times -1.5, so the tilt still listens to input without a focus target.
    EXPECT_NEAR(orbit->m_TiltAngle, -3.0f, 1e-4);
}

TEST_F(Rig, EnablingAgainResumesFromThePresentPose) {
    build();
    show();
    world.runFrames(1);
    rig->setActive(false);  // a cutscene switches the rig off
    // Both poses change while the rig is off, so only a fresh read on enabling can find them.
    pivot->transform().setLocalEulerAngles({0, 0, 7});
    rig->transform().setLocalEulerAngles({0, 40, 0});
    rig->setActive(true);
    EXPECT_NEAR(orbit->m_PivotEulers.z, 7.0f, 1e-3);
    EXPECT_NEAR(yawDegrees(orbit->m_TransformTargetRot), 40.0f, 1e-3);
    // A frame must not put back the pivot roll or yaw remembered from before.
    world.runFrames(1);
    EXPECT_NEAR(eulerFromQuat(pivot->transform().localRotation()).z, 7.0f, 1e-3);
}

TEST_F(Rig, CursorLockFollowsTheFlagAndIsReleasedWhileDisabled) {
    build();
    orbit->m_LockCursor = true;
    show();
    // Applied on enabling, before any frame runs.
    EXPECT_EQ(Input::cursorLock(), CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible());
    rig->setActive(false);
    EXPECT_EQ(Input::cursorLock(), CursorLockMode::None);
    EXPECT_TRUE(Input::cursorVisible());
    rig->setActive(true);
    // Holding the left button frees the cursor, and the frame after letting go locks it again.
    Input::pressMouseButton(0);
    world.runFrames(1);
    EXPECT_EQ(Input::cursorLock(), CursorLockMode::None);
    Input::releaseMouseButton(0);
    world.runFrames(1);
    EXPECT_EQ(Input::cursorLock(), CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible());
}

TEST_F(Rig, ARigWithoutCameraIsReportedAndDoesNotCrash) {
    build(false);
    EXPECT_FALSE(checkContracts(world.sceneRoot()).empty());
    show();
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Camera rig CameraRig: no camera on the rig or among its active descendants"));
    player->transform().setPosition({3, 0, 0});
    orbit->x = 1;
    orbit->y = 1;
    world.runFrames(30);
    EXPECT_GT(rig->transform().position().x, 0.0f);
    // 30 frames at 1.5 degrees: the yaw goes on counting without a camera, and the rig still
    // follows its player.
    EXPECT_NEAR(orbit->m_LookAngle, 45.0f, 1e-3);
}

TEST_F(Rig, AnInactiveCameraIsNotTheRigsCamera) {
    player = &world.createObject("Nana");
    rig = &world.createObject("CameraRig");
    rig->setActive(false);
    auto& hidden = rig->addChild("Hidden");
    // The camera below this object comes first in the hierarchy, so a search that ignored activity
    // would pick it.
    hidden.setActive(false);
    hidden.addChild("Cam").addComponent<Camera>();
    auto& shown = rig->addChild("Pivot").addChild("Cam");
    shown.addComponent<Camera>();
    orbit = &rig->addComponent<OrbitCamera>();
    // The rig itself is still inactive here, so the check has to judge activity among the
    // descendants only.
    EXPECT_TRUE(checkContracts(world.sceneRoot()).empty());
    rig->setActive(true);
    EXPECT_EQ(orbit->m_Cam.get(), &shown);
    // The pivot is the parent of the chosen camera: child 1, as the hidden branch is child 0.
    EXPECT_EQ(orbit->m_Pivot.get(), &rig->child(1)->transform().sceneObject());
}

TEST_F(Rig, CutsceneModeSwitchesTheRigOffAndItFollowsAgainAfterwards) {
    build();
    orbit->m_LockCursor = true;
    orbit->m_UpdateType = OrbitCamera::UpdateType::LateUpdate;
    auto& cutscenes = world.createObject("Cutscenes").addComponent<game::TimelineManager>();
    cutscenes.MainCamera = rig->ref();
    cutscenes.Player = player->ref();
    show();
    world.runFrames(1);
    cutscenes.isTimeLine(true);
    EXPECT_FALSE(rig->activeSelf());
    // Switching the rig off disables its component, which gives the cursor back for the cutscene.
    EXPECT_EQ(Input::cursorLock(), CursorLockMode::None);
    // Moved while the rig is off, so the rig must stay at 0 now and set off for 20 once it is
    // back.
    player->transform().setPosition({0, 0, 20});
    world.runFrames(30);
    EXPECT_FLOAT_EQ(rig->transform().position().z, 0.0f);
    cutscenes.isTimeLine(false);
    world.runFrames(30);
    EXPECT_EQ(orbit->Target(), player);
    // Half a second covers only part of the 20 units, so the test asks for clear progress and not
    // arrival.
    EXPECT_GT(rig->transform().position().z, 5.0f);
}

// Reads each kind of field from JSON: an enum by its number, plain values, an object by name, and
// a rotation given as Euler angles in degrees.
TEST(OrbitCameraScene, FieldsAreReadFromASceneFile) {
    World world;
    world.assets().addScene("RigScene", R"({"objects":[
        {"name": "Nana", "tag": "Player"},
        {"name": "Rig", "components": [{"type": "OrbitCamera", "fields": {
            "m_UpdateType": 1, "m_MoveSpeed": 3, "PlayerLock": true, "Distance": 4, "Height": 1.5,
            "xRotationAngleCam": 8, "focusTarget": "Nana", "PlayerOffset": [0, 180, 0]}}],
         "children": [{"name": "Pivot", "children": [{"name": "Cam", "components": [{"type": "Camera"}]}]}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("RigScene"));
    auto* o = world.find("Rig")->getComponent<OrbitCamera>();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->m_UpdateType, OrbitCamera::UpdateType::LateUpdate);
    EXPECT_FLOAT_EQ(o->m_MoveSpeed, 3.0f);
    EXPECT_TRUE(o->PlayerLock);
    EXPECT_FLOAT_EQ(o->Distance, 4.0f);
    EXPECT_EQ(o->focusTarget.get(), world.find("Nana"));
    EXPECT_NEAR(eulerFromQuat(o->PlayerOffset).y, 180.0f, 1e-3);
    // The camera is found among the children that were loaded, without being named in the fields.
    EXPECT_EQ(o->m_Cam.get(), world.find("Rig/Pivot/Cam"));
}

}  // namespace
