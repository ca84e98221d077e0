// The sound components: what they play, and when, as the AudioModule records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "mission/MissionFixture.h"
#include "platform/Audio.h"
#include "platform/Cutscene.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"
#include "sound/ContactSound.h"
#include "sound/CountdownTick.h"
#include "sound/EngineSound.h"
#include "sound/Footsteps.h"
#include "sound/LevelAmbience.h"
#include "sound/MotionSound.h"
#include "sound/MusicSelector.h"
#include "sound/ToggleSound.h"
#include "vehicles/DriveVehical.h"

using namespace engine;
using namespace game;

namespace {

// Makes a clip and adds it to the world's assets under its name, so a scene loaded later can refer
// to it by that name. The handle returned holds both the name and the clip, ready to be put into a
// component's field.
Asset<SoundClip> clip(World& world, const std::string& name, float length = 0.2f) {
    auto c = std::make_shared<SoundClip>();
    c->name = name;
    c->synth = name;
    c->length = length;
    world.assets().addAsset(SoundClip::assetKind, name, c);
    return Asset<SoundClip>{name, c};
}

// Returns the module's own list, not a copy: a reference kept by a test also shows the sounds
// played after it was taken.
std::vector<PlayedSound>& played(World& w) {
    return w.module<AudioModule>().played;
}

// Copies the clip names from the given entry on, which lets a test skip the sounds it has already
// checked.
std::vector<std::string> clipsPlayed(World& w, size_t from = 0) {
    std::vector<std::string> out;
    for (size_t i = from; i < played(w).size(); ++i) out.push_back(played(w)[i].clip);
    return out;
}

// A walker with footsteps, on grass to the east of x = 0 and on a house floor to the west of it.
// The clip names begin with Grass or Floor, so a test can tell from the name which surface was
// heard.
struct Walker : ::testing::Test {
    World world;
    SceneObject* nana;
    WalkingBody* body;
    Footsteps* steps;
    Walker() {
        world.createObject("Ground").addComponent<GroundPlane>();
        nana = &world.createObject("Nana");
        nana->transform().setPosition({0, 1, 0});
        nana->addComponent<CapsuleCollider>();
        nana->addComponent<RigidBody>().setFreezeRotation(true);
        body = &nana->addComponent<WalkingBody>();
        body->setSpeed(4);
        nana->addComponent<SoundSource>();
        steps = &nana->addComponent<Footsteps>();
        // At the walking speed of 4 this makes one step every 0.4 s.
        steps->strideLength = 1.6f;
        for (int i = 0; i < 4; ++i) steps->steps.push_back(clip(world, "Grass" + std::to_string(i)));
        // The house floor: a box 10 x 4 x 10 scaled to 20 units across, centred at x = -10.
        auto& house = world.createObject("House");
        house.transform().setPosition({-10, 0, 0});
        house.transform().setLocalScale({2, 1, 2});
        auto& floor = house.addComponent<GroundSurface>();
        for (int i = 0; i < 4; ++i) floor.steps.push_back(clip(world, "Floor" + std::to_string(i)));
        world.runFrames(1);
    }
};

}  // namespace

TEST_F(Walker, StepsComeAtTheStrideWhileWalkingAndSoundOfTheGroundUnderTheFeet) {
    nana->transform().setPosition({-15, 1, 0});
    world.runFrames(1);
    body->setMoveInput({1, 0});  // east, out of the house onto the grass
    world.runFor(4.0);
    body->setMoveInput({0, 0});
    world.runFor(1.0);
    auto& p = played(world);
    // 16 units walked at 1.6 a step, the first one soon after setting off: 10 steps.
    ASSERT_GE(p.size(), 9u);
    // The range allows one step either way, depending on when the first one falls.
    ASSERT_LE(p.size(), 11u);
    for (size_t i = 1; i < p.size(); ++i) {
        EXPECT_NEAR(p[i].time - p[i - 1].time, 0.4, 0.05) << "step " << i;
        // Holds for the change from floor to grass as well, since the names differ there anyway.
        EXPECT_NE(p[i].clip, p[i - 1].clip) << "never the same sound twice in a row";
        EXPECT_GE(p[i].pitch, 0.96f);
        EXPECT_LE(p[i].pitch, 1.04f);
    }
    // The house ends at x = -0.0; she crosses it about 3.75 s in.
    for (const auto& s : p) {
        // The position is worked out from the time of the step. The first step is taken to fall
        // 0.24 s after setting off, at about x = -14, and from there she covers 4 units a second.
        double x = -15 + 4 * (s.time - p.front().time + 0.24);
        // Steps within one unit of the edge are left out, since the position is only an estimate.
        // rfind with position 0 asks whether the name starts with the given word.
        if (x < -1) {
            EXPECT_EQ(s.clip.rfind("Floor", 0), 0u) << s.clip << " at x " << x;
        } else if (x > 1) {
            EXPECT_EQ(s.clip.rfind("Grass", 0), 0u) << s.clip << " at x " << x;
        }
    }
    // Stored as a number because p refers to the live list, which would grow along with any
    // further step.
    size_t after = p.size();
    world.runFor(1.0);
    EXPECT_EQ(p.size(), after) << "standing still is silent";
}

