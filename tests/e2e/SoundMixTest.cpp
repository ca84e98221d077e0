// The sound of real levels: the headless runner's mix (--audio-out) of scripted play, read back
// and measured against what the game says it played.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/Script.h"
#include "app/audio/GameAudio.h"
#include "app/audio/Mixer.h"
#include "app/audio/SoundBank.h"
#include "frontend/Menu.h"
#include "mission/GameManager.h"
#include "platform/AdsSdk.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "sound/LevelAmbience.h"
#include "sound/MusicSelector.h"
#include "support/Run.h"
#include "support/TempDir.h"

namespace {

using app::audio::Sound;

struct Mix {
    Sound mix;
    std::vector<engine::PlayedSound> played;
    bool ok = false;
};

std::string levelScript(const char* name) {
    return std::string(NANADAY_SOURCE_DIR) + "/tests/e2e/scripts/" + name;
}

// The headless runner's set-up in this process: the world at a stored level in `scene`, its
// front-end gate and the sound rendered to a WAV file.
struct Session {
    testing_support::TempDir dir;
    app::Options options;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<app::FrontEndGate> gate;
    std::unique_ptr<app::audio::GameAudio> sound;

    Session(int level, const std::string& scene, const std::function<void(engine::World&)>& before = {}) {
        std::ofstream(dir.path / "settings.json")
            << R"({"format": "nanaday-settings", "version": 1, "values": {"CurentLevel": )" << level << "}}";
        options.scenesDir = std::string(NANADAY_SOURCE_DIR) + "/scenes";
        options.saveDir = dir.path.string();
        options.scene = scene;
        auto host = app::headlessHost(options);
        host->defaultPopupAnswer = std::nullopt;
        world = app::startWorld(options, "nanaday", std::move(host), true);
        if (!world) return;
        if (before) before(*world);
        gate = std::make_unique<app::FrontEndGate>(*world);
        sound = std::make_unique<app::audio::GameAudio>(*world, options.scenesDir);
        std::string error;
        EXPECT_TRUE(sound->renderTo(dir.path / "mix.wav", error)) << error;
        gate->setFrameObserver([this](float dt, bool held) { sound->afterFrame(dt, held); });
    }
    void runFor(double seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5); ++i) gate->frame(1.0f / 60);
    }
    Mix finish(bool ok) {
        Mix r;
        r.ok = ok;
        std::string error;
        EXPECT_TRUE(sound->finish(error)) << error;
        gate->setFrameObserver(nullptr);
        r.played = world->module<engine::AudioModule>().played;
        EXPECT_TRUE(app::audio::readWav(dir.path / "mix.wav", r.mix, error)) << error;
        return r;
    }
};

// Plays a script at a stored level in `scene`; `before` may change the world once the scene is
// loaded, before its first frame.
Mix play(const std::string& scriptPath, int level, const std::string& scene = "GamePlay",
         const std::function<void(engine::World&)>& before = {}) {
    Session s(level, scene, before);
    if (!s.world) return Mix{};
    std::string error;
    auto script = app::Script::load(scriptPath, error);
    EXPECT_TRUE(script) << error;
    if (!script) return Mix{};
    auto result = script->run(*s.gate);
    for (auto& f : result.failures) ADD_FAILURE() << f;
    return s.finish(result.ok);
}

// RMS level in dBFS of the mix between two times (both channels).
double levelDb(const Sound& s, double from, double to) {
    size_t a = size_t(std::max(0.0, from) * app::audio::kSampleRate),
           b = size_t(std::max(0.0, to) * app::audio::kSampleRate);
    b = std::min(b, s.frames());
    double sum = 0;
    size_t n = 0;
    for (size_t i = a; i < b; ++i, ++n)
        sum += double(s.at(i, 0)) * s.at(i, 0) + double(s.at(i, 1)) * s.at(i, 1);
    return n ? 10 * std::log10(sum / double(2 * n) + 1e-20) : -200;
}

// The music and the ambience are beds under everything: without them, silence is silence.
void silenceMusic(engine::World& w) {
    for (auto* m : w.findComponents<game::MusicSelector>()) m->volume = 0;
    for (auto* a : w.findComponents<game::LevelAmbience>())
        if (auto* s = a->sceneObject().getComponent<engine::SoundSource>()) s->setVolume(0);
}

// A frame's sounds are heard from the start of the frame's stretch of the mix: a sound started
// during a frame that ends at time t begins at t - 1/60; one started between frames (a script's
// press), at t.
constexpr double kFrame = 1.0 / 60;

}  // namespace

