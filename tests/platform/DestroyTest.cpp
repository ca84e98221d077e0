/*
 * Checks how objects leave the world and how they are copied. A destroy call only marks its
 * target. The removal happens in the next frame, which also runs the callbacks and empties the
 * references, so each test calls destroy, runs a frame and then looks. The journal filled by the
 * Recorder component shows which callbacks ran and in what order. The last test copies an object
 * tree and follows where its references lead.
 */
#include <gtest/gtest.h>

#include "platform/FieldCodecs.h"
#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;
using Lines = std::vector<std::string>;

TEST(Destroy, HappensAtTheEndOfTheFrameAndReferencesReadEmptyAfterwards) {
    JournalScope j;
    World world;
    auto& o = world.createObject("O");
    auto& child = o.addChild("C");
    auto& r = child.addComponent<Recorder>();
    Ref<SceneObject> ro(&o), rc(&child);
    Ref<Recorder> rr(&r);
    world.frame(0.016f);
    // Drops the lines from start-up, so that the comparison below sees the teardown alone.
    j.journal.clear();

    o.destroy();
    EXPECT_TRUE(ro) << "still there until the frame ends";
    EXPECT_EQ(world.find("O"), &o);
    world.frame(0.016f);
    // Only the child carries a Recorder, so these lines prove that destroying the parent reaches
    // its children, and that disable comes before destroy.
    EXPECT_EQ(j.lines(), (Lines{"C.disable", "C.destroy"}));
    EXPECT_FALSE(ro);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rr);
    EXPECT_EQ(rr.get(), nullptr);
    EXPECT_EQ(world.find("O"), nullptr);
}

TEST(Destroy, DestroyingAComponentLeavesTheObject) {
    JournalScope j;
    World world;
    auto& o = world.createObject("O");
    auto& r = o.addComponent<Recorder>();
    Ref<Recorder> rr(&r);
    world.frame(0.016f);
    r.destroy();
    // A second call in the same frame must change nothing: the destroy callback still runs once.
    r.destroy();
    world.frame(0.016f);
    EXPECT_FALSE(rr);
    EXPECT_EQ(o.getComponent<Recorder>(), nullptr);
    EXPECT_EQ(std::count(j.lines().begin(), j.lines().end(), "O.destroy"), 1);
}

TEST(Destroy, ObjectThatWasNeverActiveGetsNoDestroyCallback) {
    JournalScope j;
    World world;
    auto& o = world.createObject("O");
    // Switched off before the component is added, so the Recorder is never enabled. Without that
    // there is no destroy callback either, and the journal stays empty.
    o.setActive(false);
    o.addComponent<Recorder>();
    o.destroy();
    world.frame(0.016f);
    EXPECT_TRUE(j.lines().empty());
}

TEST(Instantiate, CopiesComponentsAndChildrenWithInnerReferencesPointingIntoTheCopy) {
    struct Holder : Component {
        Ref<SceneObject> target;
        Ref<SceneObject> outside;
        int value = 0;
    };
    // Registers the three fields under a name, which lets code that knows nothing of this local
    // type reach them.
    Reflect<Holder>("TestHolder")
        .field("target", &Holder::target)
        .field("outside", &Holder::outside)
        .field("value", &Holder::value);
    World world;
    auto& other = world.createObject("Other");
    auto& templ = world.createObject("T");
    templ.transform().setPosition({1, 2, 3});
    auto& inner = templ.addChild("Inner");
    auto& h = templ.addComponent<Holder>();
    // One reference points inside the template and one outside it. The copy must turn the first
    // towards its own child and leave the second alone.
    h.target = Ref<SceneObject>(&inner);
    h.outside = Ref<SceneObject>(&other);
    h.value = 7;

    auto& copy = world.instantiate(templ, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_EQ(copy.name(), "T(Clone)");
    ASSERT_EQ(copy.childCount(), 1u);
    auto* hc = copy.getComponent<Holder>();
    ASSERT_NE(hc, nullptr);
    EXPECT_EQ(hc->value, 7);
    EXPECT_EQ(hc->target.get(), copy.child(0));
    EXPECT_EQ(hc->outside.get(), &other);
    // The position given to instantiate replaces the template's (1, 2, 3) and is not added to it.
    EXPECT_EQ(copy.transform().position(), Vec3(5, 0, 0));
    EXPECT_TRUE(hc->isActiveAndEnabled());
}
