// The car driven into the ends of the drives and the water, and the lunch check on the way home.
#include <gtest/gtest.h>

#include <functional>

#include "MissionFixture.h"
#include "TriggerBodies.h"
#include "mission/CarConditioner.h"
#include "mission/SmallTriggers.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/Vehicle.h"

using namespace mission_test;

namespace {

// The fixture's car made drivable: a body on the ground, its controller and CarConditioner.
struct Drive {
    Mission m;
    VehicleController* vehicle = nullptr;
    CarCamera* cam = nullptr;
    EnterClock* clock = nullptr;

    // The controller goes on before CarConditioner, which needs one on its own object, as the last
    // test shows. The camera is tied to the vehicle and handed to the mission controller as
    // CarCam, so a test can see whether a destination releases it.
    explicit Drive(int level) : m(level) {
        m.world.createObject("Ground").addComponent<GroundPlane>();
        m.car->addComponent<BoxCollider>().setSize({1.8f, 1.0f, 4.0f});
        m.car->addComponent<RigidBody>().setMass(1000);
        vehicle = &m.car->addComponent<VehicleController>();
        m.car->addComponent<CarConditioner>();
        clock = &m.car->addComponent<EnterClock>();
        auto& camObj = m.world.createObject("CarCam");
        cam = &camObj.addComponent<CarCamera>();
        cam->setCar(vehicle);
        m.gm->CarCam = camObj.ref();
    }
    // The position is set after begin(), which may have moved the car, and the journal is emptied
    // last so that start-up entries never count as a reaction to a volume.
    void start() {
        m.begin();
        m.car->transform().setPositionAndRotation({0, 1.2f, 0}, Quat(1, 0, 0, 0));  // some levels place it
        m.world.runFor(1.5);  // settle on the suspension
        m.journal.clear();
    }
    // Full throttle until `until` holds or `seconds` pass.
    bool driveUntil(const std::function<bool()>& until, double seconds = 8) {
        vehicle->setInput(1, 0);
        // The limit counts unscaled time, so it still runs out if the game sets its time scale to
        // 0.
        double end = m.world.unscaledTime() + seconds;
        while (!until() && m.world.unscaledTime() < end) m.world.frame(1.0f / 60);
        // Both outcomes end with the throttle at zero. The condition is asked once more for the
        // result, so it must bear being evaluated repeatedly.
        vehicle->setInput(0, 0, 1);
        return until();
    }
};

// The volume is 1 deep around z = 6, so the 4-long car starting at the origin touches it with its
// nose when its centre is near z = 3.5.
SceneObject& volumeAhead(Mission& m, const char* name, SceneObject* parent = nullptr) {
    SceneObject& o = parent ? parent->addChild(name) : m.world.createObject(name);
    makeVolume(o, name, {0, 0, 6}, "Untagged", {6, 3, 1});
    return o;
}

}  // namespace

// Every row drives into one volume in a fresh mission. The same name can act differently by level:
// "Stop" hides 6/4 in level 6 and 7/3 in level 7, but neither in level 3. "Lake" is the
// counter-example: the car enters and keeps its control.
TEST(CarDestinations, EachEndOfADrive) {
    struct Row {
        const char* volume;
        int level;
        int cutscene;        // -1: none
        const char* hidden;  // a level-content child hidden, as "level/child"; null: none
        // Covers two results that go together: the car loses control and the volume switches
        // itself off.
        bool stops;
    };
    const Row rows[] = {
        {"Park", 9, int(Cutscene::ParkEnter), nullptr, true},
        {"ParkHome", 10, int(Cutscene::Kids_Return), nullptr, true},
        {"Stop", 6, -1, "6/4", true},
        {"Stop", 7, -1, "7/3", true},
        {"Stop", 3, -1, nullptr, true},
        {"Lake", 9, -1, nullptr, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.volume) + " in level " + std::to_string(r.level));
        Drive d(r.level);
        SceneObject& v = volumeAhead(d.m, r.volume);
        d.start();
        // Until the volume reacts, or the car is through it.
        d.driveUntil([&] { return !v.activeSelf() || !d.clock->enters.empty(); });
        d.m.world.runFrames(2);
        EXPECT_LT(d.m.car->transform().position().z, 6.0f) << "it stops at the volume";
        EXPECT_EQ(d.vehicle->canControl(), !r.stops);
        EXPECT_EQ(v.activeSelf(), !r.stops) << "the destination hides itself";
        std::vector<std::string> cut;
        for (auto& j : d.m.journal) cut.push_back(j.substr(0, j.find(" |")));
        EXPECT_EQ(cut, r.cutscene < 0
                           ? std::vector<std::string>{}
                           : std::vector<std::string>{"cutscene cut" + std::to_string(r.cutscene)});
        // All four markers are checked in each row, so hiding the wrong child fails too: for
        // "Stop" in level 6, only 6/4 may be off.
        for (const char* marker : {"6/4", "7/3", "6/3", "7/4"}) {
            bool hide = r.hidden && std::string(r.hidden) == marker;
            EXPECT_EQ(d.m.levels->find(marker)->activeSelf(), !hide) << marker;
        }
        EXPECT_EQ(d.cam->car(), d.vehicle) << "only the water releases the camera";
        EXPECT_FALSE(d.m.fail->activeSelf());
    }
}

