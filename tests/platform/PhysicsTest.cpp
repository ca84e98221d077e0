/*
 * Drives the physics module through small scenes and checks trigger reports, contact state, box
 * and ray queries, falling bodies and the clamping of bad sizes. Most tests place objects, run one
 * fixed tick, then compare the recorded report lines with an exact list, so both the content and
 * the order of reports are pinned down. Changes made between ticks show up in the reports of the
 * next tick. The table tests build a new world for each case, so no contact carries over from one
 * case to the next.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/World.h"

using namespace engine;
using Lines = std::vector<std::string>;

namespace {

// Writes every trigger report it receives as "Receiver.kind(Other)".
class TriggerLog : public Component {
public:
    // Shared by all receivers, so one list holds the reports of every object in the order they
    // were sent. While it is null, reports are not recorded.
    static inline Lines* lines = nullptr;
    // Runs after the line is recorded, so a handler that destroys or edits something still leaves
    // its own report in the list.
    std::function<void(const char*, Collider&)> onReport;
    void note(const char* kind, Collider& other) {
        if (lines) lines->push_back(name() + "." + kind + "(" + other.name() + ")");
        if (onReport) onReport(kind, other);
    }
    void onTriggerEnter(Collider& o) override { note("enter", o); }
    void onTriggerStay(Collider& o) override { note("stay", o); }
    void onTriggerExit(Collider& o) override { note("exit", o); }
};

// The list is destroyed before the world, because members go in reverse order. The destructor body
// therefore clears the shared pointer first, so that a report sent while the world is torn down
// cannot write to a dead list.
struct PhysicsFixture : ::testing::Test {
    World world;
    Lines lines;
    PhysicsFixture() { TriggerLog::lines = &lines; }
    ~PhysicsFixture() override { TriggerLog::lines = nullptr; }

    PhysicsWorld& physics() { return world.module<PhysicsWorld>(); }
    // Makes a trigger box without a body, which counts as static. The size is the full edge
    // length, so the default covers -1 to 1 around the position on each axis.
    SceneObject& volume(const std::string& name, Vec3 at, Vec3 size = {2, 2, 2}) {
        auto& o = world.createObject(name);
        o.transform().setPosition(at);
        auto& b = o.addComponent<BoxCollider>();
        b.setSize(size);
        b.setTrigger(true);
        o.addComponent<TriggerLog>();
        return o;
    }
    // A kinematic body with a sphere, moved by the test.
    SceneObject& mover(const std::string& name, Vec3 at, float radius = 0.5f) {
        // The sphere is not a trigger; the body is what lets it form reporting pairs with the
        // static volumes.
        auto& o = world.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<SphereCollider>().setRadius(radius);
        o.addComponent<RigidBody>().setKinematic(true);
        o.addComponent<TriggerLog>();
        return o;
    }
    // One frame of exactly one fixed tick.
    void tick() { world.frame(0.02f); }
    Lines take() {
        // A moved-from vector has no promised content, so it is cleared explicitly. Each call thus
        // returns only the reports since the previous one.
        Lines out = std::move(lines);
        lines.clear();
        return out;
    }
};

}  // namespace

TEST_F(PhysicsFixture, ScriptedWalkThroughAVolumeReportsEnterStaysAndExitToBothSides) {
    volume("Zone", {0, 0, 0});
    auto& m = mover("Walker", {-3.2f, 0, 0});
    tick();
    EXPECT_TRUE(take().empty()) << "after one step, no contact";
    // Walk along x in steps of 0.5 until well past the volume.
    std::vector<Lines> perTick;
    // Entry i holds the reports after i + 1 steps: i = 2 puts the sphere at -1.7, still apart, i =
    // 3 at -1.2 and i = 8 at 1.3.
    for (int i = 0; i < 12; ++i) {
        m.transform().setPosition({-3.2f + 0.5f * float(i + 1), 0, 0});
        tick();
        perTick.push_back(take());
    }
    // The sphere (r 0.5) overlaps the box (|x| < 1) while |x| < 1.5: x = -1.2 first, 1.3 last.
    EXPECT_EQ(perTick[3], (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)"}));
    for (int i = 4; i <= 8; ++i)
        EXPECT_EQ(perTick[size_t(i)], (Lines{"Zone.stay(Walker)", "Walker.stay(Zone)"})) << i;
    EXPECT_EQ(perTick[9], (Lines{"Zone.exit(Walker)", "Walker.exit(Zone)"}));  // x = 1.8
    for (int i : {0, 1, 2, 10, 11}) EXPECT_TRUE(perTick[size_t(i)].empty()) << i;
}

// Taking a side out of physics drops the pair without an exit, so a receiver cannot count on every
// enter being matched by one. Coming back while overlapping counts as a new contact, not as a
// stay.
TEST_F(PhysicsFixture, DisablingEndsTheContactSilentlyAndReEnablingEntersAgain) {
    auto& zone = volume("Zone", {0, 0, 0});
    auto& m = mover("Walker", {0, 0, 0});
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)"}));

    zone.getComponent<BoxCollider>()->setEnabled(false);
    tick();
    // A second tick shows that the exit is not merely late.
    tick();
    EXPECT_TRUE(take().empty()) << "no exit for a disabled collider";
    zone.getComponent<BoxCollider>()->setEnabled(true);
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)"}));

    m.setActive(false);
    tick();
    EXPECT_TRUE(take().empty()) << "no exit for a deactivated object";
    m.setActive(true);
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)"}));
}

TEST_F(PhysicsFixture, AContactStandsOnlyWhileNeitherSideMovedOrChanged) {
    // Standing still, the same answer every tick; every way a side can change is tested afresh.
    auto& zone = volume("Zone", {0, 0, 0});
    auto& walker = mover("Walker", {0.8f, 0, 0});
    auto* box = zone.getComponent<BoxCollider>();
    tick();
    tick();
    // Taken once for both ticks, so the list holds the enters of the first and the stays of the
    // second. At x = 0.8 the sphere is well within the reach of 1.5.
    EXPECT_EQ(take(),
              (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)", "Zone.stay(Walker)", "Walker.stay(Zone)"}));

    box->setEnabled(false);  // moved away while out of physics, back in: no contact
    zone.transform().setPosition({10, 0, 0});
    box->setEnabled(true);
    tick();
    EXPECT_TRUE(take().empty());
    box->setEnabled(false);  // and back where it was: a new enter
    zone.transform().setPosition({0, 0, 0});
    box->setEnabled(true);
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)"}));

    // The box now reaches 0.1 from its centre; with the sphere's 0.5 that makes 0.6, short of the
    // walker at 0.8.
    zone.transform().setLocalScale({0.1f, 0.1f, 0.1f});  // shrunk out of reach without moving
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.exit(Walker)", "Walker.exit(Zone)"}));
    // Size 20 at scale 0.1 is 2 in the world again, which restores the reach of 1.5.
    box->setSize({20, 20, 20});  // grown back by an edit
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.enter(Walker)", "Walker.enter(Zone)"}));
    walker.transform().setPosition({5, 0, 0});  // the other side walks off
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.exit(Walker)", "Walker.exit(Zone)"}));
}

// One jump takes the walker out of Old and into both B and A, so all three changes fall in the
// same tick. Old was created after the other two volumes, yet its exit still comes before their
// enters.
TEST_F(PhysicsFixture, ContactsOfOneTickGoExitsFirstThenEntersInCreationOrder) {
    // Created B before A: B's collider has the lower sequence, so B reports first.
    volume("B", {3, 0, 0});
    volume("A", {3.5f, 0, 0});
    volume("Old", {-3, 0, 0});
    auto& m = mover("Walker", {-3, 0, 0});
    tick();
    // Throws away the enter from the starting overlap with Old.
    take();
    m.transform().setPosition({3.2f, 0, 0});
    tick();
    EXPECT_EQ(take(), (Lines{"Old.exit(Walker)", "Walker.exit(Old)", "B.enter(Walker)", "Walker.enter(B)",
                             "A.enter(Walker)", "Walker.enter(A)"}));
}

// The zone's handler destroys the walker while the tick's reports are still going out. From then
// on nothing may name it or reach it: not its own enter, not the enter of Second, which it also
// overlaps, and no stay in the following tick.
TEST_F(PhysicsFixture, HandlerThatDestroysTheOtherObjectStopsItsReports) {
    auto& zone = volume("Zone", {0, 0, 0});
    volume("Second", {0.2f, 0, 0});
    auto& m = mover("Walker", {-5, 0, 0});
    Ref<SceneObject> walker = m.ref();
    zone.getComponent<TriggerLog>()->onReport = [](const char* kind, Collider& other) {
        // The kind is compared as a string, since comparing the pointers would only compare
        // addresses.
        if (std::string(kind) == "enter") other.sceneObject().destroy();
    };
    tick();
    m.transform().setPosition({0, 0, 0});
    world.frame(0.04f);  // two ticks in one frame: the doomed object is still there for the second
    EXPECT_EQ(take(), (Lines{"Zone.enter(Walker)"}));
    // The reference reads as empty once the frame is over, so destruction is complete by then.
    EXPECT_FALSE(walker);
    tick();
    EXPECT_TRUE(take().empty());
    // The pair must be gone from the contact list too, not just silent.
    EXPECT_EQ(physics().contactCount(), 0u);
}

// The trigger sits on a child while the body sits on the parent. The wall is told about the
// sensor's collider, not about the car, and the car hears of the wall through its body, after the
// two colliders' own objects.
TEST_F(PhysicsFixture, TriggerOfABodyReportsToItsObjectAndToTheBodyObject) {
    auto& car = world.createObject("Car");
    car.addComponent<RigidBody>().setKinematic(true);
    car.addComponent<TriggerLog>();
    auto& sensor = car.addChild("Sensor");
    auto& box = sensor.addComponent<BoxCollider>();
    box.setTrigger(true);
    sensor.addComponent<TriggerLog>();
    auto& wall = world.createObject("Wall");
    wall.addComponent<BoxCollider>();
    wall.addComponent<TriggerLog>();
    // The wall has no body and is no trigger; the pair reports because the sensor is a trigger and
    // belongs to the car's body.
    wall.transform().setPosition({0.5f, 0, 0});
    tick();
    EXPECT_EQ(take(), (Lines{"Sensor.enter(Wall)", "Wall.enter(Sensor)", "Car.enter(Wall)"}));
    EXPECT_EQ(box.attachedRigidBody(), car.getComponent<RigidBody>());
}

TEST_F(PhysicsFixture, StaticPairsAndPairsWithoutATriggerReportNothing) {
    volume("Zone", {0, 0, 0});
    auto& wall = world.createObject("Wall");
    wall.addComponent<BoxCollider>();
    wall.addComponent<TriggerLog>();
    auto& ball = mover("Ball", {0.3f, 0, 0});
    // The ball stands inside the zone, so its sphere would report. With it disabled, the child box
    // is the body's only active collider.
    ball.getComponent<SphereCollider>()->setEnabled(false);
    auto& solid = ball.addChild("Solid");
    solid.addComponent<BoxCollider>();
    // Relative to the ball at 0.3 this is x = 5.3, exactly where Other stands, so the two solids
    // overlap fully.
    solid.transform().setLocalPosition({5, 0, 0});
    auto& other = world.createObject("Other");
    other.addComponent<BoxCollider>();
    other.transform().setPosition({5.3f, 0, 0});
    tick();
    tick();
    EXPECT_TRUE(take().empty()) << "zone/wall are both static; solid/other has no trigger";
}

TEST(PhysicsContacts, FromDeepInsideToJustApartEachShapeIsInContactOrNot) {
    // A ball of radius 0.5 against a zone at the origin: a box of half size 1, a capsule of radius
    // 0.5 standing 2 high, a sphere of radius 1. Centres together is the deepest overlap there is.
    struct Case {
        const char* zone;
        float x;
        bool contact;
    };
    // The limit is the sum of both reaches along x: 1 + 0.5 = 1.5 for the box and the sphere, 0.5
    // + 0.5 = 1 for the capsule. Each is tried 0.01 to either side.
    const Case cases[] = {{"box", 0, true},     {"box", 1.49f, true},     {"box", 1.51f, false},
                          {"capsule", 0, true}, {"capsule", 0.99f, true}, {"capsule", 1.01f, false},
                          {"sphere", 0, true},  {"sphere", 1.49f, true},  {"sphere", 1.51f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at x = " + std::to_string(c.x));
        World world;
        auto& zone = world.createObject("Zone");
        Collider* z = nullptr;
        if (std::string(c.zone) == "box") {
            auto& box = zone.addComponent<BoxCollider>();
            box.setSize({2, 2, 2});
            z = &box;
        }
        // Uses the default radius and height, so the capsule rows depend on those defaults.
        if (std::string(c.zone) == "capsule") z = &zone.addComponent<CapsuleCollider>();
        if (std::string(c.zone) == "sphere") {
            auto& sphere = zone.addComponent<SphereCollider>();
            sphere.setRadius(1);
            z = &sphere;
        }
        z->setTrigger(true);
        auto& ball = world.createObject("Ball");
        ball.transform().setPosition({c.x, 0, 0});
        auto& b = ball.addComponent<SphereCollider>();
        ball.addComponent<RigidBody>().setKinematic(true);
        world.frame(0.02f);
        EXPECT_EQ(world.module<PhysicsWorld>().inContact(*z, b), c.contact);
        // The second argument is half the box's size, so the query reaches 0.5 along x just like
        // the ball. It finds the ball in any case, and the zone as the second hit.
        EXPECT_EQ(world.module<PhysicsWorld>().overlapBox({c.x, 0, 0}, {0.5f, 0.5f, 0.5f}).size(),
                  c.contact ? 2u : 1u)
            << "a box around the ball finds the zone exactly when the ball touches it";
    }
}

TEST_F(PhysicsFixture, OnlyWhatMovedIsSyncedAndEveryWayOfMovingIsSeen) {
    // A trigger two levels down; each change below is seen at the next tick, wherever it happened.
    auto& a = world.createObject("A");
    auto& b = a.addChild("B");
    auto& c = b.addChild("C");
    auto& box = c.addComponent<BoxCollider>();
    box.setTrigger(true);
    auto& other = world.createObject("Other");
    other.transform().setPosition({-10, 0, 0});
    // Answers whether the one collider under test is at a point, ignoring any other hit.
    auto at = [&](Vec3 p) {
        for (Collider* hit : physics().overlapBox(p, {0.1f, 0.1f, 0.1f}))
            if (hit == &box) return true;
        return false;
    };
    tick();
    EXPECT_TRUE(at({0, 0, 0}));
    EXPECT_EQ(a.collidersBelow(), 1u);
    EXPECT_EQ(b.collidersBelow(), 1u);
    EXPECT_EQ(other.collidersBelow(), 0u);

    a.transform().setPosition({5, 0, 0});  // the top ancestor
    tick();
    EXPECT_TRUE(at({5, 0, 0}));
    EXPECT_FALSE(at({0, 0, 0}));

    // A quarter turn about y carries the child's +z offset of 2 onto +x, so with A at 5 it lands
    // at x = 7.
    b.transform().setLocalRotation(quatFromEuler({0, 90, 0}));  // a middle one turns its child
    c.transform().setLocalPosition({0, 0, 2});
    tick();
    EXPECT_TRUE(at({7, 0, 0}));

    // B keeps its local pose, zero offset and quarter turn, under the parent at -10, which puts C
    // at -10 + 2 = -8. The counts below change at once, while the query is only asked after a
    // tick.
    b.setParent(&other, false);  // reparented without keeping the pose
    EXPECT_EQ(a.collidersBelow(), 0u);
    EXPECT_EQ(other.collidersBelow(), 1u);
    tick();
    EXPECT_TRUE(at({-8, 0, 0}));

    a.transform().setPosition({50, 0, 0});  // the old ancestor no longer carries it
    // The turn is about y, so the upward offset stays upward in the world.
    box.setCenter({0, 3, 0});               // an edit of the collider itself
    tick();
    EXPECT_TRUE(at({-8, 3, 0}));

    world.setTimeScale(0);  // moved while no tick runs, seen at the first tick after
    other.transform().setPosition({-20, 0, 0});
    // At time scale 0 this frame runs no fixed tick, so the move has to be remembered until time
    // runs again.
    world.frame(0.02f);
    world.setTimeScale(1);
    tick();
    EXPECT_TRUE(at({-18, 3, 0}));

    c.setActive(false);  // leaving physics takes it out of every count
    EXPECT_EQ(other.collidersBelow(), 0u);
    c.setActive(true);
    EXPECT_EQ(other.collidersBelow(), 1u);
    // C hangs under Other by way of B, so destroying Other has to remove its collider as well.
    other.destroy();
    tick();
    EXPECT_EQ(physics().colliderCount(), 0u);
}

TEST(PhysicsContacts, BoxAgainstBoxCrossingTouchingTurnedOrApart) {
    // A long thin wall (8 x 2 x 0.2) at the origin against a body's box of 2 x 1 x 2, placed and
    // turned: walls through the box with no corner of either inside the other, faces that just
    // meet or just miss, a box turned 45 degrees whose edge reaches the wall or not.
    struct Case {
        const char* what;
        Vec3 at;
        float yaw;
        bool contact;
    };
    // Half sizes add up along an axis: the faces meet at z = 0.1 + 1 = 1.1, the tops at y = 1 +
    // 0.5 = 1.5 and the ends at x = 4 + 1 = 5. Turned 45 degrees, the body's edge reaches 1.414,
    // so contact ends near z = 1.514, between 1.45 and 1.55.
    const Case cases[] = {
        {"the wall runs through it", {0, 0, 0}, 0, true},
        {"the wall crosses it turned", {3, 0, 0}, 60, true},
        {"faces just meet", {0, 0, 1.09f}, 0, true},
        {"faces just miss", {0, 0, 1.11f}, 0, false},
        {"on top, touching", {0, 1.49f, 0}, 0, true},
        {"above it", {0, 1.6f, 0}, 0, false},
        {"turned, its edge reaches the wall", {0, 0, 1.45f}, 45, true},
        {"turned, its edge stops short", {0, 0, 1.55f}, 45, false},
        {"beyond the wall's end", {5.1f, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World world;
        auto& wall = world.createObject("Wall");
        auto& w = wall.addComponent<BoxCollider>();
        w.setSize({8, 2, 0.2f});
        w.setTrigger(true);
        auto& body = world.createObject("Body");
        body.transform().setPosition(c.at);
        body.transform().setEulerAngles({0, c.yaw, 0});
        auto& b = body.addComponent<BoxCollider>();
        b.setSize({2, 1, 2});
        body.addComponent<RigidBody>().setKinematic(true);
        world.frame(0.02f);
        EXPECT_EQ(world.module<PhysicsWorld>().inContact(w, b), c.contact);
    }
}

TEST_F(PhysicsFixture, ARayPassesThroughTheBodyItWasToldToAndHitsTheWallBehind) {
    auto& nana = world.createObject("Nana");
    nana.addComponent<CapsuleCollider>();
    nana.addComponent<RigidBody>().setKinematic(true);
    auto& bag = nana.addChild("Bag");  // what she carries is hers too
    bag.transform().setLocalPosition({0, 0, 1});
    bag.addComponent<BoxCollider>();
    auto& wall = world.createObject("Wall");
    wall.transform().setPosition({0, 0, 4});
    wall.addComponent<BoxCollider>().setSize({4, 4, 0.2f});
    tick();
    RaycastHit hit;
    ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 10, hit));
    // The ray starts within the capsule, which is not reported; the bag's near face is at z = 0.5.
    EXPECT_EQ(hit.collider->name(), "Bag") << "from inside her capsule the bag is the first surface";
    // Passing the parent object excludes its own collider and its child's too.
    ASSERT_TRUE(physics().raycast({0, 0, 0}, {0, 0, 1}, 10, hit, false, &nana));
    EXPECT_EQ(hit.collider->name(), "Wall");
    // The wall is 0.2 thick and centred at z = 4, so its near face is at 3.9.
    EXPECT_NEAR(hit.distance, 3.9f, 1e-3f);
    EXPECT_FALSE(physics().raycast({0, 0, 0}, {0, 0, 1}, 3.5f, hit, false, &nana))
        << "the wall is beyond reach";
}

TEST_F(PhysicsFixture, OverlapBoxReturnsCollidersInCreationOrderOnEveryRun) {
    // Each run builds its own world and queries it before any frame, so the query must find
    // colliders that no tick has processed yet.
    auto run = [](bool reverseLayout) {
        World w;
        for (int i = 0; i < 40; ++i) {
            auto& o = w.createObject("C" + std::to_string(i));
            // The multiplication scatters x over -5 to 5 out of step with i, so an order taken
            // from position would differ from creation order.
            float x = float((i * 7) % 11) - 5.0f;
            o.transform().setPosition({reverseLayout ? -x : x, 0, float(i % 3)});
            if (i % 3 == 0)
                o.addComponent<SphereCollider>().setTrigger(true);
            else
                o.addComponent<BoxCollider>().setSize({0.5f, 0.5f, 0.5f});
        }
        std::vector<std::string> names;
        for (auto* c : w.module<PhysicsWorld>().overlapBox({0, 0, 1}, {3, 1, 2})) names.push_back(c->name());
        return names;
    };
    auto first = run(false);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(run(false), first);
    std::vector<std::string> sorted = first;
    // Compares the numbers, because as text C10 would sort before C2.
    auto index = [](const std::string& n) { return std::stoi(n.substr(1)); };
    std::sort(sorted.begin(), sorted.end(), [&](auto& a, auto& b) { return index(a) < index(b); });
    EXPECT_EQ(first, sorted) << "creation order, whatever the layout";
    // The query box is centred on x = 0, so mirroring the layout changes which colliders are hit
    // but not how many.
    EXPECT_EQ(run(true).size(), first.size());
}

TEST_F(PhysicsFixture, OverlapBoxFindsTriggersAndSolidsAndSkipsNearMisses) {
    auto& a = world.createObject("A");
    a.addComponent<BoxCollider>().setTrigger(true);
    auto& b = world.createObject("B");
    b.transform().setPosition({1.4f, 0, 0});
    b.addComponent<BoxCollider>();  // reaches x = 0.9
    auto& c = world.createObject("C");
    c.transform().setPosition({0, 3, 0});
    c.addComponent<CapsuleCollider>();
    auto hits = physics().overlapBox({0, 0, 0}, {0.95f, 0.1f, 0.1f});
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0]->name(), "A");
    EXPECT_EQ(hits[1]->name(), "B");
    EXPECT_TRUE(physics().overlapBox({0, 0, 0}, {0.85f, 0.1f, 0.1f}).size() == 1u) << "B starts at 0.9";
    // A disabled collider vanishes from queries at once, with no tick in between.
    b.getComponent<BoxCollider>()->setEnabled(false);
    EXPECT_EQ(physics().overlapBox({0, 0, 0}, {0.95f, 0.1f, 0.1f}).size(), 1u);
}

TEST_F(PhysicsFixture, ABodyFallsOntoTheGroundAndAKinematicOneStays) {
    world.createObject("Ground").addComponent<GroundPlane>();
    auto& ball = world.createObject("Ball");
    ball.transform().setPosition({0, 3, 0});
    ball.addComponent<SphereCollider>();
    auto& rb = ball.addComponent<RigidBody>();
    auto& held = world.createObject("Held");
    held.transform().setPosition({3, 3, 0});
    held.addComponent<SphereCollider>();
    held.addComponent<RigidBody>().setKinematic(true);
    world.runFor(0.3);
    EXPECT_LT(rb.velocity().y, -1.0f) << "falling";
    world.runFor(3.0);
    // The ball rests with its centre one default radius above the plane; the tolerance leaves room
    // for slight sinking or bounce.
    EXPECT_NEAR(ball.transform().position().y, 0.5f, 0.05f);
    EXPECT_NEAR(glm::length(rb.velocity()), 0.0f, 0.05f);
    EXPECT_FLOAT_EQ(held.transform().position().y, 3.0f);
}

TEST_F(PhysicsFixture, BadSizesAreClampedWithOneWarningNamingObjectAndField) {
    LogCapture cap;
    auto& flat = world.createObject("Flat");
    flat.addComponent<BoxCollider>().setSize({2, 0, -1});
    auto& pill = world.createObject("Pill");
    auto& cap2 = pill.addComponent<CapsuleCollider>();
    cap2.setRadius(0.5f);
    cap2.setHeight(0.4f);
    tick();
    // The second tick would repeat the warnings if they were given on each one.
    tick();
    auto warnings = cap.texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0],
              "object \"Flat\": BoxCollider.size (2, 0, -1) is not positive; using (2, 0.001, 1)");
    EXPECT_NE(warnings[1].find("object \"Pill\": CapsuleCollider.height"), std::string::npos);
    EXPECT_FLOAT_EQ(cap2.effectiveHeight(), 1.0f);
    // The query spans y from 0.44 to 0.46, above the 0.2 that an unclamped height would reach. The
    // flat box, only 0.001 thick, stays out of the count.
    EXPECT_EQ(physics().overlapBox({0, 0.45f, 0}, {0.1f, 0.01f, 0.1f}).size(), 1u)
        << "clamped to a sphere of r 0.5";
}

TEST_F(PhysicsFixture, BodiesTakeAndReleaseTheirCollidersAndEditsTakeEffectNextTick) {
    volume("Zone", {0, 0, 0});
    auto& ball = world.createObject("Ball");
    auto& sphere = ball.addComponent<SphereCollider>();
    ball.addComponent<TriggerLog>();
    tick();
    EXPECT_TRUE(take().empty()) << "no body: static against static";
    auto& rb = ball.addComponent<RigidBody>();
    rb.setKinematic(true);
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.enter(Ball)", "Ball.enter(Zone)"}));
    EXPECT_EQ(sphere.attachedRigidBody(), &rb);
    // The sphere itself stays enabled but falls back to being static, and two static colliders
    // form no pair.
    rb.setEnabled(false);
    tick();
    EXPECT_TRUE(take().empty()) << "the body went: the pair ends silently";
    EXPECT_EQ(sphere.attachedRigidBody(), nullptr);
    rb.setEnabled(true);
    tick();
    take();
    // Shrinking the sphere out of the zone from inside a report is an exit on the next tick.
    ball.transform().setPosition({1.2f, 0, 0});
    // At x = 1.2 the sphere is still within 1.5. Radius 0.1 cuts the reach to 1.1, but the contact
    // of the running tick is already settled, so the exit waits for the next one.
    ball.getComponent<TriggerLog>()->onReport = [&](const char*, Collider&) { sphere.setRadius(0.1f); };
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.stay(Ball)", "Ball.stay(Zone)"}));
    tick();
    EXPECT_EQ(take(), (Lines{"Zone.exit(Ball)", "Ball.exit(Zone)"}));
}
