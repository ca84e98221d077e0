// The small behaviours: the walk to the bus through its waypoint volumes, the television pictures,
// the town switch and delayed scene events.
#include <gtest/gtest.h>

#include <cmath>

#include "MissionFixture.h"
#include "TriggerBodies.h"
#include "mission/SmallTriggers.h"
#include "platform/SceneFile.h"

using namespace mission_test;

namespace {

// A child walking the waypoints: a kinematic capsule that FollowToBus moves, with an "Idle" flag.
struct BusWalk {
    // Declared first because the initialisers of `kid` and `ways` create their objects in it.
    World world;
    SceneObject& kid = world.createObject("Kid");
    SceneObject& ways = world.createObject("Ways");
    FollowToBus* follow = nullptr;
    Animator* anim = nullptr;

    // Each point becomes a child of `ways` with a box one unit wide. makeVolume renames them all
    // to "W", so a waypoint is told apart by its position among the children and not by its name.
    explicit BusWalk(std::vector<Vec3> points) {
        kid.addComponent<CapsuleCollider>().setCenter({0, 1, 0});
        kid.addComponent<RigidBody>().setKinematic(true);
        anim = &kid.addComponent<Animator>();
        anim->setController(controllerWith({{"Idle", AnimatorParameterType::Bool}}));
        for (size_t i = 0; i < points.size(); ++i)
            makeVolume(ways.addChild(std::to_string(i)), "W", points[i], "Way", {1, 2, 1});
        follow = &kid.addComponent<FollowToBus>();
        follow->ways = ways.ref();
    }
    Vec3 at() const { return kid.transform().position(); }
    BoxCollider& box(size_t i) { return *ways.child(i)->getComponent<BoxCollider>(); }
};

}  // namespace

// The route turns a corner, so the test covers the change of target as well as the speed. Reaching
// a waypoint means touching its volume, which happens before the walker gets to its centre.
TEST(FollowToBus, WalksTheWaypointsAtOneUnitPerSecondAndIdlesAtTheEnd) {
    BusWalk b({{0, 0, 4}, {4, 0, 4}, {4, 0, 8}});
    // A volume of another tag on the way does not count.
    makeVolume(b.world.createObject("Door"), "Door", {0, 0, 2}, "DOOR", {1, 2, 1});
    b.world.runFor(1.0);
    EXPECT_NEAR(b.at().z, 1.0f, 0.03f);
    EXPECT_NEAR(b.at().x, 0.0f, 1e-4f);
    EXPECT_GT(b.kid.transform().forward().z, 0.99f) << "faces the waypoint";
    EXPECT_EQ(b.follow->index, 0);

    // By now the walker has also passed through the door volume, which spans z 1.5 to 2.5, so the
    // check on the count covers the ignored tag as well.
    b.world.runFor(2.5);  // the walker's capsule reaches the first volume at about 3 units
    EXPECT_EQ(b.follow->index, 1) << "the door did not count, the first waypoint did";
    EXPECT_FALSE(b.box(0).enabled());
    EXPECT_FALSE(b.anim->getBool("Idle"));

    b.world.runFor(10);
    // One past the last waypoint index: the count equals the number of waypoints, and that is when
    // the idle flag is set.
    EXPECT_EQ(b.follow->index, 3);
    EXPECT_TRUE(b.anim->getBool("Idle"));
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(b.box(i).enabled()) << i;
    Vec3 end = b.at();
    // The same distance at which it met the first volume: the box reaches 0.5 from its centre and
    // the capsule adds about another 0.5.
    EXPECT_NEAR(glm::distance(end, Vec3(4, 0, 8)), 1.0f, 0.05f) << "stops where it touched the last one";
    b.world.runFor(2);
    EXPECT_EQ(b.at(), end) << "then stands still";
}

TEST(FollowToBus, AnyWaypointTouchedCounts) {
    // Waypoint 1 lies on the way to waypoint 0: touching it counts, so the walk goes on towards
    // waypoint 1 (the next by count) and settles there, never reaching waypoint 0.
    BusWalk b({{0, 0, 8}, {0, 0, 4}});
    // Contact comes at about z 3. The count goes from 0 to 1, and the target becomes the very
    // waypoint that was just touched and switched off.
    b.world.runFor(4);
    EXPECT_EQ(b.follow->index, 1);
    EXPECT_FALSE(b.box(1).enabled());
    EXPECT_TRUE(b.box(0).enabled());
    b.world.runFor(6);
    // The volume of waypoint 1 is already disabled, so arriving at its centre causes no further
    // contact. The count stays at 1 and the idle flag is not set.
    EXPECT_EQ(b.follow->index, 1);
    EXPECT_FALSE(b.anim->getBool("Idle"));
    EXPECT_NEAR(glm::distance(b.at(), Vec3(0, 0, 4)), 0.0f, 1e-3f);
    // At the goal the direction left to walk has zero length. Normalising it or turning towards it
    // would give NaN, which would then stay in the rotation.
    Quat q = b.kid.transform().rotation();
    EXPECT_FALSE(std::isnan(q.w) || std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z))
        << "standing on its goal";
}

