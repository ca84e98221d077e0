#include "app/audio/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "CountingNew.h"

using namespace app::audio;

namespace {

using K = MixCommand::Kind;

// A mono sound of `frames` frames at a constant level, or rising 0, 1/n, 2/n, ... when `ramp`.
Sound constant(size_t frames, float level, bool ramp = false) {
    Sound s(1, frames);
    for (size_t i = 0; i < frames; ++i) s.samples[i] = ramp ? level * float(i) / float(frames) : level;
    return s;
}

MixCommand start(uint32_t voice, const Sound* sound, float gain = 1, bool loop = false, uint8_t bus = 0) {
    MixCommand c;
    c.kind = K::Start;
    c.voice = voice;
    c.sound = sound;
    c.gain = gain;
    c.loop = loop;
    c.bus = bus;
    return c;
}

MixCommand cmd(K kind, uint32_t voice = 0) {
    MixCommand c;
    c.kind = kind;
    c.voice = voice;
    return c;
}

struct MixerFixture : ::testing::Test {
    Mixer mixer;
    std::vector<float> out;
    // Renders n frames; returns the left channel.
    std::vector<float> render(size_t n) {
        out.assign(n * 2, 9.0f);
        mixer.render(out.data(), n);
        std::vector<float> left(n);
        for (size_t i = 0; i < n; ++i) left[i] = out[2 * i];
        return left;
    }
    void post(const MixCommand& c) { ASSERT_TRUE(mixer.post(c)); }
};

float maxAbs(const std::vector<float>& v) {
    float m = 0;
    for (float x : v) m = std::max(m, std::abs(x));
    return m;
}

}  // namespace

TEST_F(MixerFixture, AOneShotPlaysOnceAtItsGainThenItsVoiceIsFree) {
    Sound s = constant(300, 0.5f);
    post(start(1, &s, 0.8f));
    auto l = render(600);
    EXPECT_NEAR(l[0], 0.4f, 1e-6) << "a fresh voice starts at its gain: attacks are not blunted";
    EXPECT_NEAR(l[299], 0.4f, 1e-6);
    EXPECT_EQ(l[300], 0.0f);
    EXPECT_EQ(l[599], 0.0f);
    EXPECT_EQ(out[1], out[0]) << "in the middle, both sides";
    EXPECT_EQ(mixer.activeVoices(), 0);
    EXPECT_EQ(mixer.framesRendered(), 600u);
}

TEST_F(MixerFixture, PitchIsThePlaybackRate) {
    Sound s = constant(400, 0.8f, true);  // 0 .. 0.798: below the limiter
    struct Case {
        float pitch;
        size_t lastFrame;  // the last output frame the sound reaches
    };
    for (Case c : {Case{2.0f, 199}, Case{0.5f, 799}, Case{1.0f, 399}}) {
        Mixer m;
        MixCommand st = start(1, &s);
        st.pitch = c.pitch;
        ASSERT_TRUE(m.post(st));
        std::vector<float> o(2 * 1000);
        m.render(o.data(), 1000);
        EXPECT_GT(o[2 * c.lastFrame], 0.8f * 0.99f) << "pitch " << c.pitch;
        EXPECT_EQ(o[2 * (c.lastFrame + 1)], 0.0f) << "pitch " << c.pitch;
        EXPECT_NEAR(o[2 * 10], 0.8f * 10 * c.pitch / 400, 1e-5)
            << "pitch " << c.pitch << ": read 10 frames in";
    }
}

TEST_F(MixerFixture, ALoopWrapsSeamlesslyUntilStoppedAndAStopFadesOut) {
    Sound s = constant(100, 0.5f);
    post(start(7, &s, 1, true));
    auto l = render(1000);
    for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(l[i], 0.5f, 1e-6) << i;
    MixCommand stop = cmd(K::Stop, 7);
    stop.fade = 0.01f;  // 480 frames
    post(stop);
    l = render(1000);
    for (size_t i = 1; i < 1000; ++i)
        ASSERT_LE(l[i], l[i - 1] + 1e-7f) << "no step up while fading, at " << i;
    EXPECT_GT(l[100], 0.3f) << "fades, does not cut";
    EXPECT_EQ(l[600], 0.0f) << "gone after its fade";
    EXPECT_EQ(mixer.activeVoices(), 0);
}

