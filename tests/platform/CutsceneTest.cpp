/*
 * Plays small cutscene assets, written as JSON text, in a headless world and checks what they do
 * to scene objects. Each fixture test parses an asset, gives it to the player of a freshly loaded
 * scene, then moves time by jumping with setTime or by running frames. The effects are read from
 * the active flags of two objects, the counters of an event target and the camera position.
 * Parsing comes first and has its own error path. Missing targets are found later, at play,
 * because only then is there a scene to search.
 */
#include <gtest/gtest.h>

#include "platform/Cutscene.h"
#include "platform/Log.h"
#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;

namespace {

// A failed parse is recorded but does not stop the test, so the caller may get a null asset. The
// parser's own message is printed with the failure.
std::shared_ptr<const CutsceneAsset> parseAsset(const std::string& name, const char* text) {
    std::string err;
    auto a = CutsceneAsset::parse(Json::parse(text), name, err);
    EXPECT_TRUE(a) << err;
    return a;
}

// A scene with a director, two cutscene objects and an event target.
struct CutsceneFixture : ::testing::Test {
    JournalScope journal;
    World world;
    CutscenePlayer* player = nullptr;
    SceneObject* bus = nullptr;
    SceneObject* kids = nullptr;
    Recorder* target = nullptr;

    void SetUp() override {
        // Both cutscene objects start inactive, so an active flag seen later can only come from a
        // track.
        world.assets().addScene("S", R"({"objects": [
            {"name": "Director", "components": [{"type": "CutscenePlayer"}]},
            {"name": "Cutscenes", "children": [{"name": "Bus", "active": false}, {"name": "Kids", "active": false}]},
            {"name": "Cam"},
            {"name": "Target", "components": [{"type": "Recorder"}]}]})");
        ASSERT_TRUE(world.loadSceneNow("S"));
        player = world.find("Director")->getComponent<CutscenePlayer>();
        bus = world.findByPath("Cutscenes/Bus");
        kids = world.findByPath("Cutscenes/Kids");
        target = world.find("Target")->getComponent<Recorder>();
        // One frame runs before the journal is emptied, so lines written while the scene starts up
        // do not mix with those of the test.
        world.runFrames(1);
        journal.journal.clear();
    }
};

// Timeline used by most tests: Bus is on from 2 to 5 s, Kids for the whole 10 s, a Ping comes at 3
// s and a Set of 7 at 9.5 s. The camera moves 10 units in 10 s, so its x equals the time in
// seconds.
const char* kBus = R"({"duration": 10.0,
    "activation": [{"target": "Cutscenes/Bus", "start": 2.0, "end": 5.0},
                   {"target": "Cutscenes/Kids", "start": 0.0, "end": 10.0}],
    "events": [{"time": 3.0, "calls": [{"target": "Target", "type": "Recorder", "op": "Ping"}]},
               {"time": 9.5, "calls": [{"target": "Target", "type": "Recorder", "op": "Set", "arg": 7}]}],
    "camera": [{"target": "Cam", "keys": [{"time": 0, "position": [0, 0, 0]},
                                          {"time": 10, "position": [10, 0, 0], "rotation": [0, 90, 0]}]}]})";

}  // namespace

TEST_F(CutsceneFixture, ActivationTracksHoldTheirObjectDuringStartToEndOnly) {
    player->play(parseAsset("Bus", kBus));
    EXPECT_EQ(player->duration(), 10.0);
    EXPECT_TRUE(kids->activeSelf()) << "a track starting at 0 is on at once";
    struct Case {
        double t;
        bool busOn;
    };
    // The start belongs to the track and the end does not: 2.0 is on, 5.0 is off. The last two
    // cases jump backwards, from 5.0 to 3.0 and then to 0.0, so the state must follow from the
    // time alone and not from the direction of travel.
    for (Case c : {Case{1.999999, false}, Case{2.0, true}, Case{4.999999, true}, Case{5.0, false},
                   Case{3.0, true}, Case{0.0, false}}) {
        player->setTime(c.t);
        EXPECT_EQ(bus->activeSelf(), c.busOn) << "t = " << c.t;
        EXPECT_EQ(player->time(), c.t);
    }
    // Halfway between the keys at 0 and 10 s, x is halfway from 0 to 10. No frame is run, so
    // setTime itself must place the camera.
    player->setTime(5.0);
    EXPECT_EQ(world.find("Cam")->transform().position().x, 5.0f) << "camera track follows setTime";
}