TEST_F(Walker, NoStepsWhenTheBodyIsCarriedOrMovedWithoutWalking) {
    // Moved by the game (a spawn point, the car's seat): no input, no steps.
    for (int i = 0; i < 60; ++i) {
        // This covers 5.9 units, more than three strides, so steps counted from distance alone
        // would be heard.
        nana->transform().setPosition({float(i) * 0.1f, 1, 0});
        world.runFrames(1);
    }
    // Riding: the body is kinematic while the car carries it, whatever the keys say.
    nana->getComponent<RigidBody>()->setKinematic(true);
    // The input is held this time, so the kinematic body is what has to keep the steps silent.
    body->setMoveInput({0, 1});
    for (int i = 0; i < 60; ++i) {
        nana->transform().setPosition({6, 1, float(i) * 0.2f});
        world.runFrames(1);
    }
    // The message is only put together when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(played(world).empty()) << clipsPlayed(world).front();
}

TEST(MotionSound, OpeningAndShuttingPlayOnceEachForDoorsAndDrawers) {
    World world;
    auto open = clip(world, "Open"), shut = clip(world, "Shut");
    // Builds an object with a source and both clips. The world owns it, so the pointer stays good
    // for the length of the test.
    auto make = [&](const char* name) {
        auto& o = world.createObject(name);
        o.addComponent<SoundSource>();
        auto& m = o.addComponent<MotionSound>();
        m.openClip = open;
        m.closeClip = shut;
        return &o;
    };
    SceneObject* door = make("Door");
    SceneObject* drawer = make("Drawer");
    // Set before the first frame, so that 10 degrees and not 0 is what the sound takes as shut.
    door->transform().setLocalEulerAngles({0, 10, 0});  // authored at any angle: that is shut
    world.runFrames(1);
    // The door swings to 90 degrees in small steps and back the way a door eases shut.
    for (float a = 10; a <= 100; a += 3) {
        door->transform().setLocalEulerAngles({0, a, 0});
        world.runFrames(1);
    }
    // The angle left to go shrinks by a tenth each frame, 90, 81, 72.9 and so on, and the loop
    // ends just short of 10. The closing sound thus has to come near the rest angle without
    // waiting for it to be met exactly, and the many tiny steps at the end must not set it off
    // again.
    for (float a = 100; a > 10.01f; a = 10 + (a - 10) * 0.9f) {
        door->transform().setLocalEulerAngles({0, a, 0});
        world.runFrames(1);
    }
    EXPECT_EQ(clipsPlayed(world), (std::vector<std::string>{"Open", "Shut"}));
    // A drawer slides out 0.4 and back.
    for (int i = 0; i <= 20; ++i) {
        drawer->transform().setLocalPosition({0, 0, 0.02f * float(i)});
        world.runFrames(1);
    }
    for (int i = 20; i >= 0; --i) {
        drawer->transform().setLocalPosition({0, 0, 0.02f * float(i)});
        world.runFrames(1);
    }
    // The first two entries belong to the door, so reading starts at the third.
    EXPECT_EQ(clipsPlayed(world, 2), (std::vector<std::string>{"Open", "Shut"}));
    EXPECT_EQ(played(world)[2].object, "Drawer");
}