TEST_F(MixerFixture, GainChangesRampAndPanPutsTheSoundOnOneSide) {
    Sound s = constant(48000, 0.5f);
    post(start(1, &s, 1, true));
    render(256);
    MixCommand u = cmd(K::Update, 1);
    u.gain = 0;
    u.pitch = 1;
    post(u);
    auto l = render(512);
    EXPECT_LT(std::abs(l[1] - l[0]), 0.01f) << "one block's ramp, not a step";
    EXPECT_GT(l[100], 0.1f);
    EXPECT_EQ(l[300], 0.0f);

    u.gain = 1;
    u.pan = 1;
    post(u);
    render(512);
    render(16);
    EXPECT_NEAR(out[0], 0.0f, 1e-6) << "left";
    EXPECT_NEAR(out[1], 0.5f, 1e-6) << "right";
}

TEST_F(MixerFixture, APausedBusHoldsItsVoicesWhereTheyAreWhileTheOthersPlayOn) {
    Sound ramp = constant(48000, 1, true);
    Sound ui = constant(48000, 0.25f);
    post(start(1, &ramp, 1, false, 0));
    post(start(2, &ui, 1, false, 1));
    render(4800);
    MixCommand pause = cmd(K::BusPause);
    pause.bus = 0;
    pause.paused = true;
    post(pause);
    render(4800);  // the game bus fades out over 15 ms and then holds
    auto held = render(4800);
    for (float v : held) ASSERT_NEAR(v, 0.25f, 1e-6) << "only the interface bus is heard";
    pause.paused = false;
    post(pause);
    render(1440);  // 15 ms of fade-in
    auto resumed = render(16);
    // The ramp's voice went on from where it stopped: about 4800 + 720 + 1440 frames in, not 14400.
    float at = resumed[0] - 0.25f;
    EXPECT_GT(at, 6500.0f / 48000);
    EXPECT_LT(at, 7400.0f / 48000);
}

TEST_F(MixerFixture, TheListenerVolumeAndTheFrontEndPauseSilenceEverything) {
    Sound s = constant(48000, 0.5f);
    post(start(1, &s, 1, true, 2));
    post(start(2, &s, 1, true, 1));
    MixCommand master = cmd(K::Master);
    master.gain = 0;
    master.fade = 0.05f;
    post(master);
    render(4800);
    EXPECT_EQ(maxAbs(render(4800)), 0.0f);
    master.gain = 1;
    post(master);
    render(4800);
    MixCommand away = cmd(K::PauseAll);
    away.paused = true;
    post(away);
    render(4800);
    EXPECT_EQ(maxAbs(render(4800)), 0.0f);
    EXPECT_EQ(mixer.activeVoices(), 2) << "held, not stopped";
}

TEST_F(MixerFixture, AFullPoolGivesTheOldestOneShotsSlotToANewVoiceButKeepsLoopsAndMusic) {
    Sound s = constant(48000, 0.001f);
    post(start(1000, &s, 1, true, 0));
    post(start(1001, &s, 1, true, 2));
    for (uint32_t i = 0; i < uint32_t(Mixer::kVoices) + 10; ++i) {
        post(start(i + 1, &s));
        render(1);
    }
    EXPECT_EQ(mixer.activeVoices(), Mixer::kVoices);
    EXPECT_EQ(mixer.voicesStolen(), 12u);
    // The loops still answer to their voice numbers.
    post(cmd(K::Stop, 1000));
    post(cmd(K::Stop, 1001));
    render(2000);
    EXPECT_EQ(mixer.activeVoices(), Mixer::kVoices - 2);
}

TEST_F(MixerFixture, TheSumNeverClipsAndRenderingNeverAllocates) {
    Sound loud = constant(48000, 0.9f);
    for (uint32_t i = 1; i <= 40; ++i) post(start(i, &loud, 1, true));
    std::vector<float> l(9600);
    out.assign(2 * 9600, 0);
    testing_support::startCountingAllocations();
    mixer.render(out.data(), 9600);
    EXPECT_EQ(testing_support::stopCountingAllocations(), 0) << "the audio callback never allocates";
    for (size_t i = 0; i < 9600; ++i) l[i] = out[2 * i];
    EXPECT_LE(maxAbs(l), 0.8915f);
    EXPECT_GT(maxAbs(l), 0.85f) << "limited, not silenced";
    for (float v : l) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(MixerFixture, TheRingRefusesWhatDoesNotFitUntilTheAudioSideTakesIt) {
    size_t accepted = 0;
    while (mixer.post(cmd(K::Update, 1))) ++accepted;
    EXPECT_EQ(accepted, Mixer::kRingSize);
    render(1);
    EXPECT_TRUE(mixer.post(cmd(K::Update, 1)));
}

TEST_F(MixerFixture, CommandsThatMakeNoSenseAreIgnored) {
    Sound empty;
    MixCommand bad = start(1, &empty);
    post(bad);
    post(start(2, nullptr));
    MixCommand wrongBus = start(3, &empty);
    wrongBus.bus = 7;
    post(wrongBus);
    post(cmd(K::Stop, 99));
    post(cmd(K::Update, 98));
    EXPECT_EQ(maxAbs(render(512)), 0.0f);
    EXPECT_EQ(mixer.activeVoices(), 0);
}

// The game thread posts while the audio thread renders, as with a device's callback.
TEST(MixerThread, TheGameThreadPostsWhileTheAudioThreadRenders) {
    Mixer mixer;
    Sound s = constant(4800, 0.1f);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        std::vector<float> buf(2 * 512);
        while (!done.load()) mixer.render(buf.data(), 512);
        mixer.render(buf.data(), 512);
    });
    uint32_t next = 1;
    for (int frame = 0; frame < 2000; ++frame) {
        MixCommand c = start(next, &s, 0.5f, frame % 7 == 0);
        while (!mixer.post(c)) std::this_thread::yield();
        if (frame % 3 == 0) {
            MixCommand stop = cmd(K::Stop, next - 1);
            while (!mixer.post(stop)) std::this_thread::yield();
        }
        ++next;
    }
    done = true;
    audio.join();
    EXPECT_LE(mixer.activeVoices(), Mixer::kVoices);
    EXPECT_GT(mixer.framesRendered(), 0u);
}