TEST_F(CutsceneFixture, EventsFireWhenPassedAndAgainAfterMovingBackButNotWhenSkipped) {
    player->play(parseAsset("Bus", kBus));
    // From 0 to 3.5 s only the event at 3 s is passed.
    world.runFor(3.5);
    EXPECT_EQ(target->pings, 1);
    player->setTime(2.0);  // back: the 3 s event comes again
    // 2.0 plus 1.5 gives 3.5, which passes 3 s a second time.
    world.runFor(1.5);
    EXPECT_EQ(target->pings, 2);
    player->setTime(9.0);  // forward over nothing; 9.5 still to come
    EXPECT_EQ(target->lastValue, 0);
    // 9.0 plus 0.6 gives 9.6, just past the event at 9.5 s.
    world.runFor(0.6);
    EXPECT_EQ(target->lastValue, 7);
    EXPECT_EQ(target->pings, 2) << "skipping forward fires nothing it jumped over";
}

TEST_F(CutsceneFixture, ReachingTheEndStopsWithEveryActivationObjectOff) {
    player->play(parseAsset("Bus", kBus));
    player->setTime(9.0);
    EXPECT_TRUE(kids->activeSelf());
    // Brings the time to about 9.9, still short of the end at 10. The next 0.2 s cross it, with
    // about 0.1 s to spare on both sides for the size of a frame step.
    world.runFor(0.9);
    EXPECT_TRUE(player->isPlaying());
    world.runFor(0.2);
    EXPECT_FALSE(player->isPlaying());
    // The Kids track ends exactly at the duration, so there is no moment after its end in which
    // the track could switch it off. Stopping has to do it.
    EXPECT_FALSE(kids->activeSelf());
    EXPECT_FALSE(bus->activeSelf());
    EXPECT_EQ(player->time(), 0.0);
    EXPECT_EQ(player->duration(), 10.0) << "the asset stays for reading";
    // The camera stays at its last key. Only the activation objects and the time are put back.
    EXPECT_EQ(world.find("Cam")->transform().position().x, 10.0f);
}

TEST_F(CutsceneFixture, TimeIsDoubleAndAdvancesWithScaledTime) {
    player->play(parseAsset("Bus", kBus));
    // As a double, 0.2f is about 0.20000000298, so the difference is 9.79999999702 and not 9.8. A
    // time kept as float could not hold that value, and the exact comparison would fail.
    player->setTime(10.0 - double(0.2f));
    EXPECT_EQ(player->time(), 9.799999997019768);
    player->setTime(1.0);
    world.setTimeScale(0);
    world.runFrames(30);
    EXPECT_EQ(player->time(), 1.0);
    // At half speed, 60 frames make one second of real time and half a second of cutscene time, so
    // 1.0 becomes 1.5. The steps are summed, hence the tolerance.
    world.setTimeScale(0.5f);
    world.runFrames(60);
    EXPECT_NEAR(player->time(), 1.5, 1e-6);
}

TEST_F(CutsceneFixture, ANewPlayReplacesTheRunningAssetAtOnce) {
    player->play(parseAsset("Bus", kBus));
    // The jump lands where Bus is on and skips the Ping at 3 s, so the count is still 0 when the
    // asset is replaced.
    player->setTime(3.5);
    ASSERT_TRUE(bus->activeSelf());
    auto other = parseAsset("Other", R"({"duration": 4.0,
        "activation": [{"target": "Cutscenes/Kids", "start": 0.0, "end": 4.0}],
        "events": [{"time": 0.0, "calls": [{"target": "Target", "type": "Recorder", "op": "Set", "arg": 3}]}]})");
    player->play(other);
    EXPECT_EQ(player->asset()->name, "Other");
    EXPECT_EQ(player->time(), 0.0);
    EXPECT_EQ(player->duration(), 4.0);
    EXPECT_FALSE(bus->activeSelf()) << "objects only the old asset drove are switched off";
    // Kids is driven by both assets, so it must end up on although the old asset lets go of it.
    EXPECT_TRUE(kids->activeSelf());
    world.runFor(4.5);
    EXPECT_EQ(target->pings, 0) << "the old asset's events are gone";
    // An event at time 0 fires too, although the play starts on it and never comes from before it.
    EXPECT_EQ(target->lastValue, 3);
    EXPECT_FALSE(kids->activeSelf());
}

