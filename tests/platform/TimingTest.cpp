// Delayed calls and timed sequences against scaled time, deactivation, disabling and destruction.
#include <gtest/gtest.h>

#include "platform/FieldCodecs.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

namespace {

// Leaves marks in fired and trace, so that a test can tell when the world ran a delayed call or
// resumed a sequence.
class Timed : public Component {
public:
    int fired = 0;
    std::vector<std::string> trace;
    void Fire() { ++fired; }
    void Chain() {
        ++fired;
        invoke("Chain", 0);  // scheduling again from inside a call waits for the next frame
    }

    // Passes through three kinds of wait with an entry around each, so the length of trace tells
    // which wait it stands at: 1 is the timed wait, 3 is the condition.
    TimedSequence waits() {
        trace.push_back("begin");
        co_await Wait{1.0f};
        trace.push_back("after 1s");
        co_await NextFrame{};
        trace.push_back("next frame");
        co_await Until{[this] { return fired > 0; }};
        trace.push_back("until");
    }
    TimedSequence child() {
        trace.push_back("child begin");
        co_await Wait{0.5f};
        trace.push_back("child end");
    }
    TimedSequence parent() {
        trace.push_back("parent begin");
        co_await child();
        trace.push_back("parent end");
    }
    // The co_return makes this a coroutine although it never waits, which gives a parent a child
    // that ends as soon as it runs.
    TimedSequence instant(int n) {
        trace.push_back("instant " + std::to_string(n));
        co_return;
    }
    // Mixes children that end at once with one that waits, so the parent has to carry on correctly
    // after both kinds.
    TimedSequence middle() {
        trace.push_back("middle begin");
        co_await instant(1);
        co_await child();
        co_await instant(2);
        trace.push_back("middle end");
    }
    TimedSequence outer() {
        trace.push_back("outer begin");
        co_await middle();
        co_await instant(3);
        trace.push_back("outer end");
        co_await NextFrame{};
        trace.push_back("outer next frame");
    }
    TimedSequence manyInstant(int count) {
        for (int i = 0; i < count; ++i) co_await counted();
        trace.push_back("all done");
    }
    TimedSequence counted() {
        ++fired;
        co_return;
    }
    TimedSequence forever() {
        for (;;) {
            trace.push_back("tick");
            co_await NextFrame{};
        }
    }
    // invoke takes its operation by name, so a method has to be registered here before a delayed
    // call can find it.
    static void reflect() { Reflect<Timed>("Timed").op("Fire", &Timed::Fire).op("Chain", &Timed::Chain); }
};

struct TimingTest : ::testing::Test {
    // Members are built in order of declaration, so the type is registered before world exists and
    // before obj and t are made from it.
    struct Registered {
        Registered() { Timed::reflect(); }
    } registered;
    World world;
    SceneObject& obj = world.createObject("T");
    Timed& t = obj.addComponent<Timed>();
    // Frames until the counter moves (or limit).
    int framesUntilFired(int limit, float dt = 1.0f / 60) {
        // Counts from 1, so a call that runs in the first frame gives 1. The counter is not reset,
        // and a fired that is already non-zero would give 1 as well.
        for (int i = 1; i <= limit; ++i) {
            world.frame(dt);
            if (t.fired) return i;
        }
        return -1;
    }
};

}  // namespace

TEST_F(TimingTest, DelayedCallRunsAtTheFirstFrameAfterItsScaledDelay) {
    t.invoke("Fire", 0.5f);
    // 0.5 s at 60 frames per second is 30 frames.
    EXPECT_EQ(framesUntilFired(100), 30);
}

TEST_F(TimingTest, TimeScaleZeroFreezesAndAThousandthSlowsDelayedCallsAndSequences) {
    t.invoke("Fire", 0.1f);
    t.startSequence(t.waits());
    world.setTimeScale(0);
    world.runFrames(10000);
    EXPECT_EQ(t.fired, 0);
    EXPECT_EQ(t.trace, std::vector<std::string>{"begin"});

    world.setTimeScale(0.001f);
    // 0.1 s of game time takes 100 s of frames at 60 per second: 6000 frames.
    int n = framesUntilFired(20000);
    EXPECT_NEAR(n, 6000, 2);
    EXPECT_EQ(t.trace, std::vector<std::string>{"begin"}) << "the 1 s wait is still running";
    // 1 s of game time at a thousandth is 60000 frames, of which n have run. This stops 10 short
    // of that, and the 20 frames after it go past the end with room for the remaining waits. The
    // condition already holds, since Fire has run.
    world.runFrames(60000 - n - 10);
    EXPECT_EQ(t.trace.size(), 1u);
    world.runFrames(20);
    EXPECT_EQ(t.trace.size(), 4u) << "after 1 s of game time the sequence went on, then its other waits";
}

TEST_F(TimingTest, SeveralDelayedCallsOfOneNameAllRun) {
    t.invoke("Fire", 0.1f);
    t.invoke("Fire", 0.1f);
    t.invoke("Fire", 0.2f);
    world.runFor(0.5);
    // Calls with the same name and delay are kept apart and not merged into one.
    EXPECT_EQ(t.fired, 3);
}

