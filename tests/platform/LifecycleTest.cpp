/*
 * Pins the order in which a World calls component hooks, from awake and enable through start to
 * the hooks of each frame. Recorder components write "name.hook" lines to the journal of a
 * JournalScope, and the last test's own small components write to gHookLog instead. The logs are
 * compared as whole lists, so one extra, lost or reordered call fails the test. A JournalScope is
 * declared before its World and therefore outlives it.
 */
#include <gtest/gtest.h>

#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;
using Lines = std::vector<std::string>;

namespace {

// Creates an object while the world is busy running starts, which is the case the same-frame test
// needs.
class Spawner : public Component {
public:
    void start() override {
        auto& o = world().createObject("Late");
        o.addComponent<Recorder>();
    }
};

}  // namespace

TEST(Lifecycle, SceneLoadInitialisesAndEnablesEverythingBeforeAnyStart) {
    JournalScope j;
    World world;
    world.assets().addScene("S", R"({"objects": [
        {"name": "A", "components": [{"type": "Recorder"}, {"type": "Recorder", "fields": {"label": "A2"}}],
         "children": [{"name": "B", "components": [{"type": "Recorder"}]},
                      {"name": "Off", "active": false, "components": [{"type": "Recorder"}]}]},
        {"name": "C", "components": [{"type": "Recorder", "enabled": false}]}
    ]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    // Each component gets awake and enable as a pair, and a parent's components come before its
    // children's. C is disabled, so it wakes without being enabled; Off is inactive and gets
    // neither.
    EXPECT_EQ(j.lines(),
              (Lines{"A.awake", "A.enable", "A2.awake", "A2.enable", "B.awake", "B.enable", "C.awake"}));
    j.journal.clear();
    world.frame(1.0f / 60);
    EXPECT_EQ(j.lines(), (Lines{"A.start", "A2.start", "B.start"}));
    auto* a = world.findByPath("A")->getComponent<Recorder>();
    EXPECT_EQ(a->updates, 1);
}

TEST(Lifecycle, ObjectsActivatedEnabledOrCreatedLaterFollowTheSameOrder) {
    JournalScope j;
    World world;
    auto& parent = world.createObject("P");
    parent.setActive(false);
    // The child gets its Recorder before the parent does, so the lists below show that activation
    // goes by the hierarchy and not by the order of adding.
    auto& child = parent.addChild("Q");
    child.addComponent<Recorder>();
    auto& r = parent.addComponent<Recorder>();
    EXPECT_TRUE(j.lines().empty()) << "nothing runs on an inactive object";

    parent.setActive(true);
    EXPECT_EQ(j.lines(), (Lines{"P.awake", "P.enable", "Q.awake", "Q.enable"}));
    j.journal.clear();
    world.frame(0.016f);
    EXPECT_EQ(j.lines(), (Lines{"P.start", "Q.start"})) << "starts in enable order";
    j.journal.clear();

    // Switching the component alone gives one disable and one enable with no second awake.
    // Switching the object off then disables its own component first and the child's after it.
    r.setEnabled(false);
    r.setEnabled(true);
    parent.setActive(false);
    EXPECT_EQ(j.lines(), (Lines{"P.disable", "P.enable", "P.disable", "Q.disable"}));
    j.journal.clear();
    parent.setActive(true);
    world.frame(0.016f);
    EXPECT_EQ(j.lines(), (Lines{"P.enable", "Q.enable"})) << "awake and start run once";
}

TEST(Lifecycle, DisabledBeforeStartStartsWhenEnabledAgain) {
    JournalScope j;
    World world;
    auto& o = world.createObject("O");
    auto& r = o.addComponent<Recorder>();
    // The component is awake and enabled but has not started. Disabling it now keeps the start
    // pending: the next frame neither starts nor updates it, and the frame after it is enabled
    // again does both.
    r.setEnabled(false);
    world.frame(0.016f);
    EXPECT_EQ(r.updates, 0);
    r.setEnabled(true);
    world.frame(0.016f);
    EXPECT_EQ(j.lines(), (Lines{"O.awake", "O.enable", "O.disable", "O.enable", "O.start"}));
    EXPECT_EQ(r.updates, 1);
}

TEST(Lifecycle, ComponentCreatedDuringStartStartsInTheSameFrameAndUpdatesAfter) {
    JournalScope j;
    World world;
    world.createObject("S").addComponent<Spawner>();
    // The Spawner's start creates Late in this frame. Late still gets its own start and exactly
    // one update before the frame ends.
    world.frame(0.016f);
    EXPECT_EQ(j.lines(), (Lines{"Late.awake", "Late.enable", "Late.start"}));
    auto* late = world.find("Late")->getComponent<Recorder>();
    EXPECT_EQ(late->updates, 1);
}

