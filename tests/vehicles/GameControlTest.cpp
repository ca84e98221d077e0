/*
 * Pins down the switch between driving and walking: the class-wide driving flag, the lockout timer
 * that a switch starts, the marker system's camera and reference object, and the level objects
 * shown on getting in. Most tests build a Drive for one level, call GetInVehicle or GetOutVehicle
 * and run the world's clock between calls. The flag is static and outlives a scene, so the tests
 * that build a bare World reset the class state themselves. Logs are captured only after the
 * setup, which keeps setup output out of the comparisons.
 */
#include <gtest/gtest.h>

#include "DriveFixture.h"
#include "platform/Log.h"

namespace vehicles_test {
namespace {

// The switch's own lines (the mission fixture's ads facade writes others).
std::vector<std::string> switchLines(const LogCapture& log) {
    std::vector<std::string> out;
    // Whole texts are matched and their order is kept, so a test can compare the full sequence of
    // switches; an empty result means none was logged.
    for (const std::string& t : log.texts(LogLevel::Info))
        if (t == "Driving" || t == "Not Driving") out.push_back(t);
    return out;
}

TEST(GameControl, EachSwitchLocksBothOperationsOutForThreeSeconds) {
    Drive d(8);
    LogCapture log;
    EXPECT_EQ(GameControl::manager.get(), d.control);
    d.control->GetInVehicle();
    EXPECT_TRUE(GameControl::driving);
    EXPECT_FLOAT_EQ(d.control->drivingTimer, 3);
    d.world().runFor(1.0);
    d.control->GetInVehicle();
    EXPECT_NEAR(d.control->drivingTimer, 2, 0.02f) << "a refused call does not restart the lockout";
    // 2.9 seconds have now passed since getting in, so about 0.1 is left and getting out is
    // refused. The next 0.2 overshoots the end, which is why the timer is then compared with
    // exactly 0.
    d.world().runFor(1.9);
    d.control->GetOutVehicle();
    EXPECT_TRUE(GameControl::driving) << "still locked out";
    d.world().runFor(0.2);
    EXPECT_EQ(d.control->drivingTimer, 0.0f) << "exactly 0, never below";
    d.control->GetOutVehicle();
    EXPECT_FALSE(GameControl::driving);
    EXPECT_FLOAT_EQ(d.control->drivingTimer, 3);
    EXPECT_EQ(switchLines(log), (std::vector<std::string>{"Driving", "Not Driving"}));
}

TEST(GameControl, SwitchingTheWrongWayDoesNothingAndStartsNoLockout) {
    Drive d(8);
    LogCapture log;
    d.control->GetOutVehicle();
    EXPECT_FALSE(GameControl::driving);
    EXPECT_EQ(d.control->drivingTimer, 0.0f);
    // Setting the flag directly leaves the timer at 0, so the refusal of GetInVehicle below can
    // only come from the flag and not from a lockout.
    d.control->Driving(true);
    EXPECT_TRUE(GameControl::driving);
    EXPECT_EQ(d.control->drivingTimer, 0.0f) << "Driving sets the flag only";
    EXPECT_FALSE(d.hns->viewCamera) << "and retargets nothing";
    EXPECT_FALSE(d.hns->referenceObject);
    d.control->GetInVehicle();
    EXPECT_EQ(d.control->drivingTimer, 0.0f) << "already driving";
    EXPECT_TRUE(switchLines(log).empty());
    d.control->Driving(false);
    EXPECT_FALSE(GameControl::driving);
}

TEST(GameControl, SwitchingRetargetsTheMarkersToTheCarAndBackToThePlayer) {
    Drive d(8);
    d.control->GetInVehicle();
    EXPECT_EQ(d.hns->viewCamera.get(), d.carCam);
    EXPECT_EQ(d.hns->referenceObject.get(), &d.car);
    // Outlasts the 3 second lockout; a shorter wait would have getting out refused and the markers
    // still on the car.
    d.world().runFor(3.1);
    d.control->GetOutVehicle();
    EXPECT_EQ(d.hns->viewCamera.get(), d.playerCam);
    EXPECT_EQ(d.hns->referenceObject.get(), d.m.player);
}

TEST(GameControl, TheLockoutCountsScaledTime) {
    Drive d(8);
    d.control->GetInVehicle();
    d.world().runFor(1.0);
    float left = d.control->drivingTimer;
    d.world().setTimeScale(0);
    d.world().runFor(5.0);
    EXPECT_EQ(d.control->drivingTimer, left) << "paused";
    // 5 seconds at a scale of 0.001 take only 0.005 off the timer. About 1.995 is then left, which
    // the last 2.1 seconds at normal speed use up.
    d.world().setTimeScale(0.001f);
    d.world().runFor(5.0);
    EXPECT_NEAR(d.control->drivingTimer, left - 0.005f, 1e-4f);
    d.world().setTimeScale(1);
    d.world().runFor(2.1);
    EXPECT_EQ(d.control->drivingTimer, 0.0f);
}

// A drive button bound to both operations, in that order, in a scene file: one switch per press.
TEST(GameControl, AButtonBoundToBothSwitchesOncePerPressAndTheFlagOutlivesTheScene) {
    World world;
    // Clears a flag left over from an earlier test, which would make the first press get out
    // instead of in.
    GameControl::resetClassState();
    world.assets().addScene("S", R"({"objects": [
        {"name": "Control", "components": [{"type": "GameControl", "fields": {"getInVehicle": "DriveBtn"}}]},
        {"name": "DriveBtn", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Control", "type": "GameControl", "op": "GetInVehicle"},
            {"target": "Control", "type": "GameControl", "op": "GetOutVehicle"}
        ]}}]}
    ]})");
    world.assets().addScene("Other", R"({"objects": []})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    world.frame(1.0f / 60);
    Button* button = world.find("DriveBtn")->getComponent<Button>();
    ASSERT_NE(GameControl::manager.get(), nullptr);
    LogCapture log;
    struct Press {
        double after;  // seconds since the previous press
        bool driving;
    };
    // The presses fall at 0, 1.0, 3.1, 4.1 and 6.2 seconds. At 0 getting in succeeds and its new
    // lockout refuses the getting out bound to the same click. At 3.1 getting in is refused
    // because the flag is already set, so getting out runs. The presses at 1.0 and 4.1 fall inside
    // a lockout and change nothing.
    for (Press p : {Press{0, true}, {1.0, true}, {2.1, false}, {1.0, false}, {2.1, true}}) {
        world.runFor(p.after);
        button->click();
        EXPECT_EQ(GameControl::driving, p.driving) << "press after " << p.after;
    }
    EXPECT_EQ(switchLines(log), (std::vector<std::string>{"Driving", "Not Driving", "Driving"}));
    // This scene has no GameManager, so getting in reports that, yet the flag and the log lines
    // above show the switch still completes.
    EXPECT_TRUE(log.contains(LogLevel::Error, "GameControl: GetInVehicle: no GameManager is registered"));
    ASSERT_TRUE(world.loadSceneNow("Other"));
    world.frame(1.0f / 60);
    EXPECT_FALSE(GameControl::manager) << "the registered instance belongs to its scene";
    EXPECT_TRUE(GameControl::driving) << "the flag is class-wide";
    GameControl::resetClassState();
}

