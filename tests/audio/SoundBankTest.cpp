/*
 * Checks that the bank's synthesised sounds are reproducible, stay within level limits and match
 * the clip assets, and that WAV files survive a round trip. Tests that only look sounds up share
 * one bank; the others build their own, either to compare a second synthesis or to load files into
 * it. Expected names come from the recipe lists and from the JSON files in the source tree.
 * Whatever the tests write goes into a temporary directory.
 */
#include "app/audio/SoundBank.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/audio/Recipes.h"
#include "platform/Audio.h"
#include "platform/Log.h"
#include "support/TempDir.h"

using namespace app::audio;

namespace {
// One bank for the whole program: it takes a good part of a second to make under the sanitizers.
const SoundBank& bank() {
    // Built on the first call and returned by each later one, so the first test that asks pays for
    // the synthesis.
    static const SoundBank b;
    return b;
}
}  // namespace

TEST(SoundBank, IsTheSameOnEveryRun) {
    SoundBank again;
    // The name lists must agree before the loop, because it dereferences what find() returns from
    // both banks.
    ASSERT_EQ(again.names(), bank().names());
    for (const auto& name : bank().names()) {
        const Sound& a = *bank().find(name);
        const Sound& b = *again.find(name);
        ASSERT_EQ(a.channels, b.channels) << name;
        // Compares floats exactly, so even a difference in the last bit of one sample fails.
        ASSERT_EQ(a.samples, b.samples) << name << " differs between two syntheses";
    }
    EXPECT_EQ(again.hash(), bank().hash());
}

TEST(SoundBank, EverySoundIsCleanAndSitsInItsLevelRange) {
    std::set<std::string> recipes;
    // One set takes both lists, so an effect and a piece of music may not share a name either.
    // insert() gives false in second for a name already there.
    for (const auto* list : {&effectRecipes(), &musicRecipes()})
        for (const auto& r : *list)
            EXPECT_TRUE(recipes.insert(r.name).second) << "two recipes are called " << r.name;
    EXPECT_EQ(recipes.size(), bank().names().size());
    for (const auto& name : bank().names()) {
        const Sound& s = *bank().find(name);
        SCOPED_TRACE(name);
        // With zero frames, the division for the mean and the unsigned frames() - 1 below would
        // both go wrong, so the test stops here.
        ASSERT_GT(s.frames(), 0u);
        double sum = 0;
        for (float v : s.samples) {
            ASSERT_TRUE(std::isfinite(v));
            sum += v;
        }
        float p = peak(s);
        // In decibels relative to a peak of 1: the upper limit of -0.5 is a peak of about 0.944,
        // the lower of -20 is 0.1. A silent sound gives minus infinity and fails the lower limit.
        float peakDb = 20 * std::log10(p);
        EXPECT_LE(peakDb, -0.5f) << "no sound is made at full scale";
        EXPECT_GE(peakDb, -20.0f) << "every sound is made loud enough to balance by bus and volume";
        EXPECT_LT(std::abs(sum / double(s.samples.size())), 0.002) << "no offset";
        size_t last = s.frames() - 1;
        if (bank().isLoop(name)) {
            // The end runs into the start as smoothly as any two neighbouring frames.
            float biggest = 0;
            // The largest step between neighbours inside the sound is the yardstick for the step
            // from the last frame back to the first.
            for (size_t i = 1; i < s.frames(); ++i)
                biggest = std::max(biggest, std::abs(s.at(i) - s.at(i - 1)));
            for (int c = 0; c < s.channels; ++c)
                EXPECT_LE(std::abs(s.at(0, c) - s.at(last, c)), biggest) << "the loop's seam, channel " << c;
        } else {
            // One-shots start and end at rest, so they never click.
            for (int c = 0; c < s.channels; ++c) {
                EXPECT_LT(std::abs(s.at(0, c)), 0.02f) << "start, channel " << c;
                // The end has a limit ten times tighter than the start.
                EXPECT_LT(std::abs(s.at(last, c)), 0.002f) << "end, channel " << c;
            }
        }
    }
}

// The clips the scenes declare and the bank's sounds are the same set, and each clip's length is
// its sound's (the engine times one-shots by it).
TEST(SoundBank, TheScenesClipsAreItsSounds) {
    std::filesystem::path dir = std::filesystem::path(NANADAY_SOURCE_DIR) / "scenes" / "assets" / "clip";
    std::set<std::string> named;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        auto doc = nlohmann::json::parse(in);
        std::string clip = entry.path().stem().string();
        ASSERT_TRUE(doc.contains("synth")) << clip << " is not a synthesised clip";
        std::string synth = doc["synth"];
        // Several clips may name the same sound; the set only records which sounds are used.
        named.insert(synth);
        const Sound* s = bank().find(synth);
        ASSERT_NE(s, nullptr) << clip << " names \"" << synth << "\", which the bank does not have";
        // A clip without a length reads as 0 and fails for any sound longer than the tolerance.
        EXPECT_NEAR(doc.value("length", 0.0f), s->length(), 0.01f) << clip;
    }
    // The loop above proves that each clip has a sound; this proves the other direction.
    for (const auto& name : bank().names()) EXPECT_TRUE(named.count(name)) << name << " has no clip asset";
}