TEST(Lifecycle, FixedTicksFollowScaledTime) {
    World world;
    auto& r = world.createObject("O").addComponent<Recorder>();
    world.runFrames(60, 1.0f / 60);  // one second: 50 ticks of 0.02 s
    EXPECT_EQ(r.fixedUpdates, 50);
    // At scale 0 no scaled time passes, so no fixed tick falls due, yet 60 more updates bring the
    // total to 120.
    world.setTimeScale(0);
    world.runFrames(60);
    EXPECT_EQ(r.fixedUpdates, 50);
    EXPECT_EQ(r.updates, 120) << "updates still run at time scale 0";
    world.setTimeScale(1);
    world.frame(10.0f);  // a very long frame is clamped to a third of a second
    EXPECT_FLOAT_EQ(world.deltaTime(), 1.0f / 3.0f);
    // A third of a second holds 16 whole ticks of 0.02 s (0.32 s), and 50 + 16 = 66.
    EXPECT_EQ(r.fixedUpdates, 66);
}

namespace {
// Components that override some of the frame hooks, each noting its calls in one shared log.
Lines* gHookLog = nullptr;
// Drops the call while gHookLog is null, so these components can run without a log being set.
void noteHook(const Component& c, const char* hook) {
    if (gHookLog) gHookLog->push_back(c.name() + "." + hook);
}
struct UpdateOnly : Component {
    void update() override { noteHook(*this, "update"); }
};
struct LateOnly : Component {
    void lateUpdate() override { noteHook(*this, "late"); }
};
struct FixedOnly : Component {
    void fixedUpdate() override { noteHook(*this, "fixed"); }
};
struct Idle : Component {};
// The hook comes from an intermediate base; the leaf adds none of its own.
struct Base : Component {
    void update() override { noteHook(*this, "update"); }
};
struct Leaf : Base {};
// A hook overridden out of sight still runs.
class Hidden : public Component {
    // In a class this override is private, so code outside cannot name Hidden::lateUpdate even
    // though the virtual call still reaches it.
    void lateUpdate() override { noteHook(*this, "late"); }
};
struct EnterOnly : Component {
    // The bodies of the trigger hooks stay empty because the test only asks which hooks a type
    // overrides.
    void onTriggerEnter(Collider&) override {}
};
struct StayAndExit : Component {
    void onTriggerStay(Collider&) override {}
    void onTriggerExit(Collider&) override {}
};
}  // namespace

TEST(Lifecycle, EachFrameHookRunsExactlyTheComponentsThatOverrideItInEnableOrder) {
    EXPECT_EQ(frameHooksOf<UpdateOnly>(), kUpdateHook);
    EXPECT_EQ(frameHooksOf<LateOnly>(), kLateUpdateHook);
    EXPECT_EQ(frameHooksOf<FixedOnly>(), kFixedUpdateHook);
    EXPECT_EQ(frameHooksOf<Idle>(), 0);
    EXPECT_EQ(frameHooksOf<Leaf>(), kUpdateHook);
    EXPECT_EQ(frameHooksOf<Hidden>(), kLateUpdateHook) << "a hook it cannot name counts as its own";
    EXPECT_EQ(frameHooksOf<EnterOnly>(), kTriggerEnterHook);
    EXPECT_EQ(frameHooksOf<StayAndExit>(), kTriggerStayHook | kTriggerExitHook);
    // Registers the name that addComponentByName looks up further down.
    Reflect<FixedOnly>("HookTestFixedOnly");

    Lines log;
    // The global points at a local, so it is set back to null before the test ends.
    gHookLog = &log;
    World world;
    auto& u1 = world.createObject("U1");
    u1.addComponent<UpdateOnly>();
    world.createObject("L").addComponent<LateOnly>();
    auto& f = world.createObject("F");
    f.addComponent<FixedOnly>();
    world.createObject("I").addComponent<Idle>();
    world.createObject("Leaf").addComponent<Leaf>();
    world.createObject("H").addComponent<Hidden>();
    world.createObject("U2").addComponent<UpdateOnly>();
    world.frame(0.02f);  // starts, one fixed tick
    log.clear();
    world.frame(0.02f);
    // Hooks run in groups: all fixed ticks, then all updates, then all late updates, with enable
    // order inside each group. Idle overrides nothing and is absent.
    EXPECT_EQ(log, (Lines{"F.fixed", "U1.update", "Leaf.update", "U2.update", "L.late", "H.late"}));

    // Leaving and coming back puts a component at the end of its list; a copy, and a component
    // made by type name, get the hooks of their type.
    u1.setActive(false);
    // A whole frame passes while U1 is off, so its return is a fresh entry into the update list.
    world.frame(0.02f);
    u1.setActive(true);
    world.instantiate(f);
    world.createObject("ByName").addComponentByName("HookTestFixedOnly");
    // Lets the clone and the component made by name start before the frame that is compared.
    world.frame(0.02f);
    log.clear();
    world.frame(0.02f);
    // U1.update has moved from the front of the updates to the end, while the two new fixed
    // components follow F in the order they were made.
    EXPECT_EQ(log, (Lines{"F.fixed", "F(Clone).fixed", "ByName.fixed", "Leaf.update", "U2.update",
                          "U1.update", "L.late", "H.late"}));
    gHookLog = nullptr;
}