// Drive markers switched by getting in, by level: (path, active before, active after).
TEST(GameControl, GettingInShowsTheLevelsDriveMarkers) {
    struct Marker {
        const char* path;
        bool before;
        bool after;
    };
    struct Case {
        int level;
        std::vector<Marker> markers;
        bool missionBoxAfter;
    };
    const std::vector<Case> cases = {
        {6, {{"4", false, true}}, true},
        {7, {{"3", false, true}}, true},
        {9, {{"2", false, true}, {"1", true, false}}, true},
        {10, {{"2/0", true, false}, {"3", false, true}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Drive d(c.level);
        // Forces the starting state, so a marker cannot pass just because the level already had it
        // in the expected state.
        for (const Marker& mk : c.markers) d.m.L(mk.path)->setActive(mk.before);
        ASSERT_TRUE(d.m.box->activeSelf());
        LogCapture log;
        d.control->GetInVehicle();
        for (const Marker& mk : c.markers) EXPECT_EQ(d.m.L(mk.path)->activeSelf(), mk.after) << mk.path;
        EXPECT_EQ(d.m.box->activeSelf(), c.missionBoxAfter);
        EXPECT_TRUE(log.texts(LogLevel::Error).empty());
    }
}

// Every other level: nothing in the level content changes.
TEST(GameControl, GettingInElsewhereOnlyRetargets) {
    for (int level : {0, 5, 8, 14}) {
        SCOPED_TRACE(level);
        Drive d(level);
        std::vector<bool> before;
        // Records the active flag of every object under the levels root, depth first, then the
        // mission box. Comparing two such lists catches a change in any level, not just the
        // current one.
        auto snapshot = [&] {
            std::vector<bool> s;
            // A std::function because the lambda calls itself by name, which a plain auto lambda
            // cannot do.
            std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
                s.push_back(o.activeSelf());
                for (auto& ch : o.children()) walk(*ch);
            };
            walk(*d.m.levels);
            s.push_back(d.m.box->activeSelf());
            return s;
        };
        before = snapshot();
        d.control->GetInVehicle();
        EXPECT_EQ(snapshot(), before);
        // Proves the switch took place; a refused call would leave the snapshot unchanged too.
        EXPECT_EQ(d.hns->referenceObject.get(), &d.car);
    }
}

TEST(GameControl, GettingInAgainInTheSameLevelShowsTheDriveMarkerAgain) {
    Drive d(6);
    d.control->GetInVehicle();
    ASSERT_TRUE(d.m.L("4")->activeSelf());
    d.m.L("4")->setActive(false);  // the "Stop" volume at the supermarket switches it off
    d.world().runFor(3.1);
    d.control->GetOutVehicle();
    // Each of the two switches starts its own lockout, so a second wait is needed before getting
    // in again.
    d.world().runFor(3.1);
    d.control->GetInVehicle();
    EXPECT_TRUE(d.m.L("4")->activeSelf());
}

TEST(GameControl, AMissingMarkerSystemOrControllerIsReportedAndTheSwitchStillHappens) {
    {
        Drive d(9);
        d.m.gm->hns.reset();
        LogCapture log;
        d.control->GetInVehicle();
        EXPECT_TRUE(GameControl::driving);
        EXPECT_FLOAT_EQ(d.control->drivingTimer, 3);
        EXPECT_TRUE(d.m.L("2")->activeSelf()) << "the drive markers still show";
        // The whole list is compared, so the missing marker system must be reported once and
        // nothing else may fail.
        EXPECT_EQ(log.texts(LogLevel::Error),
                  (std::vector<std::string>{
                      "GameManager: CarHnsSystem: hns (the navigation marker system) is not set"}));
    }
    {
        Drive d(9);
        // Removed from the highest index down, so taking one away cannot shift the index of the
        // next.
        d.m.levels->child(9)->child(4)->destroy();
        d.m.levels->child(9)->child(3)->destroy();
        d.m.levels->child(9)->child(2)->destroy();
        d.frame();
        LogCapture log;
        d.control->GetInVehicle();
        EXPECT_TRUE(log.contains(LogLevel::Error, "GameManager: level 9 has no child 2"))
            << "a broken level content is named";
    }
}

TEST(GameControl, TheSceneContractNeedsTheDriveButton) {
    World world;
    auto& gc = world.createObject("Control").addComponent<GameControl>();
    ContractCheck c;
    gc.checkContract(c);
    // The button field is the one thing left unset here, and it must be the only error reported.
    EXPECT_EQ(c.errors(), (std::vector<std::string>{"getInVehicle is not set"}));
    GameControl::resetClassState();
}

}  // namespace
}  // namespace vehicles_test