TEST_F(TimingTest, DelayedCallsSurviveDeactivationAndDisablingButDieWithTheComponent) {
    t.invoke("Fire", 0.1f);
    t.setEnabled(false);
    obj.setActive(false);
    world.runFor(0.5);
    // Time goes on for the delayed call while its component is disabled and its object inactive.
    EXPECT_EQ(t.fired, 1);

    obj.setActive(true);
    t.invoke("Fire", 0.1f);
    EXPECT_TRUE(t.isInvoking("Fire"));
    obj.destroy();
    world.runFor(0.5);
    // The call was still pending when the object was destroyed; it is dropped from the queue and
    // does not linger there.
    EXPECT_EQ(world.pendingInvokeCount(), 0u);
}

TEST_F(TimingTest, CancelInvokeAndUnknownOperation) {
    LogCapture log;
    t.invoke("Fire", 0.1f);
    t.cancelInvoke("Fire");
    t.invoke("Nope", 0.1f);
    world.runFor(0.5);
    EXPECT_EQ(t.fired, 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Trying to Invoke method: Timed.Nope couldn't be called."));
}

TEST_F(TimingTest, ACallThatReschedulesItselfWithNoDelayRunsOncePerFrame) {
    t.invoke("Chain", 0);
    world.runFrames(5);
    // Each run files the next one, so five frames give five. If a call filed during the pass ran
    // in the same pass, the frame would never end.
    EXPECT_EQ(t.fired, 5);
}

TEST_F(TimingTest, SequenceRunsAtOnceUntilItsFirstWaitAndWaitsInOrder) {
    t.startSequence(t.waits());
    EXPECT_EQ(t.trace, std::vector<std::string>{"begin"});
    world.runFrames(59);
    EXPECT_EQ(t.trace.size(), 1u);
    // Ends the 1 s wait exactly: the 59 frames before it were one short.
    world.frame(1.0f / 60);  // 60 frames: 1 s
    EXPECT_EQ(t.trace.back(), "after 1s");
    world.frame(1.0f / 60);
    EXPECT_EQ(t.trace.back(), "next frame");
    world.runFrames(3);
    EXPECT_EQ(t.trace.size(), 3u) << "waits for its condition";
    t.fired = 1;
    world.frame(1.0f / 60);
    EXPECT_EQ(t.trace.back(), "until");
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(TimingTest, NestedSequenceRunsInsideItsParent) {
    t.startSequence(t.parent());
    // Awaiting a child runs it at once, up to its own first wait, still inside startSequence.
    EXPECT_EQ(t.trace, (std::vector<std::string>{"parent begin", "child begin"}));
    world.runFor(0.6);
    EXPECT_EQ(t.trace, (std::vector<std::string>{"parent begin", "child begin", "child end", "parent end"}));
}

TEST_F(TimingTest, NestedSequencesThatEndWithoutWaitingAndDeepChainsGoOnInTheSameFrame) {
    t.startSequence(t.outer());
    EXPECT_EQ(t.trace, (std::vector<std::string>{"outer begin", "middle begin", "instant 1", "child begin"}));
    // 30 frames, just enough for the child's 0.5 s wait.
    world.runFor(0.5);
    // The child's end runs the rest of both parents in the frame it ends, up to the next wait.
    EXPECT_EQ(t.trace,
              (std::vector<std::string>{"outer begin", "middle begin", "instant 1", "child begin",
                                        "child end", "instant 2", "middle end", "instant 3", "outer end"}));
    world.frame(1.0f / 60);
    EXPECT_EQ(t.trace.back(), "outer next frame");
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(TimingTest, ManyNestedSequencesInARowDoNotGrowTheStack) {
    t.startSequence(t.manyInstant(200000));
    // No frame has run: all 200000 children ran one after another inside startSequence. Each has
    // to give back its stack before the next begins, as nesting that deep could overflow it.
    EXPECT_EQ(t.fired, 200000);
    EXPECT_EQ(t.trace, std::vector<std::string>{"all done"});
}

TEST_F(TimingTest, SequencesStopWithDeactivationOrDestructionButNotWithDisabling) {
    t.startSequence(t.forever());
    world.runFrames(2);
    // One tick from startSequence and one from each of the two frames.
    EXPECT_EQ(t.trace.size(), 3u);
    t.setEnabled(false);
    world.runFrames(2);
    EXPECT_EQ(t.trace.size(), 5u) << "disabling does not stop a sequence";
    obj.setActive(false);
    world.runFrames(2);
    EXPECT_EQ(t.trace.size(), 5u);
    obj.setActive(true);
    world.runFrames(2);
    EXPECT_EQ(t.trace.size(), 5u) << "a stopped sequence does not come back";

    // The object is active again, so a new sequence can start; destroying the object then has to
    // end it.
    t.startSequence(t.forever());
    obj.destroy();
    world.runFrames(3);
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(TimingTest, StartingOnAnInactiveObjectIsAnError) {
    LogCapture log;
    obj.setActive(false);
    t.startSequence(t.forever());
    // Calling forever() only makes the sequence. Its body would begin in startSequence, which
    // refuses, so not even the first tick is recorded.
    EXPECT_TRUE(t.trace.empty());
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Coroutine couldn't be started because the game object 'T' is inactive!"));
}