// Every sound the game starts is in the mix at that moment, and nothing is in the mix that the
// game did not start: with the music off, each stretch of sound begins with one of them.
TEST(SoundMix, EachSoundIsHeardWhenTheGameStartsItAndOnlyThen) {
    Mix r = play(levelScript("level01.json"), 1, "GamePlay", silenceMusic);
    ASSERT_TRUE(r.ok);
    ASSERT_GT(r.mix.frames(), size_t(10 * app::audio::kSampleRate));
    std::vector<double> starts;
    int heard = 0;
    for (const auto& p : r.played) {
        if (p.bus == engine::SoundBus::Music || p.volume < 0.05f) continue;
        double at = p.unscaledTime - kFrame;
        starts.push_back(at);
        EXPECT_GT(levelDb(r.mix, at, at + 0.04), -60) << p.clip << " at " << p.unscaledTime;
        ++heard;
    }
    EXPECT_GT(heard, 20) << "steps, clicks, the sting, pick-ups, the jingle";
    // Onsets: a 10 ms window well above the one before it after a quiet stretch.
    const double win = 0.01;
    int onsets = 0;
    for (double t = win; t + win < r.mix.length(); t += win) {
        bool quietBefore = levelDb(r.mix, t - win, t) < -75;
        if (!quietBefore || levelDb(r.mix, t, t + win) < -55) continue;
        ++onsets;
        bool explained = false;
        for (double s : starts) explained |= t >= s - win - 0.002 && t <= s + kFrame + win;
        EXPECT_TRUE(explained) << "sound at " << t << " s that the game did not start";
    }
    EXPECT_GT(onsets, 5);
}

// Sound off from the outset: the whole mix is silence, though the game plays its sounds.
TEST(SoundMix, WithTheSoundOffTheMixIsSilent) {
    engine::SoundListener::setVolume(0);
    Mix r = play(levelScript("level01.json"), 1);
    engine::SoundListener::setVolume(1);
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.played.size(), 20u);
    float loudest = 0;
    for (float v : r.mix.samples) loudest = std::max(loudest, std::abs(v));
    EXPECT_EQ(loudest, 0.0f);
}

// The menu's sound switch mutes everything, the music too, and brings it back.
TEST(SoundMix, TheMenusSoundSwitchMutesTheMusicAndBringsItBack) {
    Session s(0, "Main Menu");
    ASSERT_TRUE(s.world);
    auto* menu = s.world->findComponent<game::Menu>();
    ASSERT_NE(menu, nullptr);
    s.runFor(3);
    menu->VolumeOnOff();
    s.runFor(3);
    menu->VolumeOnOff();
    s.runFor(3);
    Mix r = s.finish(true);
    engine::SoundListener::setVolume(1);
    EXPECT_GT(levelDb(r.mix, 1.5, 3.0), -35) << "the menu's music";
    EXPECT_LT(levelDb(r.mix, 3.2, 6.0), -120) << "muted";
    EXPECT_GT(levelDb(r.mix, 6.5, 9.0), -35) << "back";
}

// The player's volumes from the options overlay: the master slider half way is 12 dB down, no music
// volume silences the menu's music, and both come back; the menu's sound switch still mutes all.
TEST(SoundMix, ThePlayersVolumesScaleTheMixAndTheMusic) {
    Session s(0, "Main Menu");
    ASSERT_TRUE(s.world);
    s.runFor(3);
    s.sound->setPlayerVolumes(0.5f, 1.0f);
    s.runFor(3);
    s.sound->setPlayerVolumes(1.0f, 0.0f);
    s.runFor(3);
    s.sound->setPlayerVolumes(1.0f, 1.0f);
    s.runFor(3);
    // The menu's sound switch wins over whatever the player's volumes do meanwhile.
    auto* menu = s.world->findComponent<game::Menu>();
    ASSERT_NE(menu, nullptr);
    menu->VolumeOnOff();
    s.runFor(1);
    s.sound->setPlayerVolumes(0.8f, 0.8f);
    s.runFor(1);
    s.sound->setPlayerVolumes(1.0f, 1.0f);
    s.runFor(1);
    Mix r = s.finish(true);
    engine::SoundListener::setVolume(1);
    double full = levelDb(r.mix, 1.5, 3.0), half = levelDb(r.mix, 4.5, 6.0);
    EXPECT_NEAR(half, full - 12.04, 1.0) << "full " << full << " dB, half " << half << " dB";
    EXPECT_LT(levelDb(r.mix, 6.5, 9.0), -120) << "the menu has only its music";
    EXPECT_NEAR(levelDb(r.mix, 10.5, 12.0), full, 3.0) << "back";
    EXPECT_LT(levelDb(r.mix, 12.2, 15.0), -120) << "sound off stays off";
}