// While the audio side does not pull, the game side mixes in its place: the commands are taken,
// a one-shot of the wait is over when the audio side starts, and a loop goes on where it is.
TEST_F(MixerFixture, StandingInForAnAudioSideThatDoesNotPullKeepsTheMixCurrent) {
    Sound ramp = constant(4800, 0.8f, true);  // 0.1 s rising, looped: its level tells where it is
    Sound shot = constant(2400, 0.1f);
    post(start(1, &ramp, 1, true));
    post(start(2, &shot));
    std::vector<float> away(2 * 3000);
    ASSERT_TRUE(mixer.renderInstead(away.data(), 3000));
    EXPECT_EQ(mixer.framesPulled(), 0u);
    EXPECT_EQ(mixer.framesRendered(), 3000u);
    EXPECT_EQ(mixer.activeVoices(), 1) << "the one-shot had its time";
    auto l = render(16);
    EXPECT_NEAR(l[0], 0.8f * 3000 / 4800, 1e-4) << "the loop goes on from 3000 frames in";
    EXPECT_EQ(mixer.framesPulled(), 16u);
    // What the ring held went to the stand-in: it is empty again.
    size_t accepted = 0;
    while (mixer.post(cmd(K::Update, 9))) ++accepted;
    EXPECT_EQ(accepted, Mixer::kRingSize);
}

// The audio side starts and stops pulling while the game side posts and stands in whenever it
// seems to have stopped: neither waits for the other, and they never mix at once (the thread
// sanitizer build checks the second).
TEST(MixerThread, TheGameSideStandsInWhileTheAudioSideComesAndGoes) {
    Mixer mixer;
    Sound s = constant(4800, 0.1f);
    std::atomic<bool> done{false};
    std::atomic<uint64_t> silentCallbacks{0};
    std::thread audio([&] {
        std::vector<float> buf(2 * 256);
        for (int round = 0; !done.load(); ++round) {
            if (round % 8 < 3) {  // away for a while, like a page before its first tap
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            buf.assign(buf.size(), 1.0f);
            mixer.render(buf.data(), 256);
            bool silent = std::all_of(buf.begin(), buf.end(), [](float v) { return v == 0; });
            if (silent) silentCallbacks.fetch_add(1);
            for (float v : buf) ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 0.8915f);
        }
    });
    std::vector<float> scratch(2 * 256);
    size_t stoodIn = 0;
    for (uint32_t next = 1; next <= 3000; ++next) {
        MixCommand c = start(next, &s, 0.5f, next % 7 == 0);
        while (!mixer.post(c)) std::this_thread::yield();
        if (next % 3 == 0) {
            MixCommand stop = cmd(K::Stop, next - 1);
            while (!mixer.post(stop)) std::this_thread::yield();
        }
        if (mixer.renderInstead(scratch.data(), 256)) ++stoodIn;
    }
    done = true;
    audio.join();
    EXPECT_GT(stoodIn, 0u);
    EXPECT_GT(mixer.framesPulled(), 0u);
    // Every frame is mixed by one side only: a callback that found the stand-in mixed nothing.
    EXPECT_LE(mixer.framesRendered(), mixer.framesPulled() + 256 * stoodIn);
    EXPECT_GE(mixer.framesRendered(), mixer.framesPulled() - 256 * silentCallbacks.load() + 256 * stoodIn);
}
