#include <gtest/gtest.h>

#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct Car : ::testing::Test {
    World world;
    SceneObject* car = nullptr;
    VehicleController* vehicle = nullptr;
    Car() {
        world.createObject("Ground").addComponent<GroundPlane>();
        car = &world.createObject("Car");
        car->transform().setPosition({0, 1.2f, 0});
        car->addComponent<BoxCollider>().setSize({1.8f, 1.0f, 4.0f});
        car->addComponent<RigidBody>().setMass(1000);
        vehicle = &car->addComponent<VehicleController>();
        world.runFor(1.5);  // settle on the suspension
    }
};
}  // namespace

TEST_F(Car, ThrottleDrivesItForwardAboveTwoUnitsPerSecond) {
    EXPECT_EQ(vehicle->wheelsOnGround(), 4);
    EXPECT_LT(vehicle->speed(), 0.1f);
    vehicle->setInput(1, 0);
    world.runFor(3.0);
    EXPECT_GT(vehicle->speed(), 2.0f);
    EXPECT_GT(car->transform().position().z, 2.0f) << "forward is +z";
    EXPECT_NEAR(car->transform().position().x, 0.0f, 0.1f);
}

TEST_F(Car, WithTheControlFlagClearItTakesNoInputAndStaysStill) {
    vehicle->setCanControl(false);
    vehicle->setInput(1, 1);
    world.runFor(3.0);
    EXPECT_LT(vehicle->speed(), 0.05f);
    EXPECT_NEAR(car->transform().position().z, 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(vehicle->appliedBrake(), 1.0f);
}

TEST_F(Car, WheelRaysIgnoreTriggerVolumes) {
    // A trigger slab under the car, above the ground: the wheels still stand on the ground.
    auto& zone = world.createObject("Zone");
    zone.transform().setPosition({0, 0.3f, 0});
    auto& box = zone.addComponent<BoxCollider>();
    box.setSize({10, 0.2f, 10});
    box.setTrigger(true);
    float y = car->transform().position().y;
    world.runFor(1.0);
    EXPECT_NEAR(car->transform().position().y, y, 0.02f);
}

TEST_F(Car, SteeringRightTurnsRight) {
    vehicle->setInput(1, 1);
    world.runFor(2.0);
    EXPECT_GT(car->transform().position().x, 0.3f);
}

TEST(CarCamera, FollowsItsCarUntilSetToNone) {
    World world;
    auto& car = world.createObject("Car");
    auto& v = car.addComponent<VehicleController>();
    auto& camObj = world.createObject("CarCam");
    auto& cam = camObj.addComponent<CarCamera>();
    cam.setCar(&v);
    world.runFor(2.0);
    EXPECT_NEAR(glm::distance(camObj.transform().position(), Vec3(0, 2.5f, -6)), 0.0f, 0.05f);
    EXPECT_GT(camObj.transform().forward().z, 0.8f) << "looks at the car";
    cam.setCar(nullptr);
    car.transform().setPosition({20, 0, 0});
    world.runFor(1.0);
    EXPECT_NEAR(camObj.transform().position().x, 0.0f, 1e-4f);
    EXPECT_EQ(cam.car(), nullptr);
}

// A car whose origin is beside its driver's door is followed at its body's middle (`target`, in
// the car's space), behind it the way it faces: turned east, the camera sits west of the body.
TEST(CarCamera, FollowsTheTargetPointInTheCarsSpace) {
    World world;
    auto& car = world.createObject("Car");
    car.transform().setPosition({10, 1, 0});
    car.transform().setRotation(quatFromEuler({0, 90, 0}));
    auto& v = car.addComponent<VehicleController>();
    auto& camObj = world.createObject("CarCam");
    auto& cam = camObj.addComponent<CarCamera>();
    cam.setTarget({1.5f, 0, -0.5f});
    cam.setCar(&v);
    world.runFor(2.0);
    Vec3 body = car.transform().transformPoint({1.5f, 0, -0.5f});  // (9.5, 1, -1.5)
    EXPECT_NEAR(glm::distance(camObj.transform().position(), body + Vec3(-6, 2.5f, 0)), 0.0f, 0.05f);
    Vec3 toBody = glm::normalize(body + Vec3(0, 1, 0) - camObj.transform().position());
    EXPECT_GT(glm::dot(camObj.transform().forward(), toBody), 0.999f) << "looks at the body, not the origin";
}

// A car whose origin is beside its driver's door: the body sits to the right of the origin and
// balances at its own middle, so it stands level, drives straight and can be placed by its origin.
TEST(OffsetCar, BalancesAtItsCentreOfMassAndKeepsItsOriginBesideTheBody) {
    World world;
    world.createObject("Ground").addComponent<GroundPlane>();
    auto& car = world.createObject("Car");
    car.transform().setPosition({0, 1.2f, 0});
    auto& box = car.addComponent<BoxCollider>();
    box.setSize({2, 1, 4});
    box.setCenter({1.5f, 0, -0.5f});
    auto& rb = car.addComponent<RigidBody>();
    rb.setMass(1000);
    rb.setCenterOfMass({1.5f, 0, -0.5f});
    auto& v = car.addComponent<VehicleController>();
    world.runFor(1.5);
    EXPECT_EQ(v.wheelsOnGround(), 4);
    EXPECT_GT(car.transform().up().y, 0.99f) << "level on its wheels";
    EXPECT_NEAR(car.transform().position().x, 0.0f, 0.02f) << "the origin stays beside the body";

    v.setInput(1, 0);
    world.runFor(3.0);
    EXPECT_GT(car.transform().position().z, 2.0f);
    EXPECT_NEAR(car.transform().position().x, 0.0f, 0.15f);
    EXPECT_GT(car.transform().up().y, 0.99f);

    // Placed by its origin, as a level places it: the body follows with its offset.
    v.setInput(0, 0, 1);
    world.runFor(2.0);
    car.transform().setPosition({10, 1.2f, 10});
    car.transform().setRotation(Quat(1, 0, 0, 0));
    world.runFor(1.0);
    EXPECT_NEAR(car.transform().position().x, 10.0f, 0.05f);
    EXPECT_NEAR(car.transform().position().z, 10.0f, 0.05f);
    EXPECT_LT(rb.velocity().y, 0.05f);
    auto hits = world.module<PhysicsWorld>().overlapBox({11.5f, 0.8f, 9.5f}, {0.2f, 0.2f, 0.2f});
    EXPECT_EQ(hits, std::vector<Collider*>{&box}) << "the box sits at origin + its centre";
}

TEST(ParkedCar, ItsWheelsStandOnWhateverComesGoesOrMovesUnderThem) {
    // A parked car answers its wheel rays again from the last hit while nothing under it changes:
    // each change below must reach the wheels.
    struct Case {
        const char* what;
        bool slab;  // parks on a 0.3 high slab over the ground
        void (*change)(World&, SceneObject* slab);
        float rise;  // how far the car ends above where it was parked
    };
    auto addBox = [](World& w, const char* name) -> SceneObject& {
        auto& o = w.createObject(name);
        o.transform().setPosition({0, 0.15f, 0});
        o.addComponent<BoxCollider>().setSize({6, 0.3f, 8});
        return o;
    };
    static auto add = addBox;
    std::vector<Case> cases = {
        {"a slab is put under it", false, [](World& w, SceneObject*) { add(w, "New"); }, 0.3f},
        {"its slab is lowered", true,
         [](World&, SceneObject* s) {
             s->transform().setPosition({0, 0.05f, 0});
         },
         -0.1f},
        {"its slab goes away", true, [](World&, SceneObject* s) { s->setActive(false); }, -0.3f},
        {"a kinematic body comes under it", false,
         [](World& w, SceneObject*) {
             auto& b = add(w, "Lift");
             b.addComponent<RigidBody>().setKinematic(true);
         },
         0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        world.createObject("Ground").addComponent<GroundPlane>();
        SceneObject* slab = c.slab ? &addBox(world, "Slab") : nullptr;
        auto& car = world.createObject("Car");
        car.transform().setPosition({0, 1.5f, 0});
        car.addComponent<BoxCollider>().setSize({1.8f, 1.0f, 4.0f});
        car.addComponent<RigidBody>().setMass(1000);
        auto& vehicle = car.addComponent<VehicleController>();
        vehicle.setCanControl(false);
        world.runFor(2.0);
        float parked = car.transform().position().y;
        world.runFor(1.0);
        ASSERT_NEAR(car.transform().position().y, parked, 0.005f) << "parked";
        c.change(world, slab);
        world.runFor(2.0);
        EXPECT_NEAR(car.transform().position().y - parked, c.rise, 0.03f);
        EXPECT_EQ(vehicle.wheelsOnGround(), 4);
    }
}