// The headless runner hears the player's options as a window does: the stored master volume from
// the start, and the music volume the options overlay turns down (keys: F1, down, left).
TEST(SoundMix, TheRunnersMixFollowsThePlayersStoredAndChangedVolumes) {
    testing_support::TempDir dir;
    std::ofstream(dir.path / "turn_down.json") << R"({"steps": [{"wait": 2}, {"key": "f1"},
        {"expect": {"optionsOpen": true}}, {"key": "down"}, {"key": "left"}, {"key": "left"},
        {"key": "left"}, {"key": "left"}, {"key": "left"}, {"key": "left"}, {"key": "left"},
        {"key": "left"}, {"key": "left"}, {"key": "left"}, {"wait": 2}]})";
    auto run = [&](const char* name, const char* options) {
        std::filesystem::path save = dir.path / name;
        std::filesystem::create_directories(save);
        if (options)
            std::ofstream(save / "options.json")
                << R"({"format": "nanaday-options", "version": 1, "values": )" << options << "}";
        std::string out;
        EXPECT_EQ(
            testing_support::runCommand(
                std::string(NANADAY_TEST_BINARY_DIR) +
                    "/app/nanaday --headless --scene 'Main Menu' --save-dir " + save.string() + " --script " +
                    (dir.path / "turn_down.json").string() + " --audio-out " + (save / "mix.wav").string(),
                out),
            0)
            << out;
        Sound mix;
        std::string error;
        EXPECT_TRUE(app::audio::readWav(save / "mix.wav", mix, error)) << error;
        return mix;
    };
    Sound full = run("full", nullptr), half = run("half", R"({"masterVolume": 50})");
    double fullDb = levelDb(full, 0.5, 2.0), halfDb = levelDb(half, 0.5, 2.0);
    EXPECT_GT(fullDb, -35) << "the menu's music";
    EXPECT_NEAR(halfDb, fullDb - 12.04, 1.0) << "the stored master volume, from the start";
    EXPECT_LT(levelDb(full, 3.0, 4.0), -120) << "the music turned down to nothing";
    EXPECT_LT(levelDb(half, 3.0, 4.0), -120);
}

// An audio device that does not pull at first (a page before the player's first tap) hears the
// game from where it is once it starts: the splash's chime of the wait is over, not started late,
// and the menu's music loop plays on.
TEST(SoundMix, ADeviceThatStartsLateHearsTheGameFromWhereItIs) {
    auto pull = [](app::audio::Mixer& device, double seconds) {
        Sound heard(2, size_t(seconds * app::audio::kSampleRate));
        device.render(heard.samples.data(), heard.frames());
        return heard;
    };
    {
        Session s(0, "Splash");
        ASSERT_TRUE(s.world);
        app::audio::Mixer* device = s.sound->addDeviceMixer();
        s.runFor(3.1);
        Mix r = s.finish(true);
        ASSERT_GT(levelDb(r.mix, 0, 1), -40) << "the chime plays in the splash";
        EXPECT_LT(levelDb(pull(*device, 0.5), 0, 0.5), -100) << "its time has passed";
    }
    Session s(0, "Main Menu");
    ASSERT_TRUE(s.world);
    app::audio::Mixer* device = s.sound->addDeviceMixer();
    s.runFor(3);
    s.finish(true);
    EXPECT_GT(levelDb(pull(*device, 0.5), 0, 0.5), -35) << "the menu's music";
}

// Pausing a level (the pause panel: time scale 0) holds the game's sounds, here the garden's birds
// with the music off, while the interface's clicks and the music play on; minimising the window
// holds everything, the music too.
TEST(SoundMix, APauseHoldsTheGameButNotTheInterfaceOrTheMusicAndMinimisingHoldsAll) {
    for (bool music : {false, true}) {
        SCOPED_TRACE(music ? "with the music" : "without the music");
        auto musicOff = [](engine::World& w) {
            for (auto* m : w.findComponents<game::MusicSelector>()) m->volume = 0;
        };
        Session s(1, "GamePlay", music ? std::function<void(engine::World&)>{} : musicOff);
        ASSERT_TRUE(s.world);
        s.runFor(5);
        auto* manager = s.world->findComponent<game::GameManager>();
        ASSERT_NE(manager, nullptr);
        manager->Pause();
        s.runFor(kFrame);
        if (auto* ads = s.world->findModule<engine::AdsTestNetwork>())
            ads->closeAd();  // the pause's interstitial
        s.runFor(2);
        auto* interface = s.world->find("Sounds/Interface");
        ASSERT_NE(interface, nullptr);
        interface->getComponent<engine::SoundSource>()->PlayOneShot("Click");
        s.runFor(1);
        s.gate->setMinimised(true);
        s.runFor(2);
        Mix r = s.finish(true);
        // The pause from 5 s (and one frame), the click between frames 2 s later.
        double at = 5 + kFrame, click = at + 2;
        if (!music) {
            EXPECT_GT(levelDb(r.mix, 4, 5), -70) << "the birds, before the pause";
            EXPECT_LT(levelDb(r.mix, at + 0.1, click - 0.001), -120) << "held in the pause";
            EXPECT_GT(levelDb(r.mix, click, click + 0.05), -50) << "a click in the pause";
            EXPECT_LT(levelDb(r.mix, click + 0.15, click + 1), -120);
        } else {
            EXPECT_GT(levelDb(r.mix, at + 0.1, click - 0.001), -35) << "the music plays on in the pause";
        }
        EXPECT_LT(levelDb(r.mix, click + 1.1, click + 3), -120) << "minimised";
    }
}

