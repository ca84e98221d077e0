#pragma once
// Replay files: what a front end fed the game, frame by frame, and what the run saw of its host, so
// that a headless run can feed it all again and end in the same state.
//
//   magic    8 bytes "NANADAYR"
//   format   u16: kReplayFormat
//   header   u32 byte count, then a JSON object (ReplayHeader: the build, the scenes, the host,
//            the stored progress at the start)
//   events   one after another: a tag byte, then the fields of its row in the event table
//   end      the "end" event, then a u32 CRC-32 (IEEE) of every byte before it
// Integers are little-endian; in the fields, "u" is an unsigned LEB128 number, "s" a signed one
// (zigzag), "f" the four bytes of an IEEE float (frame times and positions are kept exact), "h" a
// u64, "t" a text (u length, then UTF-8), "a" an object address (u count, then u child positions).
//
// Events are actions (a frame and its time, an input, a press on the interface, ...) and
// observations (what the run saw while the action before them ran: the host's answers, a
// background load taken, a frame held by the front-end gate, a checkpoint of the world's state).
// Observations before the first action belong to the world's start (the first scene's load).
// Interface targets are defined once ("target": an id, the object's address from the scene root,
// its path for messages) and named by id after that.
//
// Extending: a new event is a new row in kEvents (ReplayFile.cpp) with a tag never used before, its
// fields and, for an engine::InputEvent kind, that kind; the recorder writes it and the replay
// plays it. Tags are never renumbered. kReplayFormat goes up only when an existing event changes
// what it means; files of another format are refused. docs/replays.md has the table for readers.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Host.h"
#include "platform/Input.h"

namespace app {

constexpr uint16_t kReplayFormat = 1;
constexpr size_t kReplayFileBytes = size_t(512) << 20;

enum class ReplayTag : uint8_t {
    // actions
    Frame = 0x01,       // f: the frame time
    FrameAgain = 0x02,  // a frame with the time of the last one
    KeyDown = 0x10,     // t: key
    KeyUp = 0x11,
    Text = 0x12,           // t: characters
    MouseMove = 0x13,      // f f: movement
    MousePosition = 0x14,  // f f
    TouchDown = 0x15,      // u: finger, f f
    TouchMove = 0x16,
    TouchUp = 0x17,  // u: finger
    TouchCancel = 0x18,
    Target = 0x20,        // u: id, a: address, t: path (a definition, not an action)
    Press = 0x21,         // u: target
    Choose = 0x22,        // u: target, u: entry
    Stick = 0x23,         // u: target, f f: offset
    StickRelease = 0x24,  // u: target
    Car = 0x25,           // u: target, f f f: steering, throttle, brake
    CarRelease = 0x26,    // u: target
    Walk = 0x27,          // u: target, f f: move input
    Popup = 0x30,         // u: button, u: popup id (0: the oldest)
    CloseAd = 0x31,       // u: 1 reward earned, 0 not
    Minimise = 0x32,      // u: 1 minimised, 0 restored
    Screen = 0x33,        // u u: the host's screen size from the next frame on
    Ask = 0x34,           // t: the front end's own question, a JSON array: title, message, buttons
    ClickAd = 0x35,       // a click on the open full-screen ad
    Volumes = 0x36,       // u u: the player's master and music volumes in percent, as now mixed
    // observations
    Network = 0x40,     // u: the host's reachability answer (engine::NetworkReachability)
    Clock = 0x41,       // s: the host's clock answer, microseconds after the header's clock
    HostPopup = 0x42,   // s: the host's own answer to a popup, -1 for none (the player answers)
    LoadReady = 0x43,   // the background load was taken at this frame's end
    Held = 0x44,        // the gate held this frame: the world did not run
    Checkpoint = 0x45,  // u: frames run, h: quick digest, u: game log lines, h: their hash
    End = 0x7F,         // u: frames run, h: digest, u: game log lines, h: their hash
};

struct ReplayEvent {
    ReplayEvent() = default;
    explicit ReplayEvent(ReplayTag t) : tag(t) {}