TEST(ToggleSound, ThingsSwitchedOnAndOffSoundButHidingTheirHolderDoesNot) {
    World world;
    auto& nana = world.createObject("Nana");
    nana.addComponent<SoundSource>();
    auto& bag = nana.addChild("Bag");
    auto& tray = nana.addChild("Tray");
    // Both are off before the first frame, which makes off the state that later changes are
    // measured against.
    bag.setActive(false);
    tray.setActive(false);
    auto& t = nana.addComponent<ToggleSound>();
    t.watched = {Ref<SceneObject>(&bag), Ref<SceneObject>(&tray)};
    t.onClip = clip(world, "PickUp");
    t.offClip = clip(world, "PutDown");
    world.runFrames(1);
    EXPECT_TRUE(played(world).empty()) << "what is on at the start is not news";
    bag.setActive(true);
    world.runFrames(1);
    // Hiding the holder makes the bag inactive in the hierarchy, but the bag's own switch stays
    // on. Neither the hiding nor the showing again may sound.
    nana.setActive(false);  // a cutscene hides the player
    world.runFrames(3);
    nana.setActive(true);
    world.runFrames(1);
    bag.setActive(false);
    tray.setActive(true);  // one thing for another in one step
    world.runFrames(1);
    tray.setActive(false);
    world.runFrames(1);
    // The first PickUp is the bag. The second is the swap, where the bag going off in the same
    // step as the tray going on gives no PutDown of its own. The PutDown is the tray at the end.
    EXPECT_EQ(clipsPlayed(world), (std::vector<std::string>{"PickUp", "PickUp", "PutDown"}));
}

TEST(ContactSound, SomethingSolidFallingInSplashesOncePerCooldown) {
    World world;
    world.createObject("Ground").addComponent<GroundPlane>();
    auto& lake = world.createObject("Lake");
    lake.transform().setPosition({0, 0.5f, 0});
    auto& water = lake.addComponent<BoxCollider>();
    water.setSize({10, 1, 10});
    // The water is a trigger filling y 0 to 1, so the crates fall into it instead of landing on
    // top.
    water.setTrigger(true);
    lake.addComponent<SoundSource>();
    auto& splash = lake.addComponent<ContactSound>();
    splash.clip = clip(world, "Splash");
    // A ghost (a trigger with no body) drifts in: nothing.
    auto& ghost = world.createObject("Ghost");
    ghost.transform().setPosition({0, 0.5f, 0});
    // It sits inside the water from the beginning and has no rigid body, so it does not count as
    // something falling in.
    ghost.addComponent<SphereCollider>().setTrigger(true);
    world.runFor(0.5);
    EXPECT_TRUE(played(world).empty());
    // A crate and a second one right after it: one splash.
    for (float x : {1.0f, 2.0f}) {
        // Both crates start at the same height and reach the water together, so the second one
        // falls within the cooldown of the first.
        auto& crate = world.createObject("Crate");
        crate.transform().setPosition({x, 3, 0});
        crate.addComponent<BoxCollider>();
        crate.addComponent<RigidBody>();
    }
    world.runFor(2.0);
    EXPECT_EQ(clipsPlayed(world), std::vector<std::string>{"Splash"});
}

namespace {
// A drivable car with a looping engine clip, and a driver on a separate object whose status tells
// the engine sound whether someone is sitting in the car. The audio output is attached so that the
// commands meant for the mixer can be read as well as the list of played sounds.
struct Car : ::testing::Test {
    World world;
    SceneObject* car;
    VehicleController* vc;
    SoundSource* engine;
    EngineSound* sound;
    DriveVehical* driver;
    Car() {
        world.createObject("Ground").addComponent<GroundPlane>();
        car = &world.createObject("Car");
        car->transform().setPosition({0, 0.8f, 0});
        car->addComponent<BoxCollider>().setSize({2, 1, 4});
        car->addComponent<RigidBody>().setMass(1200);
        vc = &car->addComponent<VehicleController>();
        engine = &car->addComponent<SoundSource>();
        engine->setClip(clip(world, "Engine", 2).ptr);
        engine->setLoop(true);
        auto& nana = world.createObject("Nana");
        driver = &nana.addComponent<DriveVehical>();
        sound = &car->addComponent<EngineSound>();
        sound->driver = Ref<DriveVehical>(driver);
        world.module<AudioModule>().attachOutput();
        world.runFrames(1);
    }
    // Fetches the commands gathered since the last call, so a test can look at one stretch of time
    // by itself.
    std::vector<AudioCommand> take() {
        std::vector<AudioCommand> out;
        world.module<AudioModule>().takeCommands(out);
        return out;
    }
};
}  // namespace