TEST_F(CutsceneFixture, AnEventThatReplacesThePlayEndsTheOldEventLoop) {
    auto second = parseAsset("Second", R"({"duration": 2.0})");
    world.assets().addAsset("cutscene", "Second", second);
    // The event below calls Play without naming an asset, so the one to start is taken from this
    // field.
    player->playableAsset.ptr = second;
    player->play(parseAsset("First", R"({"duration": 1.0, "events": [
        {"time": 0.1, "calls": [{"target": "Director", "type": "CutscenePlayer", "op": "Play"}]},
        {"time": 0.1, "calls": [{"target": "Target", "type": "Recorder", "op": "Ping"}]}]})"));
    // Both events are due at 0.1 s. The first swaps the asset, and the second belongs to a list
    // that is no longer playing, so it must not run.
    world.runFor(0.2);
    EXPECT_EQ(player->asset()->name, "Second");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(target->pings, 0);
}

TEST(CutsceneBadInput, TracksPastTheDurationAreCutWithAnErrorNamingThem) {
    LogCapture log;
    std::string err;
    auto a = CutsceneAsset::parse(Json::parse(R"({"duration": 5,
        "activation": [{"target": "Cutscenes/Bus", "start": 1, "end": 8}],
        "events": [{"time": 6, "calls": []}]})"),
                                  "Lunch", err);
    // Stops here on a null asset, because the next lines read through it.
    ASSERT_TRUE(a) << err;
    // Values past the duration are repaired and not rejected: the track end goes from 8 to 5 and
    // the event from 6 to 5. Each repair logs an error with the track's index.
    EXPECT_EQ(a->activation[0].end, 5.0);
    EXPECT_EQ(a->events[0].time, 5.0);
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Cutscene \"Lunch\": activation track 0 (Cutscenes/Bus) end at 8 s is past the "
                             "duration 5 s; cut to it"));
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Cutscene \"Lunch\": event track 0 at 6 s is past the duration 5 s; cut to it"));

    // These cannot be repaired and give no asset: no duration, a negative one, an unknown key, a
    // track that ends before it starts, and a camera track without keys.
    for (const char* bad :
         {R"({"activation": []})", R"({"duration": -1})", R"({"duration": 1, "tracks": []})",
          R"({"duration": 1, "activation": [{"target": "A", "start": 2, "end": 1}]})",
          R"({"duration": 1, "camera": [{"target": "C", "keys": []}]})"}) {
        // Emptied each time, so a message left by the case before cannot pass for this one.
        err.clear();
        EXPECT_FALSE(CutsceneAsset::parse(Json::parse(bad), "Bad", err)) << bad;
        EXPECT_FALSE(err.empty()) << bad;
    }
}

TEST_F(CutsceneFixture, MissingTargetsAreLoggedAndTheRestPlays) {
    LogCapture log;
    player->play(parseAsset("Park", R"({"duration": 2,
        "activation": [{"target": "Cutscenes/Nope", "start": 0, "end": 1},
                       {"target": "Cutscenes/Bus", "start": 0, "end": 1}],
        "events": [{"time": 0.5, "calls": [{"target": "Gone", "type": "Recorder", "op": "Ping"}]}],
        "camera": [{"target": "NoCam", "keys": [{"time": 0, "position": [0, 0, 0]}]}]})"));
    EXPECT_TRUE(bus->activeSelf());
    EXPECT_TRUE(
        log.contains(LogLevel::Error,
                     "Cutscene \"Park\" on Director: activation track 0 has no target \"Cutscenes/Nope\""));
    EXPECT_TRUE(log.contains(LogLevel::Error,
                             "Cutscene \"Park\" on Director: camera track 0 has no target \"NoCam\""));
    // Only the start of the message is compared, up to the event track's index. The wording after
    // it is left open.
    bool eventLogged = false;
    for (auto& t : log.texts(LogLevel::Error))
        eventLogged |= t.rfind("Cutscene \"Park\" on Director: event track 0: ", 0) == 0;
    EXPECT_TRUE(eventLogged);
    // Runs past the 2 s duration, so the event with the missing target comes due and the play must
    // still reach its end.
    world.runFor(2.5);
    EXPECT_FALSE(player->isPlaying());
}

TEST(CutsceneAssets, LoadFromTheAssetFolderThroughAField) {
    World world;
    auto asset = parseAsset("Intro", R"({"duration": 3})");
    world.assets().addAsset("cutscene", "Intro", asset);
    // The field holds only the asset's name, which has to be resolved to the asset added above.
    // With playOnStart set, one frame is enough to have it playing.
    world.assets().addScene("S", R"({"objects": [{"name": "D", "components": [
        {"type": "CutscenePlayer", "fields": {"playableAsset": "Intro", "playOnStart": true}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    world.runFrames(1);
    auto* p = world.find("D")->getComponent<CutscenePlayer>();
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->duration(), 3.0);
}