    ReplayTag tag = ReplayTag::End;
    uint64_t n[4] = {};  // the u, s (as int64 bits) and h fields, in order
    float f[3] = {};     // the f fields, in order
    std::string text;
    std::vector<uint32_t> address;

    int64_t signedAt(int i) const { return static_cast<int64_t>(n[i]); }
};

// Its row: the name ("key down"), whether it is an observation.
std::string_view replayEventName(ReplayTag tag);
bool isObservation(ReplayTag tag);
// The engine input an input event stands for, and the other way round; none for other events.
std::optional<engine::InputEvent> toInputEvent(const ReplayEvent& e);
ReplayEvent fromInputEvent(const engine::InputEvent& e);

struct ReplayHeader {
    std::string version;   // the game's (NANADAY_VERSION)
    std::string scenes;    // fingerprint of the scenes folder (scenesFingerprint)
    std::string frontEnd;  // "window" or "headless": how the replay sets up its world
    std::string scene;     // the first scene
    int screenWidth = 0, screenHeight = 0;
    engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxHeadless;
    std::string package;
    bool hostHeadless = true;
    engine::AdsNetworkConfig ads;
    bool deterministicLoads = true;
    int64_t clockMicros = 0;  // the host's clock when the recording started (microseconds since 1970)
    std::map<std::string, int32_t> settings;  // stored progress at the start
    long checkpointFrames = 0;                // frames between checkpoints (0: none)

    nlohmann::json toJson() const;
    // False with why for a header this program cannot use.
    static bool fromJson(const nlohmann::json& j, ReplayHeader& out, std::string& why);
};

const char* platformName(engine::RuntimePlatform p);

// Every file under the scenes folder, by relative path and content: replays refuse other scenes.
std::string scenesFingerprint(const std::filesystem::path& scenesDir);

// Writes a replay file as it goes, a buffer at a time.
class ReplayWriter {
public:
    // Null with error naming the file when it cannot be created.
    static std::unique_ptr<ReplayWriter> create(const std::filesystem::path& file, std::string& error);
    ~ReplayWriter();

    void header(const ReplayHeader& h);
    void event(const ReplayEvent& e);
    // Writes the end event and the checksum and closes the file; false with why when anything
    // could not be written.
    bool finish(const ReplayEvent& end, std::string& error);
    const std::filesystem::path& path() const { return path_; }
    uint64_t bytesWritten() const { return written_ + buffer_.size(); }

private:
    ReplayWriter() = default;
    void flush();
    void put(const void* data, size_t size);

    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    std::vector<uint8_t> buffer_;
    uint32_t crc_ = 0;
    uint64_t written_ = 0;
    std::string problem_;
};

// A replay file read whole and checked: the magic, the format, the header, every event's fields,
// target definitions before their use, the end and the checksum. Playing starts only on a file that
// passed, so a damaged file is never half-played.
class ReplayFile {
public:
    // Null with error ("<file>: <why>") for a file that cannot be used.
    static std::unique_ptr<ReplayFile> load(const std::filesystem::path& file, std::string& error);
    static std::unique_ptr<ReplayFile> parse(std::string bytes, const std::string& label, std::string& error);

    const ReplayHeader& header() const { return header_; }
    const ReplayEvent& end() const { return end_; }
    uint64_t frames() const { return end_.n[0]; }

    // The events in order, the end excluded. False at the end.
    class Cursor {
    public:
        bool next(ReplayEvent& e);
        bool peek(ReplayEvent& e) const;

    private:
        friend class ReplayFile;
        const std::string* bytes_ = nullptr;
        size_t at_ = 0, end_ = 0;
    };
    Cursor events() const;

private:
    std::string bytes_;
    size_t eventsBegin_ = 0, eventsEnd_ = 0;
    ReplayHeader header_;
    ReplayEvent end_;
};

}  // namespace app