TEST(CarDestinations, TheWaterReleasesTheCameraAndFailsOnceHoweverOftenItIsHit) {
    Drive d(9);
    SceneObject& water = volumeAhead(d.m, "waterPlane");
    auto& box = *water.getComponent<BoxCollider>();
    SceneObject& park = d.m.world.createObject("Park");
    makeVolume(park, "Park", {0, 0, 9}, "Untagged", {6, 3, 1});
    park.setActive(false);
    d.start();
    ASSERT_TRUE(d.driveUntil([&] { return !d.clock->enters.empty(); }));
    double first = d.clock->enters[0].second;
    d.m.world.frame(1.0f / 60);
    EXPECT_EQ(d.cam->car(), nullptr) << "at once";
    EXPECT_TRUE(d.vehicle->canControl());
    // More splashes within the three seconds: the water switched off and on around the car.
    for (int i = 0; i < 2; ++i) {
        // Each pass removes the box for one frame and restores it for the next, so the car, still
        // inside, enters anew. The two passes add entries about 0.55 and 1.08 seconds after the
        // first.
        d.m.world.runFor(0.5);
        box.setEnabled(false);
        d.m.world.frame(1.0f / 60);
        box.setEnabled(true);
        d.m.world.frame(1.0f / 60);
    }
    ASSERT_EQ(d.clock->enters.size(), 3u);

    // Timed from the first splash: no failure at 2.95 seconds, failure by 3.05. A delay restarted
    // by the last splash would end only near 4.08.
    d.m.world.runFor(first + 2.95 - d.m.world.time());
    EXPECT_FALSE(d.m.fail->activeSelf());
    d.m.world.runFor(0.1);
    EXPECT_TRUE(d.m.fail->activeSelf());
    EXPECT_EQ(d.m.ads->interstitialRequests, 1);
    EXPECT_EQ(d.m.car->getComponent<CarConditioner>(), nullptr) << "it destroys itself";

    // Hiding the panel makes a second failure visible, and three more seconds reach well past
    // 4.08, when a delay of the last splash's own would have ended.
    d.m.fail->setActive(false);
    d.m.world.setTimeScale(1);
    d.m.world.runFor(3);
    EXPECT_FALSE(d.m.fail->activeSelf()) << "the later splashes do not fail again";
    EXPECT_EQ(d.m.ads->interstitialRequests, 1);

    // Nothing reports destinations any more.
    park.setActive(true);
    // The car drives on until it enters a fourth time. With CarConditioner gone, Park stays active
    // and no cutscene is requested.
    ASSERT_TRUE(d.driveUntil([&] { return d.clock->enters.size() > 3; }));
    d.m.world.runFrames(2);
    EXPECT_TRUE(park.activeSelf());
    EXPECT_TRUE(d.m.journal.empty());
}

TEST(LunchCheck, OnlyTheCarSetsUpLunchOnce) {
    Drive d(6);
    SceneObject& L = *d.m.levels->child(6);
    SceneObject& check = volumeAhead(d.m, "Check", L.child(3));  // on the way back, under L/3
    check.addComponent<Check>();
    // The Ref turns empty once the object is destroyed, which is how the test notices that the
    // check is gone; the plain reference must not be used after that.
    Ref<SceneObject> checkRef = check.ref();
    L.find("2/2")->setActive(false);
    d.start();
    d.m.box->setActive(false);
    std::string text = d.m.brief->text;

    // Another body passing through changes nothing.
    auto& van = d.m.world.createObject("Van");
    van.addComponent<BoxCollider>().setSize({2, 2, 2});
    van.addComponent<RigidBody>().setKinematic(true);
    // Proves that the van really entered, without which the unchanged state would say nothing. At
    // x = 2.5 it covers 1.5 to 3.5, overlapping the volume, which ends at 3, but clear of the
    // car's side at 0.9.
    auto& vanClock = van.addComponent<EnterClock>();
    for (float z = 4; z < 9; z += 0.05f) {  // through the volume, beside the car
        van.transform().setPosition({2.5f, 1, z});
        d.m.world.frame(1.0f / 60);
    }
    ASSERT_EQ(vanClock.enters.size(), 1u) << "the van went through the volume";
    van.destroy();
    d.m.world.frame(1.0f / 60);
    ASSERT_TRUE(checkRef);
    EXPECT_TRUE(L.child(3)->activeSelf());
    EXPECT_FALSE(L.find("2/2")->activeSelf());
    EXPECT_EQ(d.m.brief->text, text);

    ASSERT_TRUE(d.driveUntil([&] { return !checkRef; }));
    EXPECT_FALSE(L.child(3)->activeSelf());
    EXPECT_TRUE(L.find("2/2")->activeSelf());
    EXPECT_EQ(d.m.brief->text, "Now get back to your kids and enjoy Lunch with them.");
    EXPECT_FALSE(d.m.box->activeSelf()) << "the text box is not switched on";
}

// GoodCar has both components and must pass. "Car" is also part of its name, so the last check is
// the one that ties the single error to the other object.
TEST(CarDestinations, ACarWithoutItsControllerIsReportedWhenTheSceneLoads) {
    Json scene = {{"objects",
                   {{{"name", "Car"}, {"components", {{{"type", "CarConditioner"}}}}},
                    {{"name", "GoodCar"},
                     {"components", {{{"type", "VehicleController"}}, {{"type", "CarConditioner"}}}}}}}};
    AssetDB assets;
    auto r = parseSceneJson(scene, "GamePlay.json", assets);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("Car"), std::string::npos);
    EXPECT_NE(r.errors[0].find("its object has no VehicleController"), std::string::npos);
    EXPECT_EQ(r.errors[0].find("GoodCar"), std::string::npos);
}
