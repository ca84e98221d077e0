// Replay files: every event and the header come back exactly as written; a file that was cut off,
// damaged, or is not a replay of this format is refused whole, with a message that says which.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "app/ReplayFile.h"
#include "support/Spawn.h"
#include "support/TempDir.h"

using namespace app;

namespace {

// The values are picked to show loss: a negative setting, a clock too large for 32 bits, and
// fractions that binary holds exactly, so that an unequal result means the file changed them.
ReplayHeader sampleHeader() {
    ReplayHeader h;
    h.version = "0.1.0";
    h.scenes = "0123456789abcdef";
    h.frontEnd = "window";
    h.scene = "GamePlay";
    h.screenWidth = 1280;
    h.screenHeight = 720;
    h.platform = engine::RuntimePlatform::LinuxPlayer;
    h.package = "com.example.game";
    h.hostHeadless = false;
    h.ads.fillRate = 0.75;
    h.ads.latencySeconds = 0.25;
    h.ads.seed = 42;
    h.ads.errorText = "No fill.";
    h.deterministicLoads = false;
    h.clockMicros = 1700000000123456;
    h.settings = {{"Cash", -7}, {"CurentLevel", 3}};
    h.checkpointFrames = 600;
    return h;
}

// Fills the slots from the front and leaves the rest as the constructor set them. The lists are
// not checked against the slots, so pass at most four integers and three floats.
ReplayEvent event(ReplayTag tag, std::vector<uint64_t> n = {}, std::vector<float> f = {},
                  std::string text = {}, std::vector<uint32_t> address = {}) {
    ReplayEvent e(tag);
    for (size_t i = 0; i < n.size(); ++i) e.n[i] = n[i];
    for (size_t i = 0; i < f.size(); ++i) e.f[i] = f[i];
    e.text = std::move(text);
    e.address = std::move(address);
    return e;
}

// Signed values travel in unsigned slots with their bits unchanged: -1 becomes 2^64 - 1, and
// casting back gives -1 again.
uint64_t bitsOf(int64_t v) {
    return static_cast<uint64_t>(v);
}

// A file of these events (and an end counting its frames), as bytes.
std::string fileOf(const std::vector<ReplayEvent>& events, const ReplayHeader& header = sampleHeader()) {
    // The folder lasts until the function returns, so the file's bytes have to be read into the
    // result before then.
    testing_support::TempDir dir;
    std::string error;
    auto w = ReplayWriter::create(dir.path / "r.rep", error);
    // A plain EXPECT, since the fatal ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(w) << error;
    w->header(header);
    // Repeated frames count as frames too. For everyKind, that is two Frame events and one
    // FrameAgain, so the end records 3.
    uint64_t frames = 0;
    for (auto& e : events) {
        w->event(e);
        if (e.tag == ReplayTag::Frame || e.tag == ReplayTag::FrameAgain) ++frames;
    }
    // The second number has its top bit set, so storing it as a signed or shorter value would
    // show. The writer is still alive when the file is read back on the next line, so finish
    // itself must have put everything out.
    EXPECT_TRUE(w->finish(event(ReplayTag::End, {frames, 0xfedcba9876543210ull, 3, 77}), error)) << error;
    return testing_support::readText(dir.path / "r.rep");
}

// The order matters, because the parser refuses a repeated frame with no frame before it and a
// press on a target not yet defined. Targets 0 and 1 therefore come before the events that use
// them. An event kind added to the format should get an entry here, or the round trip and the
// damage test will not cover it.
const std::vector<ReplayEvent>& everyKind() {
    // Built once and shared, so a test may index the list while it walks a parsed file.
    static const std::vector<ReplayEvent> events = {
        event(ReplayTag::Network, {2}),  // while the world started
        event(ReplayTag::Frame, {}, {1.0f / 60.0f}),
        event(ReplayTag::HostPopup, {bitsOf(-1)}),
        event(ReplayTag::FrameAgain),
        event(ReplayTag::Held),
        event(ReplayTag::KeyDown, {}, {}, "left alt"),
        event(ReplayTag::KeyUp, {}, {}, "mouse 0"),
        event(ReplayTag::Text, {}, {}, "é1"),
        event(ReplayTag::MouseMove, {}, {-3.5f, 1e-30f}),
        event(ReplayTag::MousePosition, {}, {1279.75f, 0.0f}),
        event(ReplayTag::TouchDown, {bitsOf(-5)}, {10, 20}),
        event(ReplayTag::TouchMove, {bitsOf(7)}, {std::nextafter(10.0f, 11.0f), -0.0f}),
        event(ReplayTag::TouchUp, {bitsOf(7)}),
        event(ReplayTag::TouchCancel, {bitsOf(-5)}),
        event(ReplayTag::Target, {0}, {}, "HUD/Play", {0, 12, 3}),
        event(ReplayTag::Target, {1}, {}, "Ads", {1, 0}),
        event(ReplayTag::Press, {0}),
        event(ReplayTag::Clock, {bitsOf(-123456789)}),
        event(ReplayTag::Choose, {1, 2}),
        event(ReplayTag::Stick, {0}, {0.5f, -1}),
        event(ReplayTag::StickRelease, {0}),
        event(ReplayTag::Car, {1}, {-1, 1, 0.25f}),
        event(ReplayTag::CarRelease, {1}),
        event(ReplayTag::Walk, {0}, {0.70710677f, 0.70710677f}),
        event(ReplayTag::Popup, {1, 1ull << 40}),
        event(ReplayTag::CloseAd, {1}),
        event(ReplayTag::Minimise, {0}),
        event(ReplayTag::Screen, {1920, 1080}),
        event(ReplayTag::Frame, {}, {0.3333f}),
        event(ReplayTag::LoadReady),
        event(ReplayTag::Checkpoint, {600, ~0ull, 12, 0x1234}),
    };
    return events;
}

void expectSame(const ReplayEvent& a, const ReplayEvent& b, size_t i) {
    EXPECT_EQ(a.tag, b.tag) << i;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.n[k], b.n[k]) << i << " n" << k;
    for (int k = 0; k < 3; ++k) {
        // Floats are compared as bits because == calls -0.0 and 0.0 equal and would hide a lost
        // sign. The list includes -0.0 and the next float after 10 for this reason.
        uint32_t x, y;
        std::memcpy(&x, &a.f[k], 4);
        std::memcpy(&y, &b.f[k], 4);
        EXPECT_EQ(x, y) << i << " f" << k << ": exact bits";
    }
    EXPECT_EQ(a.text, b.text) << i;
    EXPECT_EQ(a.address, b.address) << i;
}