// Under a cutscene the music dips; after it, it comes back.
TEST(SoundMix, TheMusicIsDuckedUnderACutscene) {
    // Level 1's first cutscene comes two seconds in: the music starts at its full level for it.
    Mix r = play(levelScript("level01.json"), 1, "GamePlay", [](engine::World& w) {
        for (auto* m : w.findComponents<game::MusicSelector>()) m->fade = 0;
    });
    ASSERT_TRUE(r.ok);
    double cutscene = -1;
    for (const auto& p : r.played)
        if (p.clip == "Sting") {
            cutscene = p.unscaledTime - kFrame;  // Maid1stTalk, the level's first
            break;
        }
    ASSERT_GT(cutscene, 1.8);
    double before = levelDb(r.mix, cutscene - 1.6, cutscene - 0.1);
    double during = levelDb(r.mix, cutscene + 2.2, cutscene + 3.8);  // after the sting, before the end
    EXPECT_LT(during, before - 5) << "before " << before << " dB, during " << during << " dB";
    EXPECT_GT(during, -60) << "dipped, not gone";
}

// The headless mix is the same on every run, byte for byte.
TEST(SoundMix, AHeadlessRunsMixIsTheSameEveryTime) {
    testing_support::TempDir dir;
    std::ofstream(dir.path / "settings.json")
        << R"({"format": "nanaday-settings", "version": 1, "values": {"CurentLevel": 0}})";
    std::string bin = std::string(NANADAY_TEST_BINARY_DIR) +
                      "/app/nanaday --headless --scene GamePlay --save-dir " + dir.path.string() +
                      " --script " + NANADAY_SOURCE_DIR + "/tests/e2e/scripts/level00.json";
    std::string out;
    for (const char* name : {"a.wav", "b.wav"}) {
        std::filesystem::copy_file(dir.path / "settings.json", dir.path / "keep.json",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(testing_support::runCommand(bin + " --audio-out " + (dir.path / name).string(), out), 0)
            << out;
        std::filesystem::copy_file(dir.path / "keep.json", dir.path / "settings.json",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    auto read = [](const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    std::string a = read(dir.path / "a.wav"), b = read(dir.path / "b.wav");
    EXPECT_GT(a.size(), 44u + 48000u * 4) << "more than a second of sound";
    EXPECT_TRUE(a == b) << "the two mixes differ";
    // A file that cannot be written is a usage error with a clear message.
    EXPECT_EQ(
        testing_support::runCommand(bin + " --audio-out " + (dir.path / "no" / "dir.wav").string(), out), 2);
    EXPECT_NE(out.find("--audio-out: cannot write"), std::string::npos) << out;
    // So is a FIFO nobody reads, at once (opening it for writing would wait for a reader for ever).
    ASSERT_EQ(mkfifo((dir.path / "fifo.wav").c_str(), 0644), 0);
    EXPECT_EQ(testing_support::runCommand(bin + " --audio-out " + (dir.path / "fifo.wav").string(), out), 2);
    EXPECT_NE(out.find("it is a pipe nobody reads"), std::string::npos) << out;
}

// A window without an audio device (SDL's dummy driver here, whatever the machine has) plays on,
// silently, with one warning; its mix still goes to --audio-out (by real frame time, so only its
// length is known roughly).
TEST(SoundMix, AWindowWithoutAnAudioDeviceSaysSoOnceAndRecordsItsMix) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    testing_support::TempDir dir;
    std::string cmd =
        "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=dummy timeout 120 xvfb-run -a -s '-screen 0 "
        "1280x720x24' " +
        std::string(NANADAY_TEST_BINARY_DIR) + "/app/nanaday --scene 'Main Menu' --frames 90 --save-dir " +
        dir.path.string() + " --audio-out " + (dir.path / "window.wav").string();
    std::string out;
    ASSERT_EQ(testing_support::runCommand(cmd, out), 0) << out;
    size_t first = out.find("the game plays silently");
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.find("the game plays silently", first + 1), std::string::npos) << "said once: " << out;
    Sound mix;
    std::string error;
    ASSERT_TRUE(app::audio::readWav(dir.path / "window.wav", mix, error)) << error;
    EXPECT_GT(mix.frames(), 4800u) << "at least a tenth of a second";
    EXPECT_GT(levelDb(mix, 0, mix.length()), -60) << "the menu's music";
}