TEST_F(Car, TheEngineRunsWhileSomeoneSitsAndItsPitchFollowsTheSpeed) {
    EXPECT_TRUE(clipsPlayed(world).empty()) << "an empty car is quiet, whatever the source would do";
    // The result is dropped on purpose: the commands from the setup must not mix with those
    // checked below.
    take();
    // The status is set directly, without the walk to the car, since it is what the engine sound
    // goes by.
    driver->playerCarStatus = PlayerCarStatus::Sit;
    world.runFor(1.0);
    ASSERT_EQ(clipsPlayed(world), std::vector<std::string>{"Engine"});
    EXPECT_TRUE(sound->running());
    float idle = engine->pitch();
    // Nobody has pressed the throttle yet, so after a second the pitch and the volume should have
    // settled at their idle values.
    EXPECT_NEAR(idle, sound->idlePitch, 0.05f);
    EXPECT_NEAR(engine->volume(), sound->idleVolume, 0.05f);
    vc->setInput(1, 0);
    world.runFor(4.0);
    EXPECT_GT(vc->speed(), 5.0f);
    EXPECT_GT(engine->pitch(), idle + 0.3f) << "revs up with the speed";
    EXPECT_GT(engine->volume(), sound->idleVolume + 0.1f);
    // The mixer hears the same.
    float lastPitch = 0;
    // Only the last update is kept, as that is the one to match the source's pitch now.
    for (auto& c : take())
        if (c.kind == AudioCommand::Kind::Update) lastPitch = c.pitch;
    EXPECT_FLOAT_EQ(lastPitch, engine->pitch());
    // Climbing out: the engine fades away and stops.
    vc->setInput(0, 0, 1);
    driver->playerCarStatus = PlayerCarStatus::OutCar;
    // Two seconds leave time for the fade, after which the source itself must have stopped and not
    // just gone quiet.
    world.runFor(2.0);
    EXPECT_FALSE(sound->running());
    EXPECT_FALSE(engine->isPlaying());
    bool stopped = false;
    for (auto& c : take()) stopped |= c.kind == AudioCommand::Kind::Stop;
    EXPECT_TRUE(stopped);
}