TEST(TvSystem, ShowsEachOfFourPicturesForTheFirstFrameAfterTwoSeconds) {
    World world;
    auto& tvObj = world.createObject("Tv");
    auto& tv = tvObj.addComponent<TvSystem>();
    std::vector<SceneObject*> pics;
    // One picture more than the four that are cycled. The fifth is on at first, goes off with the
    // first change and doesn't get a turn.
    for (int i = 0; i < 5; ++i) {
        pics.push_back(&world.createObject("Pic" + std::to_string(i)));
        tv.Tvs.push_back(pics.back()->ref());
    }
    pics[0]->setActive(false);
    pics[2]->setActive(false);
    auto shown = [&] {
        std::string s;
        for (auto* p : pics) s += p->activeSelf() ? '1' : '0';
        return s;
    };
    // A step of 0.25 is exact in binary, so eight frames add up to exactly 2 and test the
    // boundary: the change needs more than 2 s, not 2 s. Steps of 1/60 would blur this.
    world.runFrames(8, 0.25f);  // exactly 2 s: not yet past it
    EXPECT_EQ(shown(), "01011") << "the scene's state until the first change";
    std::vector<std::string> seen;
    // Each round spends one frame crossing the limit, where the picture changes and the time
    // returns to 0, and eight more getting back to exactly 2. A picture therefore lasts nine
    // frames, or 2.25 s, at this step.
    for (int change = 0; change < 5; ++change) {
        world.frame(0.25f);
        seen.push_back(shown());
        EXPECT_FLOAT_EQ(tv.time, 0.0f);
        world.runFrames(7, 0.25f);
        EXPECT_EQ(shown(), seen.back()) << "the picture stays 2 s";
        world.runFrames(1, 0.25f);
        EXPECT_EQ(shown(), seen.back());
    }
    // The fifth change wraps to the first picture, skipping the extra entry.
    EXPECT_EQ(seen, (std::vector<std::string>{"10000", "01000", "00100", "00010", "10000"}));

    // An inactive object keeps its time.
    float t = tv.time;
    tvObj.setActive(false);
    // Five seconds, enough for two more changes if the object still counted.
    world.runFrames(20, 0.25f);
    EXPECT_FLOAT_EQ(tv.time, t);
    // The index already points at the next picture while the first is showing.
    EXPECT_EQ(tv.tvIndex, 1);
}

TEST(CityActivator, SwitchesTheTownOnAtStart) {
    World world;
    auto& city = world.createObject("City");
    city.setActive(false);
    // Setting the reference after the component is added is early enough, because the switch
    // happens in the first frame.
    world.createObject("Activator").addComponent<CityActivator>().city = city.ref();
    EXPECT_FALSE(city.activeSelf());
    world.frame(1.0f / 60);
    EXPECT_TRUE(city.activeSelf());
}

// Two calls overlap, one second apart. Each must keep its own deadline, so the second may neither
// restart nor cancel the first.
TEST(DelayTriggerEvent, EachCallFiresAfterItsOwnDelay) {
    World world;
    auto& d = world.createObject("Delay").addComponent<DelayTriggerEvent>();
    std::vector<double> fired;
    d.DelayEvent.addListener([&] { fired.push_back(world.time()); });
    world.frame(1.0f / 60);
    double t0 = world.time();
    d.DelayTrigger(2);
    world.runFor(1.0);
    double t1 = world.time();
    d.DelayTrigger(2);
    // Now about 2.9 s after the first call and 1.9 s after the second, so exactly one of them is
    // due.
    world.runFor(1.9);
    EXPECT_EQ(fired.size(), 1u);
    world.runFor(1.5);
    ASSERT_EQ(fired.size(), 2u);
    // Firing is tied to frames, so it may come up to one frame late but not early. The pair of
    // checks on each call states both limits.
    EXPECT_NEAR(fired[0] - t0, 2.0, 1.0 / 60 + 1e-6);
    EXPECT_GE(fired[0] - t0, 2.0 - 1e-6);
    EXPECT_NEAR(fired[1] - t1, 2.0, 1.0 / 60 + 1e-6);
    EXPECT_GE(fired[1] - t1, 2.0 - 1e-6);
    // The gap between the events repeats the gap between the calls.
    EXPECT_NEAR(fired[1] - fired[0], 1.0, 1.0 / 60 + 1e-6);

    // Nothing bound: nothing to fire, nothing breaks.
    auto& bare = world.createObject("Bare").addComponent<DelayTriggerEvent>();
    bare.DelayTrigger(0.5f);
    world.runFor(1);
    EXPECT_EQ(fired.size(), 2u);
}

// Each row puts its components on "Thing", in a scene where "Empty" has no children and "One" has
// a single child. The rows come in pairs around the smallest valid setup, so both the rejection
// and the acceptance are covered. The picture rows repeat the same objects, which is allowed: the
// number of entries is what counts.
TEST(SmallTriggers, BrokenScenesAreReportedWhenTheyLoad) {
    struct Row {
        const char* what;
        Json components;
        const char* error;  // null: loads
    };
    const Row rows[] = {
        {"no ways", {{{"type", "FollowToBus"}}}, "ways is not set"},
        {"ways without waypoints",
         {{{"type", "FollowToBus"}, {"fields", {{"ways", "Empty"}}}}},
         "ways has no waypoint"},
        {"one waypoint", {{{"type", "FollowToBus"}, {"fields", {{"ways", "One"}}}}}, nullptr},
        {"three pictures",
         {{{"type", "TvSystem"}, {"fields", {{"Tvs", {"Empty", "One", "Empty"}}}}}},
         "Tvs holds 3 entries, needs 4"},
        {"four pictures",
         {{{"type", "TvSystem"}, {"fields", {{"Tvs", {"Empty", "One", "Empty", "One"}}}}}},
         nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Json scene = {{"objects",
                       {{{"name", "Empty"}},
                        {{"name", "One"}, {"children", {{{"name", "W"}}}}},
                        {{"name", "Thing"}, {"components", r.components}}}}};
        AssetDB assets;
        auto res = parseSceneJson(scene, "GamePlay.json", assets);
        if (!r.error) {
            EXPECT_TRUE(res.ok());
            continue;
        }
        // Exactly one error, so a single mistake must not set off further reports.
        ASSERT_EQ(res.errors.size(), 1u);
        EXPECT_NE(res.errors[0].find(r.error), std::string::npos) << res.errors[0];
    }
}
