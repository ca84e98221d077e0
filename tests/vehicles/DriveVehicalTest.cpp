/*
 * Plays the ride into and out of a car frame by frame and checks what each phase leaves behind. A
 * press through GameControl, or its class-wide flag, starts and ends the ride; frames then carry
 * DriveVehical through OpenDoor, inCar, RollDoor, Sit, OutCar and CloseDoor back to Idle. Every
 * test but the last builds its own Drive, which resets the class state at both ends so that no
 * flag leaks into the next test. runUntil stops as soon as its condition holds, so the checks
 * after it see that very frame. Time limits and tolerances follow from the clip lengths in kClips.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "DriveFixture.h"
#include "platform/Log.h"

namespace vehicles_test {
namespace {

float yawOf(const SceneObject& o) {
    return o.transform().eulerAngles().y;
}

TEST(DriveVehical, StandingAtTheDoorWhileWalkingShowsTheButtonAndStartsNothing) {
    Drive d(0);
    EXPECT_FALSE(d.driveBtn->activeSelf());
    ASSERT_TRUE(d.walkToDoor());
    d.world().runFor(0.5);
    EXPECT_TRUE(d.driveBtn->activeSelf());
    // Nothing was pressed, so being inside the volume may only offer the button: the character
    // stays unparented and keeps its physics.
    EXPECT_FALSE(d.drive->gettingOnCar);
    EXPECT_EQ(d.m.player->parent(), nullptr);
    EXPECT_TRUE(d.physicsOn());
    // The handle volume sits near x = -1.7, so x = -5 is well outside it.
    ASSERT_TRUE(d.walker.walkTo({-5, 0, 10.5f}));
    d.world().runFor(0.1);
    EXPECT_FALSE(d.driveBtn->activeSelf()) << "leaving the handle volume hides the button";
}

TEST(DriveVehical, APressAtTheDoorStartsTheSequenceAtTheNextPhysicsStep) {
    Drive d(0);
    ASSERT_TRUE(d.walkToDoor());
    d.world().runFor(0.2);
    // The count is read before the press. The 0.2 s limit would let several steps pass, so the
    // tick comparison below is what pins the start to the very next one.
    uint64_t tick = d.world().module<PhysicsWorld>().tickCount();
    d.control->GetInVehicle();
    ASSERT_TRUE(d.runUntil([&] { return d.drive->gettingOnCar; }, 0.2));
    EXPECT_EQ(d.world().module<PhysicsWorld>().tickCount(), tick + 1);
    EXPECT_FALSE(d.driveBtn->activeSelf());
    EXPECT_EQ(d.drive->carComponents.get(), d.car.getComponent<CarComponents>());
    EXPECT_EQ(d.drive->sitPoint.get(), d.seat);
    EXPECT_EQ(d.drive->handleTrigger.get(), d.handle);
    EXPECT_EQ(d.drive->door.get(), d.door);
}

// One whole ride through real physics, walking body, animator and vehicle: in, drive, out.
TEST(DriveVehical, GetsInDrivesAndGetsOutThroughEveryPhase) {
    Drive d(0);
    LogCapture log;
    ASSERT_TRUE(d.walkToDoor());
    d.control->GetInVehicle();

    // Walking to the handle with physics off, riding on the seat point from the first frame.
    ASSERT_TRUE(d.runUntil([&] { return d.drive->gettingOnCar; }, 0.2));
    // The flag comes up at the physics step; the seat as parent and the switched-off physics are
    // expected one frame later.
    d.frame();
    EXPECT_EQ(d.m.player->parent(), d.seat);
    EXPECT_FALSE(d.physicsOn());
    EXPECT_FALSE(DriveVehical::onVehical);

    ASSERT_TRUE(d.runUntil(PlayerCarStatus::OpenDoor, 3));
    // Kept as the zero point for the button's return, which is timed from the start of this phase
    // and not from a clip's end.
    double openedAt = d.world().time();
    EXPECT_LT(glm::distance(d.m.player->transform().position(), d.handle->transform().position()), 1e-3f);
    EXPECT_LT(angleBetween(d.m.player->transform().rotation(), d.handle->transform().rotation()), 0.1f);
    // No frame runs between entering OpenDoor and these checks, so the animator, cameras, controls
    // and joystick must all change over in the frame that reaches the handle. Spreading that work
    // over later frames would fail here.
    EXPECT_TRUE(DriveVehical::onVehical);
    EXPECT_EQ(d.m.anim->currentStateName(), "Drive Car");
    EXPECT_FLOAT_EQ(d.m.anim->getFloat("CarStatus"), 1);
    EXPECT_TRUE(d.m.anim->getBool("DriveCar"));
    EXPECT_TRUE(d.camAnim->activeSelf());
    EXPECT_TRUE(d.camAnim->getComponent<Animator>()->getBool("CamIn"));
    EXPECT_FALSE(d.camAnim->getComponent<Animator>()->getBool("CamOut"));
    EXPECT_FALSE(d.playerCam->activeSelf());
    EXPECT_TRUE(d.carControls->activeSelf());
    EXPECT_FALSE(d.joystickShown());
    EXPECT_FALSE(d.driveBtn->activeSelf());

    // The door opens from 60 % of the clip and is open when the climb begins.
    d.world().runFor(0.55);
    // The opening clip lasts 1 s, so the swing starts at 0.6 s and 0.55 s is just short of it. At
    // 300°/s the 45° then take 0.15 s, which leaves the door fully open before the clip ends.
    EXPECT_NEAR(d.doorYaw(), 0, 1e-3f) << "still shut before 60 %";
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::inCar, 1));
    EXPECT_NEAR(d.doorYaw(), 45, 1e-3f);
    EXPECT_FLOAT_EQ(d.m.anim->getFloat("CarStatus"), 2);
    // The climbing clip lasts 1.5 s, so 0.05 is 0.075 s, between four and five frames. Without a
    // restart the time would carry on from the end of the opening clip.
    EXPECT_LT(d.m.anim->normalizedTime(), 0.05f) << "the state restarted";

    // Two seconds after the door began to open the button comes back, the flag being set.
    ASSERT_TRUE(d.runUntil([&] { return d.world().time() >= openedAt + 1.95; }));
    // The two seconds end during the climb, which runs from about 1.0 s to 2.5 s after the opening
    // began, so the button comes back before the character is seated.
    EXPECT_FALSE(d.driveBtn->activeSelf());
    d.world().runFor(0.1);
    EXPECT_TRUE(d.driveBtn->activeSelf());
    EXPECT_FALSE(d.car.getComponent<CarComponents>()->driving) << "cleared while climbing in";

    ASSERT_TRUE(d.runUntil(PlayerCarStatus::RollDoor, 2));
    EXPECT_LT(glm::distance(d.m.player->transform().position(), d.seat->transform().position()), 1e-3f);
    EXPECT_FLOAT_EQ(d.m.anim->getFloat("CarStatus"), 3);
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::Sit, 2));
    EXPECT_NEAR(d.doorYaw(), 0, 1e-3f) << "pulled shut";
    // The switch from the animated camera to the car camera is checked after one frame spent in
    // Sit.
    d.frame();
    EXPECT_TRUE(d.carCam->activeSelf());
    EXPECT_FALSE(d.camAnim->activeSelf());
    EXPECT_TRUE(d.driveBtn->activeSelf()) << "the car stands still";

    // Driving: the character rides on the seat; fast, the button hides and the line is written.
    d.vehicle->setInput(1, 0);
    ASSERT_TRUE(d.runUntil([&] { return d.vehicle->speed() > 2.5f; }, 5));
    // The extra second keeps the car moving well past the speed of two at which the button hides.
    d.world().runFor(1.0);
    EXPECT_FALSE(d.driveBtn->activeSelf());
    EXPECT_TRUE(log.contains(LogLevel::Info, "velocity km hui"));
    EXPECT_GT(d.car.transform().position().z, 10.5f);
    EXPECT_LT(glm::distance(d.m.player->transform().position(), d.seat->transform().position()), 1e-3f);
    EXPECT_EQ(d.phase(), PlayerCarStatus::Sit) << "seated for as long as the flag is set";
    d.vehicle->setInput(0, 0, 1);
    ASSERT_TRUE(d.runUntil([&] { return d.vehicle->speed() < 0.1f; }, 10));
    d.frame();
    EXPECT_TRUE(d.driveBtn->activeSelf());

    // Out: the exit motion, physics back, then the walking camera and joystick.
    d.control->GetOutVehicle();
    // The flag drops inside the call itself, and one frame is then enough to reach OutCar because
    // the sit clip has long finished. An earlier exit has to wait for that clip.
    ASSERT_FALSE(GameControl::driving);
    d.frame();
    ASSERT_EQ(d.phase(), PlayerCarStatus::OutCar);
    double outAt = d.world().time();
    EXPECT_FLOAT_EQ(d.m.anim->getFloat("CarStatus"), 5);
    EXPECT_TRUE(DriveVehical::onVehical);
    // The exit clip lasts 1.5 s: 10 % is 0.15 s, so by 0.3 s the door has been swinging for about
    // half that time.
    d.world().runFor(0.3);
    EXPECT_GT(d.doorYaw(), 1) << "opening from 10 %";
    ASSERT_TRUE(d.runUntil([&] { return !DriveVehical::onVehical; }, 1));
    // 30 % of the exit clip is 0.45 s, and 0.33 is 0.495 s, which leaves room for about three late
    // frames.
    EXPECT_LE(d.m.anim->normalizedTime(), 0.33f) << "from 30 % of the exit clip";
    EXPECT_FALSE(d.carCam->activeSelf());
    EXPECT_FALSE(d.carControls->activeSelf());
    EXPECT_TRUE(d.camAnim->activeSelf());
    EXPECT_TRUE(d.camAnim->getComponent<Animator>()->getBool("CamOut"));
    EXPECT_FALSE(d.camAnim->getComponent<Animator>()->getBool("CamIn"));
    // The walking camera stays off while the animated camera plays its way out; it is expected
    // only once the joystick is back.
    EXPECT_FALSE(d.playerCam->activeSelf());
    EXPECT_FALSE(d.physicsOn());

    ASSERT_TRUE(d.runUntil(PlayerCarStatus::CloseDoor, 2));
    EXPECT_FLOAT_EQ(d.m.anim->getFloat("CarStatus"), 6);
    EXPECT_TRUE(d.m.anim->getBool("DriveCar"));
    ASSERT_TRUE(d.runUntil([&] { return !d.drive->gettingOnCar; }, 2));
    EXPECT_EQ(d.phase(), PlayerCarStatus::Idle);
    EXPECT_FALSE(d.m.anim->getBool("DriveCar"));
    EXPECT_EQ(d.m.player->parent(), nullptr);
    // The handle is tilted by 6° about x and 4° about z, and the character took on that rotation
    // when it got in. Leaving the car has to stand it upright again without turning it.
    Vec3 e = d.m.player->transform().eulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3f);
    EXPECT_NEAR(e.z, 0, 1e-3f);
    EXPECT_NEAR(e.y, yawOf(*d.handle), 0.5f) << "keeps the heading it had at the handle";
    EXPECT_LT(d.doorYaw(), 45);

    // runUntil runs no frame when its condition already holds, so this only guarantees that at
    // least 2.05 s have passed since the exit began, however long the sequence itself took.
    ASSERT_TRUE(d.runUntil([&] { return d.world().time() >= outAt + 2.05; }));
    EXPECT_TRUE(d.physicsOn()) << "two seconds after the exit began";
    ASSERT_TRUE(d.runUntil([&] { return d.joystickShown(); }, 3));
    EXPECT_TRUE(d.playerCam->activeSelf());
    EXPECT_FALSE(d.camAnim->activeSelf());
    EXPECT_TRUE(d.driveBtn->activeSelf()) << "standing in the handle volume again";

    // Walking works again, and leaving the door hides the button.
    ASSERT_TRUE(
        d.walker.walkTo({d.m.player->transform().position().x - 3, 0, d.m.player->transform().position().z}));
    d.world().runFor(0.1);
    EXPECT_FALSE(d.driveBtn->activeSelf());

    // The next press at the door starts a fresh cycle.
    ASSERT_TRUE(d.walkToDoor());
    // The second ride starts from whatever the first one left behind, so a flag, parent or phase
    // that was not put back would keep it from reaching Sit.
    d.control->GetInVehicle();
    ASSERT_TRUE(GameControl::driving);
    EXPECT_TRUE(d.runUntil(PlayerCarStatus::Sit, 10));
}

// A destination ("Stop") takes the car's input away; getting in again gives it back at the handle.
TEST(DriveVehical, ReachingTheHandleGivesTheCarItsControlBack) {
    Drive d(6);
    d.vehicle->setCanControl(false);
    ASSERT_TRUE(d.walkToDoor());
    d.control->GetInVehicle();
    ASSERT_TRUE(d.runUntil([&] { return d.drive->gettingOnCar; }, 0.2));
    d.frame();
    EXPECT_FALSE(d.vehicle->canControl()) << "not before the handle point is reached";
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::OpenDoor, 3));
    EXPECT_TRUE(d.vehicle->canControl());
}

TEST(DriveVehical, WalkingIntoTheHandleVolumeWhileAlreadyDrivingStartsTheSequence) {
    // The flag is class-wide: a scene left while driving leaves it set.
    Drive d(0);
    // Sets the flag directly, without a press, and before the character has touched the volume.
    d.control->Driving(true);
    Vec3 goal = d.handleVolume->transform().position() + Vec3(-0.3f, 0, 0);
    ASSERT_TRUE(d.runUntil(
        [&] {
            Vec3 to = goal - d.m.player->transform().position();
            // Height is dropped so that only the distance along the ground steers. Within 0.1 of
            // the goal the input is zero, which also avoids dividing by a length close to nothing.
            to.y = 0;
            d.walker.walk->setMoveInput(glm::length(to) > 0.1f ? Vec2(to.x, to.z) / glm::length(to)
                                                               : Vec2(0, 0));
            return d.drive->gettingOnCar;
        },
        10));
    // The loop can end with a walking input still set, because the sequence may start before the
    // goal is reached.
    d.walker.walk->setMoveInput({0, 0});
    EXPECT_FALSE(d.driveBtn->activeSelf());
    EXPECT_TRUE(d.runUntil(PlayerCarStatus::OpenDoor, 3));
}

TEST(DriveVehical, SeatedTheButtonFollowsTheCarSpeedAroundTwo) {
    Drive d(0);
    ASSERT_TRUE(d.getSeated());
    // A free body with no gravity keeps its velocity exactly: it stands in for the car's speed.
    auto& probe = d.world().createObject("SpeedProbe");
    // Far from the car and the ground objects, so that no contact changes the probe's velocity.
    probe.transform().setPosition({50, 50, 50});
    probe.addComponent<SphereCollider>();
    auto& body = probe.addComponent<RigidBody>();
    body.setUseGravity(false);
    // The speed is taken from the object the game manager holds as its car, so swapping that
    // reference is enough to control it.
    d.m.gm->Car = probe.ref();
    struct Case {
        float speed;
        bool buttonBefore;
        bool buttonAfter;
        bool logged;
    };
    // Both comparisons are strict: 2.1 hides the button and 1.9 shows it, while exactly 2.0 leaves
    // it as it was. That is why 2.0 appears twice, once with the button off and once with it on.
    for (Case c : {Case{2.1f, true, false, true},
                   {2.0f, false, false, false},
                   {1.9f, false, true, false},
                   {2.0f, true, true, false}}) {
        SCOPED_TRACE(c.speed);
        body.setVelocity({c.speed, 0, 0});
        d.world().runFor(0.05);
        // Set after the new speed has taken hold, since those frames may already have moved the
        // button. The log capture also opens only now, so exactly the two frames below are
        // counted.
        d.driveBtn->setActive(c.buttonBefore);
        LogCapture log;
        d.frame();
        d.frame();
        EXPECT_EQ(d.driveBtn->activeSelf(), c.buttonAfter);
        auto lines = log.texts(LogLevel::Info);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "velocity km hui"), c.logged ? 2 : 0)
            << "one line a frame";
    }
}

TEST(DriveVehical, ClearingTheFlagBeforeTheSitClipHasPlayedDelaysTheExit) {
    Drive d(0);
    ASSERT_TRUE(d.getSeated());
    double satAt = d.world().time();
    d.control->Driving(false);
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::OutCar, 2));
    // The window runs from about one frame early to three frames late around the 1 s clip.
    EXPECT_GE(d.world().time() - satAt, 0.98) << "the sit clip (1 s) played first";
    EXPECT_LE(d.world().time() - satAt, 1.05);
}

TEST(DriveVehical, ADoorLeftPartWayContinuesFromThereInTheNextPhase) {
    // Opening clip of 0.25 s: the door swings at 300°/s for its last 40 %, about 30°.
    ClipLengths clips = kClips;
    // Works on a copy, so kClips keeps its lengths for the other tests.
    clips[1] = 0.25f;
    Drive d(0, clips);
    ASSERT_TRUE(d.walkToDoor());
    d.control->GetInVehicle();
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::inCar, 5));
    float partWay = d.doorYaw();
    // The last 40 % of 0.25 s is 0.1 s, which gives 30° at 300°/s. One frame is worth 5°, so the
    // bounds allow two frames either way.
    EXPECT_GT(partWay, 20);
    EXPECT_LT(partWay, 40);
    // The climb lasts 1.5 s, so this second lies wholly inside it.
    d.world().runFor(1.0);
    EXPECT_FLOAT_EQ(d.doorYaw(), partWay) << "nothing moves the door while climbing in";
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::RollDoor, 2));
    d.world().runFor(0.6);
    float rolling = d.doorYaw();
    EXPECT_LT(rolling, partWay);
    // The bound allows 0.1 s at 250°/s plus 1° of slack, 26° in all: a door left at 30° must still
    // stand above 4°, so one that snapped shut would fail.
    EXPECT_GT(rolling, partWay - 250.0f * 0.1f - 1) << "from where it was, at a bounded rate";
}

TEST(DriveVehical, AHandleVolumeOnSomethingOtherThanACarShowsTheButtonOnly) {
    Drive d(0);
    auto& post = d.world().createObject("Post");
    mission_test::makeVolume(post, "Post", {-8, 0, 0}, "HandleTrigger");
    // Pressed before the walk, so the flag is already set on arrival and only the missing car
    // keeps the sequence from starting.
    d.control->GetInVehicle();
    ASSERT_TRUE(d.walker.walkTo({-8, 0, 0}));
    d.world().runFor(0.5);
    EXPECT_TRUE(d.driveBtn->activeSelf());
    EXPECT_FALSE(d.drive->gettingOnCar);
    EXPECT_TRUE(d.physicsOn());
}

TEST(DriveVehical, OtherTriggerVolumesLeaveTheButtonAlone) {
    Drive d(0);
    auto& zone = d.world().createObject("Zone");
    mission_test::makeVolume(zone, "Zone", {-8, 0, 0}, "Untagged");
    d.control->GetInVehicle();
    ASSERT_TRUE(d.walker.walkTo({-8, 0, 0}));
    // Switched on by hand once inside, so that the exit has a visible button it could wrongly
    // hide.
    d.driveBtn->setActive(true);
    d.world().runFor(0.3);
    EXPECT_TRUE(d.driveBtn->activeSelf());
    ASSERT_TRUE(d.walker.walkTo({-12, 0, 0}));
    d.world().runFor(0.1);
    EXPECT_TRUE(d.driveBtn->activeSelf()) << "only the handle volume hides it on exit";
    EXPECT_FALSE(d.drive->gettingOnCar);
}

TEST(DriveVehical, LeavingTheHandleVolumeDoesNotStopARunningSequence) {
    Drive d(0);
    ASSERT_TRUE(d.walkToDoor());
    d.control->GetInVehicle();
    // From here the clips need 1 + 1.5 + 1 = 3.5 s to reach Sit, within the 5 s allowed below.
    ASSERT_TRUE(d.runUntil(PlayerCarStatus::OpenDoor, 3));
    // Physics is off for the character: its contact ended silently, the sequence carries on.
    EXPECT_TRUE(d.runUntil(PlayerCarStatus::Sit, 5));
}

TEST(DriveVehical, AHandlePointRemovedMidSequenceGivesTheCharacterBackItsBody) {
    Drive d(0);
    ASSERT_TRUE(d.walkToDoor());
    d.control->GetInVehicle();
    ASSERT_TRUE(d.runUntil([&] { return d.drive->gettingOnCar; }, 0.2));
    d.frame();
    ASSERT_EQ(d.m.player->parent(), d.seat);
    // Opened before the handle goes, so the error is caught.
    LogCapture log;
    d.handle->destroy();
    d.frame();
    d.frame();
    EXPECT_FALSE(d.drive->gettingOnCar);
    EXPECT_EQ(d.phase(), PlayerCarStatus::Idle);
    EXPECT_EQ(d.m.player->parent(), nullptr);
    EXPECT_TRUE(d.physicsOn());
    // Exactly one entry is expected although two frames ran, so the sequence must end with its
    // first report. The path Car/Seat/Player shows that the message is written before the
    // character is taken off the seat.
    EXPECT_EQ(log.texts(LogLevel::Error),
              (std::vector<std::string>{"DriveVehical on Car/Seat/Player: the car, its handleTrigger or its "
                                        "sitPoint is gone; sequence abandoned"}));
}

TEST(DriveVehical, WithoutGameControlTheButtonIsReportedOnceAndNothingBreaks) {
    Drive d(0);
    // The fixture's control is a plain pointer into this object and must not be used from here on.
    d.control->sceneObject().destroy();
    d.frame();
    LogCapture log;
    ASSERT_TRUE(d.walkToDoor());
    d.world().runFor(0.5);
    EXPECT_FALSE(d.driveBtn->activeSelf());
    // Half a second inside the volume is about 30 frames, so a report made on each of them would
    // show up here.
    EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
    EXPECT_TRUE(log.contains(LogLevel::Error, "DriveVehical on Player: no GameControl is registered"));
}

TEST(DriveVehical, TheSceneContractNamesWhatTheCharacterLacks) {
    // A bare world is enough because the check is called directly and no frame runs.
    World world;
    auto& o = world.createObject("Player");
    auto& dv = o.addComponent<DriveVehical>();
    ContractCheck c;
    dv.checkContract(c);
    // The lists are compared whole, so the order of the messages counts as well as their text.
    EXPECT_EQ(c.errors(), (std::vector<std::string>{"the character has no RigidBody",
                                                    "the character has no CapsuleCollider",
                                                    "the character has no Animator"}));
    o.addComponent<RigidBody>();
    o.addComponent<CapsuleCollider>();
    o.addComponent<Animator>().setController(
        mission_test::controllerWith({{"CarStatus", AnimatorParameterType::Float}}));
    // A new collector keeps the three earlier errors out of this list. CarStatus is present on the
    // animator and so must not be named.
    ContractCheck c2;
    dv.checkContract(c2);
    EXPECT_EQ(c2.errors(),
              (std::vector<std::string>{"the character's animator has no state \"Drive Car\"",
                                        "the character's animator has no parameter \"DriveCar\""}));
}

}  // namespace
}  // namespace vehicles_test
