/*
 * Tests sound at two levels. The first fixture reads the module's list of played sounds; the
 * second attaches an output and reads the queue of commands a mixer would receive. Sources, the
 * music calls and the listener all feed that queue. Some commands are queued inside the call and
 * others, such as pauses, listener volume and movement, during a frame, so those tests run a frame
 * before draining. Each drain empties the queue, which lets a test check one step at a time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Audio.h"
#include "platform/EventList.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"
#include "support/TempDir.h"

using namespace engine;

namespace {
// The listener's volume is static and would carry over into the next test, so the destructor puts
// it back to 1.
struct AudioFixture : ::testing::Test {
    World world;
    std::shared_ptr<SoundClip> click = std::make_shared<SoundClip>();
    AudioFixture() {
        click->name = "Click";
        click->length = 0.2f;
        world.assets().addAsset("clip", "Click", click);
    }
    ~AudioFixture() override { SoundListener::setVolume(1); }
    std::vector<PlayedSound>& played() { return world.module<AudioModule>().played; }
};
}  // namespace

TEST_F(AudioFixture, OneShotsPlayOnAnEnabledSourceAtTheListenerVolume) {
    auto& src = world.createObject("Menu").addComponent<SoundSource>();
    SoundListener::setVolume(0.5f);
    EXPECT_TRUE(src.playOneShot(click));
    ASSERT_EQ(played().size(), 1u);
    EXPECT_EQ(played()[0].clip, "Click");
    EXPECT_EQ(played()[0].object, "Menu");
    // The recorded volume already includes the listener: the source's 1 times 0.5.
    EXPECT_FLOAT_EQ(played()[0].volume, 0.5f);
    LogCapture cap;
    // A disabled source refuses the call, returns false and records nothing, so the list keeps its
    // one entry.
    src.setEnabled(false);
    EXPECT_FALSE(src.playOneShot(click));
    EXPECT_TRUE(cap.contains(LogLevel::Warning,
                             "Sound source on object \"Menu\" is disabled; cannot play \"Click\""));
    EXPECT_EQ(played().size(), 1u);
}

TEST_F(AudioFixture, ListenerVolumeStaysBetweenZeroAndOne) {
    // Values outside the range are clamped to the nearer end instead of being refused: 3 becomes 1
    // and -1 becomes 0.
    SoundListener::setVolume(3);
    EXPECT_FLOAT_EQ(SoundListener::volume(), 1.0f);
    SoundListener::setVolume(-1);
    EXPECT_FLOAT_EQ(SoundListener::volume(), 0.0f);
}

TEST_F(AudioFixture, SceneEventListsPlayAClipByNameAndEnablingAPlayOnAwakeSourcePlaysIt) {
    // The source starts disabled, so loading the scene plays nothing and the later setEnabled is
    // what sets it off. The scene gives no play-on-awake field, so the default applies.
    world.assets().addScene("S", R"({"objects":[
      {"name":"Machine","components":[{"type":"SoundSource","enabled":false,"fields":{"clip":"Click"}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    auto* src = world.find("Machine")->getComponent<SoundSource>();
    EXPECT_TRUE(played().empty());
    src->setEnabled(true);
    ASSERT_EQ(played().size(), 1u);
    EXPECT_FALSE(played()[0].oneShot);
    EXPECT_TRUE(src->isPlaying());
    world.runFor(0.3);
    EXPECT_FALSE(src->isPlaying()) << "the clip is 0.2 s long";

    // The operation receives the clip as text, as a scene's event list would pass it, and the name
    // is looked up among the assets.
    EXPECT_TRUE(callOperation(*src, "PlayOneShot", Arg{std::string("Click")}));
    ASSERT_EQ(played().size(), 2u);
    EXPECT_TRUE(played()[1].oneShot);
    LogCapture cap;
    // An unknown clip gives one warning and adds no entry.
    callOperation(*src, "PlayOneShot", Arg{std::string("Missing")});
    EXPECT_EQ(played().size(), 2u);
    EXPECT_EQ(cap.texts(LogLevel::Warning).size(), 1u);
}

// ---- what a front end's mixer is told

namespace {
using Kind = AudioCommand::Kind;

// The base class is built first, so world already exists when the audio reference is bound.
// Attaching queues the current states at once; draining them here lets each test start from an
// empty queue.
struct OutputFixture : AudioFixture {
    AudioModule& audio = world.module<AudioModule>();
    std::shared_ptr<SoundClip> hum = std::make_shared<SoundClip>();
    OutputFixture() {
        hum->name = "Hum";
        hum->length = 2;
        world.assets().addAsset("clip", "Hum", hum);
        audio.attachOutput();
        take();  // the states an output hears first
    }
    // Hands over the queued commands and leaves the queue empty, so a second call with nothing in
    // between returns nothing.
    std::vector<AudioCommand> take() {
        std::vector<AudioCommand> out;
        audio.takeCommands(out);
        return out;
    }
    static std::vector<Kind> kinds(const std::vector<AudioCommand>& cs) {
        std::vector<Kind> k;
        for (auto& c : cs) k.push_back(c.kind);
        return k;
    }
};
}  // namespace

TEST_F(OutputFixture, VoicesStartChangeAndStopWithTheirSource) {
    auto& o = world.createObject("Car");
    auto& src = o.addComponent<SoundSource>();
    src.setClip(hum);
    src.setLoop(true);
    src.setBus(SoundBus::Game);
    ASSERT_TRUE(src.play());
    auto start = take();
    // The clip, loop and bus set before play send nothing of their own; the Start command carries
    // them all.
    ASSERT_EQ(kinds(start), std::vector<Kind>{Kind::Start});
    EXPECT_TRUE(start[0].loop);
    EXPECT_EQ(start[0].clip->name, "Hum");
    uint32_t voice = start[0].voice;
    EXPECT_NE(voice, 0u);

    src.setPitch(1.5f);
    src.setVolume(0.4f);
    auto changes = take();
    // Each setter sends its own update, but an update carries the voice's full state: the second
    // one, sent for the volume, also holds the pitch of 1.5.
    ASSERT_EQ(kinds(changes), (std::vector<Kind>{Kind::Update, Kind::Update}));
    EXPECT_EQ(changes[1].voice, voice);
    EXPECT_FLOAT_EQ(changes[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(changes[1].volume, 0.4f);
    src.setPitch(9);
    EXPECT_FLOAT_EQ(src.pitch(), 4.0f) << "pitch stays within 0.1 .. 4";
    // Drops the update from the pitch change so that it is not mistaken for part of the one-shot
    // below.
    take();

    // A one-shot is a voice of its own; the source's loop goes on.
    src.playOneShot(click, 0.5f, 2.0f);
    auto shot = take();
    ASSERT_EQ(shot.size(), 1u);
    EXPECT_NE(shot[0].voice, voice);
    // The shot does not take over the source's loop setting, or it would never end.
    EXPECT_FALSE(shot[0].loop);
    EXPECT_FLOAT_EQ(shot[0].volume, 0.2f) << "source volume 0.4 x scale 0.5";
    // The scaled pitch would be 4 x 2 = 8, so the upper limit of 4 applies to the product as well
    // as to the source's own pitch.
    EXPECT_FLOAT_EQ(shot[0].pitch, 4.0f) << "source pitch x scale, capped";

    // Disabling, destroying and deactivating each stop the loop, once.
    o.setActive(false);
    auto stop = take();
    ASSERT_EQ(kinds(stop), std::vector<Kind>{Kind::Stop});
    EXPECT_EQ(stop[0].voice, voice);
    o.setActive(true);
    EXPECT_EQ(kinds(take()), std::vector<Kind>{Kind::Start}) << "playOnAwake: shown again, it plays again";
    src.setEnabled(false);
    // The repeated call changes nothing and must not send a second stop for a voice that is
    // already gone.
    src.setEnabled(false);
    EXPECT_EQ(kinds(take()), std::vector<Kind>{Kind::Stop});
}

TEST_F(OutputFixture, TheGameBusPausesWhileTheWorldIsStoppedAndTheListenerVolumeIsSent) {
    world.setTimeScale(0);
    // The pause is noticed during a frame, so changing the time scale alone sends nothing yet.
    world.runFrames(1);
    auto paused = take();
    ASSERT_EQ(kinds(paused), std::vector<Kind>{Kind::BusPause});
    EXPECT_TRUE(paused[0].paused);
    EXPECT_EQ(paused[0].bus, SoundBus::Game);
    // 0.001 is not zero but still counts as stopped; otherwise the game bus would resume here.
    world.setTimeScale(0.001f);  // behind the fail panel
    world.runFrames(1);
    EXPECT_TRUE(take().empty()) << "still stopped";
    world.setTimeScale(1);
    world.runFrames(1);
    auto resumed = take();
    ASSERT_EQ(resumed.size(), 1u);
    EXPECT_FALSE(resumed[0].paused);

    SoundListener::setVolume(0);
    world.runFrames(1);
    auto muted = take();
    ASSERT_EQ(kinds(muted), std::vector<Kind>{Kind::Listener});
    EXPECT_FLOAT_EQ(muted[0].volume, 0.0f);
    world.runFrames(1);
    EXPECT_TRUE(take().empty()) << "sent once per change";
}

TEST_F(OutputFixture, MusicOutlivesSceneLoadsAndOnlyAnotherClipCrossfades) {
    world.assets().addScene("A", R"({"objects":[{"name":"x"}]})");
    world.assets().addScene("B", R"({"objects":[{"name":"y"}]})");
    ASSERT_TRUE(world.loadSceneNow("A"));
    // Clears whatever the scene load queued, so the music's start is the only command read next.
    take();
    audio.playMusic(hum, 0.8f, 2.0f);
    auto first = take();
    ASSERT_EQ(kinds(first), std::vector<Kind>{Kind::Start});
    EXPECT_EQ(first[0].bus, SoundBus::Music);
    EXPECT_TRUE(first[0].loop);
    EXPECT_FLOAT_EQ(first[0].fade, 2.0f);
    // This load is carried out by the frames that follow. The empty queue checked below therefore
    // covers the scene change too: no stop for the music and no restart.
    ASSERT_TRUE(world.loadScene("B"));
    world.runFrames(2);
    audio.playMusic(hum, 0.8f);
    EXPECT_TRUE(take().empty()) << "the same clip goes on";
    audio.playMusic(click);
    auto swap = take();
    // The old voice is stopped before the new one starts, and the stop carries the voice number of
    // the first music start.
    ASSERT_EQ(kinds(swap), (std::vector<Kind>{Kind::Stop, Kind::Start}));
    EXPECT_EQ(swap[0].voice, first[0].voice);
    EXPECT_EQ(audio.music()->name, "Click");

    audio.setMusicGain(0.35f, 0.4f);
    audio.setMusicGain(0.35f, 0.4f);
    auto duck = take();
    ASSERT_EQ(kinds(duck), std::vector<Kind>{Kind::MusicDuck}) << "a gain already set is not sent again";
    EXPECT_FLOAT_EQ(duck[0].volume, 0.35f);
}

TEST_F(OutputFixture, SpatialSourcesFadeWithDistanceAndPanToTheirSide) {
    auto& cam = world.createObject("Cam");
    cam.setTag("MainCamera");
    cam.addComponent<Camera>();
    auto& tv = world.createObject("Tv");
    auto& src = tv.addComponent<SoundSource>();
    // Spatial sound is measured from the camera tagged MainCamera, which sits at the origin
    // looking along +z. The distances give full volume up to 2 and silence from 20 on.
    src.setSpatial(true);
    src.setDistances(2, 20);
    float gain = 0, pan = 0;
    const Transform* ear = SoundListener::transform();
    ASSERT_NE(ear, nullptr);
    struct Case {
        Vec3 at;
        float gainLo, gainHi, panLo, panHi;
    };
    // The cases cover inside the near distance, right on it, between the two, and beyond the far
    // one. At 8 units a straight line would give (20 - 8) / 18 = 0.67, so the band of 0.15 to 0.25
    // asks for a steeper fall. Pan reaches only about 0.8 to either side, and is 0 straight ahead.
    for (const Case& c :
         {Case{{0, 0, 1}, 1, 1, -0.01f, 0.01f}, Case{{2, 0, 0}, 1, 1, 0.79f, 0.81f},
          Case{{-8, 0, 0}, 0.15f, 0.25f, -0.81f, -0.79f}, Case{{0, 0, 25}, 0, 0, -0.01f, 0.01f}}) {
        src.gainAndPan(c.at, ear, gain, pan);
        EXPECT_GE(gain, c.gainLo) << c.at.x << "," << c.at.z;
        EXPECT_LE(gain, c.gainHi) << c.at.x << "," << c.at.z;
        EXPECT_GE(pan, c.panLo) << c.at.x << "," << c.at.z;
        EXPECT_LE(pan, c.panHi) << c.at.x << "," << c.at.z;
    }
    // A playing spatial loop follows its object.
    tv.transform().setPosition({1, 0, 0});
    src.setClip(hum);
    src.setLoop(true);
    src.play();
    auto start = take();
    ASSERT_EQ(start.size(), 1u);
    // At 1 unit the object is inside the near distance of 2, so the start is at full volume.
    EXPECT_FLOAT_EQ(start[0].volume, 1.0f);
    tv.transform().setPosition({10, 0, 0});
    // The source's new position is picked up during a frame, and one update carries both the lower
    // volume and the pan to the right.
    world.runFrames(1);
    auto moved = take();
    ASSERT_EQ(kinds(moved), std::vector<Kind>{Kind::Update});
    EXPECT_LT(moved[0].volume, 0.25f);
    EXPECT_GT(moved[0].pan, 0.7f);
    world.runFrames(1);
    EXPECT_TRUE(take().empty()) << "nothing moved";
}

TEST_F(AudioFixture, AnOutputAttachedLateHearsTheMusicAndTheLoopsThatPlay) {
    // Built on the plain fixture, because OutputFixture attaches its output before a test can play
    // anything.
    auto& audio = world.module<AudioModule>();
    auto hum = std::make_shared<SoundClip>();
    hum->name = "Hum";
    auto& src = world.createObject("Machine").addComponent<SoundSource>();
    src.setClip(hum);
    src.setLoop(true);
    src.play();
    src.playOneShot(click);
    audio.playMusic(click);
    audio.setMusicGain(0.5f);
    std::vector<AudioCommand> none;
    audio.takeCommands(none);
    EXPECT_TRUE(none.empty()) << "nothing queues without an output";
    // Attaching replays the lasting state, which is the running loops, the music and its gain, so
    // a mixer that joins late matches the game.
    audio.attachOutput();
    std::vector<AudioCommand> out;
    audio.takeCommands(out);
    int starts = 0, ducks = 0;
    for (auto& c : out) {
        // The comparison adds 1 when it is true and 0 when it is not.
        starts += c.kind == AudioCommand::Kind::Start;
        ducks += c.kind == AudioCommand::Kind::MusicDuck;
    }
    EXPECT_EQ(starts, 2) << "the music and the loop; the one-shot is over for a late listener";
    EXPECT_EQ(ducks, 1);
}

TEST(AudioAssets, AClipIsSynthesisedOrAFileAndABadOneIsRefused) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path / "assets" / "clip");
    struct Case {
        const char* name;
        const char* text;
        const char* error;  // empty: loads
    };
    // A case with an error text must be refused with a message containing it. No click.wav is ever
    // written, so the "File" clip loads without its sound file being present.
    const Case cases[] = {
        {"Synth", R"({"synth": "Click", "length": 0.09})", ""},
        {"File", R"({"file": "click.wav", "length": 0.2})", ""},
        {"Both", R"({"synth": "Click", "file": "click.wav"})", "either synthesised"},
        {"NotText", R"({"synth": 3})", "synth: expected a text"},
        {"Negative", R"({"synth": "Click", "length": -1})", "length: expected a number of seconds"},
    };
    for (const Case& c : cases)
        std::ofstream(dir.path / "assets" / "clip" / (std::string(c.name) + ".json")) << c.text;
    World::Options o;
    o.assetsRoot = dir.path;
    World world(std::move(o));
    for (const Case& c : cases) {
        std::string error;
        // The store returns assets without their type, and the static cast does no check. It
        // relies on the kind "clip" always holding a SoundClip.
        auto clip = std::static_pointer_cast<const SoundClip>(world.assets().asset("clip", c.name, error));
        if (std::string(c.error).empty()) {
            ASSERT_NE(clip, nullptr) << c.name << ": " << error;
            // None of the JSON texts has a name, so the clip takes its name from the asset.
            EXPECT_EQ(clip->name, c.name);
        } else {
            EXPECT_EQ(clip, nullptr) << c.name;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        }
    }
    std::string error;
    auto synth = std::static_pointer_cast<const SoundClip>(world.assets().asset("clip", "Synth", error));
    EXPECT_EQ(synth->synth, "Click");
    EXPECT_FLOAT_EQ(synth->length, 0.09f);
    auto file = std::static_pointer_cast<const SoundClip>(world.assets().asset("clip", "File", error));
    EXPECT_EQ(file->file, "click.wav");
}