std::unique_ptr<ReplayFile> parse(std::string bytes, std::string& error) {
    return ReplayFile::parse(std::move(bytes), "r.rep", error);
}

}  // namespace

TEST(ReplayFile, EveryEventAndTheHeaderComeBackExactly) {
    std::string error;
    auto file = parse(fileOf(everyKind()), error);
    ASSERT_TRUE(file) << error;
    auto cursor = file->events();
    ReplayEvent e;
    size_t i = 0;
    for (; cursor.next(e); ++i) {
        // Stops the test before the lookup below could run past the list, should the file yield
        // more events than were written. The count after the loop catches too few.
        ASSERT_LT(i, everyKind().size());
        expectSame(e, everyKind()[i], i);
    }
    EXPECT_EQ(i, everyKind().size());
    EXPECT_EQ(file->frames(), 3u);
    // The end event is not among those the cursor yields; it is reached through end().
    EXPECT_EQ(file->end().n[1], 0xfedcba9876543210ull);
    // Comparing the JSON forms covers each field that toJson writes, without naming them one by
    // one here.
    EXPECT_EQ(file->header().toJson(), sampleHeader().toJson());
    EXPECT_EQ(file->header().settings.at("Cash"), -7);
    EXPECT_EQ(file->header().platform, engine::RuntimePlatform::LinuxPlayer);
    EXPECT_FALSE(isObservation(ReplayTag::Press));
    EXPECT_TRUE(isObservation(ReplayTag::Clock));
}