TEST(SoundBank, AClipIsFoundByItsSoundOrItsFileAndAMissingOneStaysSilentWithOneWarning) {
    testing_support::TempDir dir;
    SoundBank b;
    // The fields are the clip's name, its sound in the bank, its file and its length. Here the
    // file is empty, so the sound's name decides.
    engine::SoundClip synth{"Click", "Click", "", 0.09f};
    EXPECT_EQ(b.forClip(synth, dir.path), b.find("Click"));

    Sound tone(1, 480);
    for (size_t i = 0; i < 480; ++i) tone.samples[i] = 0.5f * std::sin(float(i) * 0.1f);
    std::string error;
    ASSERT_TRUE(writeWav(dir.path / "tone.wav", tone, error)) << error;
    engine::SoundClip file{"Tone", "", "tone.wav", 0.01f};
    const Sound* loaded = b.forClip(file, dir.path);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->frames(), 480u);
    // The tolerance is one step of a 16-bit sample, the most that rounding may cost.
    for (size_t i = 0; i < 480; ++i) ASSERT_NEAR(loaded->samples[i], tone.samples[i], 1.0f / 32767);
    // The same pointer must come back, which shows that the second call used the sound already
    // loaded.
    EXPECT_EQ(b.forClip(file, dir.path), loaded) << "read once";

    engine::LogCapture cap;
    engine::SoundClip unknown{"Gone", "NoSuchSound", "", 0};
    engine::SoundClip missing{"Lost", "", "lost.wav", 0};
    // Each clip is asked for three times, yet two warnings are expected in all, in the order of
    // the first requests.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.forClip(unknown, dir.path), nullptr);
        EXPECT_EQ(b.forClip(missing, dir.path), nullptr);
    }
    auto warnings = cap.texts(engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("\"NoSuchSound\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("lost.wav"), std::string::npos) << warnings[1];
}

TEST(Wav, TheWriterMakesAFileTheReaderReadsAndBadFilesAreRefused) {
    testing_support::TempDir dir;
    std::string error;
    {
        WavWriter w;
        ASSERT_TRUE(w.open(dir.path / "mix.wav", error)) << error;
        std::vector<float> frames = {0.5f, -0.5f, 2.0f, -2.0f, 0.0f, 0.25f};
        // The count is in frames, not floats: six values make three stereo frames.
        w.write(frames.data(), 3);
        ASSERT_TRUE(w.close());
    }
    Sound back;
    ASSERT_TRUE(readWav(dir.path / "mix.wav", back, error)) << error;
    ASSERT_EQ(back.channels, 2);
    ASSERT_EQ(back.frames(), 3u);
    EXPECT_NEAR(back.samples[0], 0.5f, 1e-4);
    EXPECT_NEAR(back.samples[1], -0.5f, 1e-4);
    EXPECT_NEAR(back.samples[2], 1.0f, 1e-4) << "clipped, not wrapped";
    EXPECT_NEAR(back.samples[3], -1.0f, 1e-4);
    // A 44-byte header, then 3 frames of 2 channels with 2 bytes each: 56 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir.path / "mix.wav"), 44u + 3 * 4);

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the reader opens it.
    std::ofstream(dir.path / "junk.wav") << "not a riff";
    EXPECT_FALSE(readWav(dir.path / "junk.wav", back, error));
    EXPECT_NE(error.find("is not a WAV file"), std::string::npos) << error;
    EXPECT_FALSE(readWav(dir.path / "none.wav", back, error));
    WavWriter w;
    EXPECT_FALSE(w.open(dir.path / "no" / "such" / "dir.wav", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// A clip's file that is a FIFO or a device neither blocks nor floods the game, nor does a FIFO
// nobody reads in place of the mix.
TEST(Wav, FifosAndDevicesAreRefusedAtOnce) {
    testing_support::TempDir dir;
    ASSERT_EQ(mkfifo((dir.path / "fifo.wav").c_str(), 0644), 0);
    // A link reaches the device without creating a device node, which needs special rights.
    std::filesystem::create_symlink("/dev/zero", dir.path / "zero.wav");
    Sound back;
    std::string error;
    for (const char* name : {"fifo.wav", "zero.wav"}) {
        EXPECT_FALSE(readWav(dir.path / name, back, error)) << name;
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    }
    WavWriter w;
    EXPECT_FALSE(w.open(dir.path / "fifo.wav", error));
    EXPECT_NE(error.find("cannot write " + (dir.path / "fifo.wav").string()), std::string::npos) << error;
    EXPECT_FALSE(w.isOpen());
    EXPECT_FALSE(writeWav(dir.path / "fifo.wav", back, error));
}