TEST(CountdownTick, TicksEachOfTheLastTenSecondsHigherInTheLastThreeAndOnlyWhileCounting) {
    mission_test::Mission m(1);
    auto& o = m.world.createObject("Sounds");
    o.addComponent<SoundSource>();
    auto& tick = o.addComponent<CountdownTick>();
    tick.clip = clip(m.world, "Tick");
    m.begin();
    m.gm->Timer = 12.5f;
    m.world.runFor(4.0);  // 8.5 left: ticks at 10 and 9
    EXPECT_EQ(tick.ticks(), 2);
    // The count is held at 8.5, so three seconds pass without reaching 8 and without a tick.
    m.gm->Timer_Stop();  // a cutscene
    m.world.runFor(3.0);
    EXPECT_EQ(tick.ticks(), 2);
    m.gm->Timer_Start();
    m.world.runFor(10.0);  // on to the end: 8 .. 1
    // The two ticks from before and the eight from 8 down to 1 make ten. The end of the count at 0
    // adds none.
    EXPECT_EQ(tick.ticks(), 10);
    std::vector<float> pitches;
    // The list holds the sounds of the whole mission world, so the ticks are picked out by their
    // clip.
    for (auto& p : played(m.world))
        if (p.clip == "Tick") pitches.push_back(p.pitch);
    ASSERT_EQ(pitches.size(), 10u);
    // Entries 0 to 6 are the seconds 10 to 4 at normal pitch. Entries 7 to 9 are the seconds 3, 2
    // and 1 at the urgent one.
    for (size_t i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(pitches[i], i < 7 ? 1.0f : tick.urgentPitch) << i;
}

TEST(CountdownTick, AWonLevelIsSilent) {
    mission_test::Mission m(1);
    auto& o = m.world.createObject("Sounds");
    o.addComponent<SoundSource>();
    auto& tick = o.addComponent<CountdownTick>();
    tick.clip = clip(m.world, "Tick");
    m.begin();
    m.gm->Timer = 9.5f;
    // With the level still being counted, three seconds from 9.5 would tick at 9, 8 and 7. The
    // active win object has to keep them silent.
    m.win->setActive(true);
    m.world.runFor(3.0);
    EXPECT_EQ(tick.ticks(), 0);
}

TEST(MusicSelector, TheLevelChoosesTheLoopAndCutscenesAndJinglesDipIt) {
    struct Case {
        int level;
        const char* music;
    };
    // Night starts at entry 13 of the list. Level 13 must already get it, which shows that the
    // level number is the index itself, with no 1 taken off. Level 14 is the last entry.
    for (Case c : {Case{3, "Day"}, Case{13, "Night"}, Case{14, "Night"}}) {
        mission_test::Mission m(c.level);
        auto& o = m.world.createObject("Sounds");
        auto& sel = o.addComponent<MusicSelector>();
        sel.music = clip(m.world, "Day");
        for (int i = 0; i < 15; ++i)
            sel.levelMusic.push_back(i >= 13 ? clip(m.world, "Night") : clip(m.world, "Day"));
        m.begin();
        m.world.runFrames(1);
        auto& audio = m.world.module<AudioModule>();
        ASSERT_NE(audio.music(), nullptr);
        EXPECT_EQ(audio.music()->name, c.music) << "level " << c.level;
        EXPECT_FLOAT_EQ(audio.musicGain(), sel.duckedGain) << "under the level's opening cutscene";
        // The players are stopped by hand, as the opening cutscene would otherwise hold the music
        // down. One more frame lets the selector notice.
        for (auto* p : m.world.findComponents<CutscenePlayer>()) p->stop();
        m.world.runFrames(1);
        EXPECT_FLOAT_EQ(audio.musicGain(), 1.0f);
        // A jingle dips it for its seconds of real time, even behind the fail panel's slow clock.
        m.world.setTimeScale(0.001f);
        sel.Duck(1.0f);
        m.world.runFrames(2);
        EXPECT_FLOAT_EQ(audio.musicGain(), sel.duckedGain);
        // At this time scale 1.2 s of running are only 0.0012 s of game time, so the dip of one
        // second can end only if it is counted in real time.
        m.world.runFor(1.2);
        EXPECT_FLOAT_EQ(audio.musicGain(), 1.0f);
        m.world.setTimeScale(1);
    }
}

TEST(MusicSelector, TheMusicDipsWhileACutscenePlaysAndGoesOnAcrossScenes) {
    World world;
    // The clip has to be among the assets before the scenes load, because they name their music as
    // text.
    auto menu = clip(world, "Menu");
    // The cutscene has no content beyond its length: two seconds of playing are all that the dip
    // needs.
    auto cut = std::make_shared<CutsceneAsset>();
    cut->name = "Cut";
    cut->duration = 2;
    world.assets().addScene("A", R"({"objects": [{"name": "Music", "components": [
        {"type": "MusicSelector", "fields": {"music": "Menu"}}, {"type": "CutscenePlayer"}]}]})");
    world.assets().addScene("B", R"({"objects": [{"name": "Music", "components": [
        {"type": "MusicSelector", "fields": {"music": "Menu"}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("A"));
    auto& audio = world.module<AudioModule>();
    audio.attachOutput();
    world.runFrames(2);
    world.find("Music")->getComponent<CutscenePlayer>()->play(cut);
    world.runFrames(2);
    EXPECT_LT(audio.musicGain(), 0.5f);
    // The cutscene lasts 2 s, so after another 2.5 s it is over and the gain has had time to come
    // back.
    world.runFor(2.5);
    EXPECT_FLOAT_EQ(audio.musicGain(), 1.0f) << "back up after the cutscene";
    std::vector<AudioCommand> before;
    // Takes away the commands up to here, among them the first start of the music, so that the
    // second list covers the scene change alone.
    audio.takeCommands(before);
    ASSERT_TRUE(world.loadScene("B"));
    // loadScene, unlike loadSceneNow, is followed by frames in which the change takes place.
    world.runFrames(3);
    EXPECT_EQ(audio.music()->name, "Menu");
    std::vector<AudioCommand> after;
    audio.takeCommands(after);
    for (auto& c : after)
        EXPECT_NE(c.kind, AudioCommand::Kind::Start) << "the same loop goes on, not again from the top";
}

TEST(LevelAmbience, TheLevelChoosesTheLoopThatPlaysUnderEverything) {
    for (auto [level, expected] : {std::pair{2, "Birds"}, std::pair{14, "Crickets"}}) {
        mission_test::Mission m(level);
        auto& o = m.world.createObject("Ambience");
        auto& src = o.addComponent<SoundSource>();
        auto& amb = o.addComponent<LevelAmbience>();
        // Both loops, 12 s and 8 s, are shorter than the 20 s run below, so either one has to wrap
        // round at least once.
        amb.clip = clip(m.world, "Birds", 12);
        for (int i = 0; i < 15; ++i)
            amb.levelClips.push_back(i >= 13 ? clip(m.world, "Crickets", 8) : amb.clip);
        m.begin();
        // The test gives the source no clip, so whatever is found here was put there by the
        // ambience component.
        ASSERT_NE(src.clip(), nullptr);
        EXPECT_EQ(src.clip()->name, expected) << "level " << level;
        EXPECT_TRUE(src.loop());
        m.world.runFor(20);
        EXPECT_TRUE(src.isPlaying()) << "a loop goes on";
        int starts = 0;
        for (auto& p : played(m.world)) starts += p.clip == expected;
        // Wrapping round is not a new play: the clip is listed once, however often it repeats.
        EXPECT_EQ(starts, 1);
    }
}