TEST(ReplayFile, EngineInputsConvertBothWays) {
    using K = engine::InputEvent::Kind;
    for (K kind : {K::KeyDown, K::KeyUp, K::Text, K::MouseMove, K::MousePosition, K::TouchDown, K::TouchMove,
                   K::TouchUp, K::TouchCancel}) {
        engine::InputEvent in;
        in.kind = kind;
        if (kind == K::KeyDown || kind == K::KeyUp || kind == K::Text) in.text = "w";
        // Relies on the touch kinds coming last in the enum, starting at TouchDown. A kind added
        // after them would be given a finger id here as well.
        if (kind >= K::TouchDown) in.id = -3;
        // Kinds that carry no position keep the default one, so the comparison below also shows
        // that none is invented on the way back. 1.5 and -2.25 are exact in binary, which makes ==
        // fair.
        if (kind != K::KeyDown && kind != K::KeyUp && kind != K::Text && kind != K::TouchUp &&
            kind != K::TouchCancel)
            in.position = {1.5f, -2.25f};
        // Through a file, as a recording carries it.
        std::string error;
        auto file = parse(fileOf({fromInputEvent(in)}), error);
        ASSERT_TRUE(file) << error;
        ReplayEvent e;
        ASSERT_TRUE(file->events().peek(e));
        auto out = toInputEvent(e);
        ASSERT_TRUE(out) << replayEventName(e.tag);
        EXPECT_EQ(out->kind, in.kind);
        EXPECT_EQ(out->text, in.text);
        EXPECT_EQ(out->id, in.id);
        EXPECT_EQ(out->position, in.position);
    }
    // A press on a target has no engine input to match it, so the conversion gives an empty
    // result.
    EXPECT_FALSE(toInputEvent(event(ReplayTag::Press, {0})));
}

TEST(ReplayFile, AFileCutOffAnywhereOrChangedInAnyByteIsRefused) {
    const std::string whole = fileOf(everyKind());
    std::string error;
    ASSERT_TRUE(parse(whole, error)) << error;
    // Tries each length from 0 to one byte short of the whole. Very short pieces may lack even the
    // opening mark, which is why several messages are accepted.
    for (size_t n = 0; n < whole.size(); ++n) {
        EXPECT_FALSE(parse(whole.substr(0, n), error)) << "cut at " << n;
        EXPECT_TRUE(error.find("cut off") != std::string::npos ||
                    error.find("not a replay") != std::string::npos ||
                    error.find("damaged") != std::string::npos)
            << error;
    }
    for (size_t i = 0; i < whole.size(); ++i) {
        std::string changed = whole;
        // Exclusive-or with a value other than zero always changes the byte: 'N', 0x4E, becomes
        // 0x6F. No byte can slip through unchanged and pass.
        changed[i] = static_cast<char>(changed[i] ^ 0x21);
        EXPECT_FALSE(parse(changed, error)) << "byte " << i;
    }
}

TEST(ReplayFile, TheRefusalSaysWhy) {
    const std::string whole = fileOf(everyKind());
    // Builds the front of a file by hand: eight characters of mark, two format bytes, the header's
    // length in four bytes with the lowest first, then the JSON. A length of 300 is written 2C 01
    // 00 00. The zeros after it are no real events or checksum, so these cases also show that the
    // header is judged before what follows it.
    auto withHeader = [](nlohmann::json header) {
        std::string text = header.dump();
        std::string bytes = "NANADAYR";
        bytes += '\x01';
        bytes += '\x00';
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(text.size() >> (8 * i));
        return bytes + text + std::string(20, '\0');
    };
    nlohmann::json noScene = sampleHeader().toJson();
    noScene.erase("scene");
    nlohmann::json badValue = sampleHeader().toJson();
    // 1e12 is far above the 32-bit limit of 2147483647, and JSON holds it as a floating-point
    // number.
    badValue["settings"]["Cash"] = 1e12;
    std::string otherFormat = whole;
    // Byte 8 holds the format number. Changing it also breaks the checksum, yet the expected
    // message names the format, so that check has to come first.
    otherFormat[8] = 2;
    // Dropping 30 bytes reaches past the checksum into the last events but leaves all three
    // frames, hence "after frame 3". Dropping only 2 bytes stays within the checksum and gets its
    // own message.
    std::string cutEvents = whole.substr(0, whole.size() - 30);
    // The last three files come from the writer with a correct checksum, so only the parser's
    // check of what the events mean can refuse them. Target numbers must start at 0 and rise one
    // by one, so a first target of 1 is out of order.
    const std::pair<std::string, std::string> cases[] = {
        {"", "r.rep: not a replay of this game"},
        {"{\"steps\": []}", "r.rep: not a replay of this game"},
        {otherFormat, "r.rep: replay format 2, and this game reads format 1"},
        {withHeader(noScene), "r.rep: the header's \"scene\" is not a scene name"},
        {withHeader(badValue), "r.rep: the stored value \"Cash\" is not a 32-bit integer"},
        {withHeader({{"game", "other"}}), "r.rep: the header is not this game's"},
        {whole.substr(0, whole.size() - 2), "r.rep: cut off in its checksum (the recording did not finish)"},
        {cutEvents, "r.rep: cut off after frame 3 (the recording did not finish)"},
        {whole + "x", "r.rep: damaged: the checksum does not match"},
        {fileOf({event(ReplayTag::Press, {5})}), "r.rep: damaged: an undefined target 5"},
        {fileOf({event(ReplayTag::Target, {1}, {}, "A", {0, 1})}), "r.rep: damaged: target 1 out of order"},
        {fileOf({event(ReplayTag::FrameAgain)}), "r.rep: damaged: a repeated frame before any frame"},
    };
    for (auto& [bytes, message] : cases) {
        std::string error;
        EXPECT_FALSE(parse(bytes, error)) << message;
        EXPECT_EQ(error, message);
    }
}

TEST(ReplayFile, AWriterThatCannotWriteSaysWhere) {
    std::string error;
    EXPECT_FALSE(ReplayWriter::create("/nonexistent-folder/r.rep", error));
    EXPECT_EQ(error, "cannot write the recording /nonexistent-folder/r.rep: No such file or directory");
    {
        // A FIFO nobody reads is refused at once: opening it would wait past any signal.
        testing_support::TempDir dir;
        // With a FIFO at the path, the file exists and its folder is writable, so neither can be
        // the cause of the refusal.
        ASSERT_EQ(mkfifo((dir.path / "r.rep").c_str(), 0644), 0);
        EXPECT_FALSE(ReplayWriter::create(dir.path / "r.rep", error));
        EXPECT_EQ(error, "cannot write the recording " + (dir.path / "r.rep").string() +
                             ": it is a pipe nobody reads");
    }
    // The skip leaves the test here, after the checks above have already run, on systems without
    // this device.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    auto w = ReplayWriter::create("/dev/full", error);
    ASSERT_TRUE(w) << error;
    w->header(sampleHeader());
    // /dev/full opens normally and fails each write for lack of space. The header call reports
    // nothing, so the failure has to be remembered or met here and returned by finish.
    EXPECT_FALSE(w->finish(event(ReplayTag::End, {0, 0, 0, 0}), error));
    EXPECT_EQ(error, "the recording /dev/full could not be written: No space left on device");
}
