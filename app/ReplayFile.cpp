/*
 * Turns replay events and their header into bytes and back, and refuses a file that is not whole.
 * One table, kEvents, gives a tag its name and a string of field letters; encode and
 * Decoder::event both walk that string, which keeps the two directions in step. The writer expects
 * the header, then the events, then finish: it collects bytes in a buffer, and flush adds them to
 * a running CRC as it writes them. ReplayFile::parse decodes the whole file once and keeps the
 * bytes, which a Cursor decodes again event by event during play.
 */
#include "app/ReplayFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/DataFile.h"
#include "platform/Device.h"
#include "platform/Digest.h"

namespace app {

namespace {

// Tested before anything else is read, so that a foreign file is told apart from a damaged one.
constexpr char kMagic[8] = {'N', 'A', 'N', 'A', 'D', 'A', 'Y', 'R'};
// Limits on lengths read from a file, so that a damaged one cannot ask for a huge allocation:
// 1048576 bytes for a text, 4096 steps for an address, 16777216 bytes for the header.
constexpr size_t kMaxText = size_t(1) << 20;
constexpr size_t kMaxAddress = 4096;
constexpr size_t kMaxHeader = size_t(16) << 20;

using Kind = engine::InputEvent::Kind;

// The layout of one event. The letters are taken in order: u, s and h use the next slot of n, f
// the next slot of f, t the text and a the address. So "uff" is n[0], f[0], f[1].
struct EventRow {
    ReplayTag tag;
    std::string_view name;
    std::string_view fields;  // u s h f t a, as in ReplayFile.h
    // Marks what the recording saw as opposed to what it did; Replayer::gather collects these
    // behind the action they follow. End is not marked, and the loader keeps it out of the
    // cursor's range.
    bool observation = false;
    std::optional<Kind> input = std::nullopt;  // the engine input it stands for
};

// The events of the format. Input rows keep their fields in the order InputEvent's conversion
// reads them: the text, the finger (s), the position (f f).
const EventRow kEvents[] = {
    {ReplayTag::Frame, "frame", "f"},
    {ReplayTag::FrameAgain, "frame again", ""},
    {ReplayTag::KeyDown, "key down", "t", false, Kind::KeyDown},
    {ReplayTag::KeyUp, "key up", "t", false, Kind::KeyUp},
    {ReplayTag::Text, "text", "t", false, Kind::Text},
    {ReplayTag::MouseMove, "mouse move", "ff", false, Kind::MouseMove},
    {ReplayTag::MousePosition, "mouse position", "ff", false, Kind::MousePosition},
    {ReplayTag::TouchDown, "touch down", "sff", false, Kind::TouchDown},
    {ReplayTag::TouchMove, "touch move", "sff", false, Kind::TouchMove},
    {ReplayTag::TouchUp, "touch up", "s", false, Kind::TouchUp},
    {ReplayTag::TouchCancel, "touch cancel", "s", false, Kind::TouchCancel},
    {ReplayTag::Target, "target", "uat"},
    {ReplayTag::Press, "press", "u"},
    {ReplayTag::Choose, "choose", "uu"},
    {ReplayTag::Stick, "stick", "uff"},
    {ReplayTag::StickRelease, "stick release", "u"},
    {ReplayTag::Car, "car controls", "ufff"},
    {ReplayTag::CarRelease, "car controls release", "u"},
    {ReplayTag::Walk, "walk", "uff"},
    {ReplayTag::Popup, "popup answer", "uu"},
    {ReplayTag::CloseAd, "close ad", "u"},
    {ReplayTag::Minimise, "minimise", "u"},
    {ReplayTag::Screen, "screen", "uu"},
    {ReplayTag::Ask, "question", "t"},
    {ReplayTag::ClickAd, "click ad", ""},
    {ReplayTag::Volumes, "player volumes", "uu"},
    {ReplayTag::Network, "network", "u", true},
    {ReplayTag::Clock, "clock", "s", true},
    {ReplayTag::HostPopup, "host popup answer", "s", true},
    {ReplayTag::LoadReady, "load ready", "", true},
    {ReplayTag::Held, "held", "", true},
    {ReplayTag::Checkpoint, "checkpoint", "uhuh", true},
    {ReplayTag::End, "end", "uhuh"},
};

// Null for a byte that no row uses, which is how the decoder recognises an unknown event.
const EventRow* rowOf(ReplayTag tag) {
    // Built at the first call and indexed by the tag's byte, so that decoding does not scan the
    // table for each event.
    static const std::array<const EventRow*, 256> byTag = [] {
        std::array<const EventRow*, 256> a{};
        for (auto& r : kEvents) a[static_cast<uint8_t>(r.tag)] = &r;
        return a;
    }();
    return byTag[static_cast<uint8_t>(tag)];
}

// CRC-32 (IEEE), eight bytes a step (slicing by eight).
constexpr std::array<std::array<uint32_t, 256>, 8> kCrcTables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // One round per bit, lowest first, with the polynomial in reflected form. Entry 128 shifts
        // down to 1 in seven rounds, and the eighth turns it into 0xEDB88320.
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[0][i] = c;
    }
    // t[k][i] is what byte i leaves behind once k zero bytes have followed it, derived from the
    // row before. The loop above has to be complete by now, because this one looks up arbitrary
    // entries of t[0].
    for (uint32_t i = 0; i < 256; ++i)
        for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
}();

// Continues a running sum: start with 0 and pass the former result for the next piece. The
// inversion on entry undoes the one on exit, so two pieces in turn give the sum of both joined.
// That is why flush can go buffer by buffer while parse sums the file in one call.
uint32_t crc32(uint32_t crc, const void* data, size_t size) {
    const auto& t = kCrcTables;
    auto* p = static_cast<const uint8_t*>(data);
    crc = ~crc;
    for (; size >= 8; p += 8, size -= 8) {
        // The bytes are put together by hand, lowest first, so the result does not depend on the
        // machine's byte order or on alignment. The running sum is mixed into the first four
        // bytes. The first byte of a block has seven behind it and so uses t[7], the last uses
        // t[0].
        uint32_t lo =
            crc ^ (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        uint32_t hi = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^
              t[3][hi & 0xFF] ^ t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    // The remaining bytes, seven at most, go one by one: 20 bytes take two steps of eight and four
    // single ones.
    for (; size; ++p, --size) crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
// Zero takes one byte, and the largest 64-bit value takes ten.
void putUv(std::vector<uint8_t>& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Fixed width, lowest byte first on any machine: 0x1234 in two bytes is 0x34 0x12. Bits beyond the
// width are dropped.
void putLe(std::vector<uint8_t>& out, uint64_t v, int bytes) {
    size_t at = out.size();
    out.resize(at + size_t(bytes));
    for (int i = 0; i < bytes; ++i) out[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Writes the tag's byte and then the fields its row lists. ni and fi advance separately through n
// and f, so the order of letters settles both the place in the file and the slot in the event. The
// tag must have a row, as the pointer is used untested.
void encode(std::vector<uint8_t>& out, const ReplayEvent& e) {
    const EventRow* row = rowOf(e.tag);
    out.push_back(static_cast<uint8_t>(e.tag));
    int ni = 0, fi = 0;
    for (char field : row->fields) {
        switch (field) {
            case 'u':
                putUv(out, e.n[ni++]);
                break;
            case 's': {
                int64_t v = e.signedAt(ni++);
                // Moves the sign into the lowest bit, so that small negative numbers stay short:
                // 0, -1, 1, -2 become 0, 1, 2, 3. v >> 63 is all ones for a negative v and flips
                // the shifted bits.
                putUv(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
                break;
            }
            case 'h':
                putLe(out, e.n[ni++], 8);
                break;
            case 'f': {
                uint32_t bits;
                // The bits are copied rather than the number converted, so frame times and
                // positions come back exactly; a rounded delta could lead the world elsewhere.
                std::memcpy(&bits, &e.f[fi++], 4);
                putLe(out, bits, 4);
                break;
            }
            case 't':
                // The length goes first, so the text needs no end mark and may hold zero bytes.
                putUv(out, e.text.size());
                out.insert(out.end(), e.text.begin(), e.text.end());
                break;
            case 'a':
                putUv(out, e.address.size());
                for (uint32_t i : e.address) putUv(out, i);
                break;
        }
    }
}

// Reads from bytes[at, end); false on anything malformed.
class Decoder {
public:
    // Points into the string, which must stay unchanged in its place meanwhile. at must not exceed
    // end, because the length tests subtract the two as unsigned numbers.
    Decoder(const std::string& bytes, size_t at, size_t end) : p_(bytes.data()), at_(at), end_(end) {}
    size_t at() const { return at_; }

    // Reads what putUv wrote. After a failure v holds part of a number and at_ has moved on, so
    // callers give up the whole event.
    bool uv(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (at_ >= end_) return false;
            auto b = static_cast<uint8_t>(p_[at_++]);
            // Nine bytes have supplied 63 bits, so the tenth has room for one more. Anything above
            // 1 there would overflow or announce an eleventh byte.
            if (shift == 63 && b > 1) return false;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool le(uint64_t& v, int bytes) {
        if (end_ - at_ < size_t(bytes)) return false;
        v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint64_t(static_cast<uint8_t>(p_[at_++])) << (8 * i);
        return true;
    }
    // Reads one event by the row encode wrote it with. On failure e is partly filled and at_ lies
    // somewhere inside the event, so a caller that wants to name the event has to note the start
    // beforehand, as parse does.
    bool event(ReplayEvent& e) {
        if (at_ >= end_) return false;
        e.tag = static_cast<ReplayTag>(p_[at_++]);
        const EventRow* row = rowOf(e.tag);
        if (!row) return false;
        int ni = 0, fi = 0;
        // Callers reuse one event object, so slots this tag does not fill are cleared. A mouse
        // move after a touch would otherwise keep the finger's number.
        std::fill(std::begin(e.n), std::end(e.n), 0);
        std::fill(std::begin(e.f), std::end(e.f), 0.0f);
        e.text.clear();
        e.address.clear();
        for (char field : row->fields) {
            uint64_t v = 0;
            switch (field) {
                case 'u':
                    if (!uv(v)) return false;
                    e.n[ni++] = v;
                    break;
                case 's':
                    if (!uv(v)) return false;
                    // Undoes the sign folding: ~(v & 1) + 1 is zero for an even v and all ones for
                    // an odd one. 4 gives 2, and 3 gives 1 with its bits flipped, which is -2.
                    e.n[ni++] = (v >> 1) ^ (~(v & 1) + 1);
                    break;
                case 'h':
                    if (!le(v, 8)) return false;
                    e.n[ni++] = v;
                    break;
                case 'f': {
                    if (!le(v, 4)) return false;
                    auto bits = static_cast<uint32_t>(v);
                    std::memcpy(&e.f[fi++], &bits, 4);
                    break;
                }
                case 't':
                    // Both limits are tested before copying: kMaxText bounds the allocation, and
                    // end_ - at_ keeps the read inside the data.
                    if (!uv(v) || v > kMaxText || v > end_ - at_) return false;
                    e.text.assign(p_ + at_, v);
                    at_ += v;
                    break;
                case 'a': {
                    // The count is bounded before resize, since it cannot be checked against the
                    // data until the entries are read.
                    if (!uv(v) || v > kMaxAddress) return false;
                    e.address.resize(v);
                    for (auto& i : e.address) {
                        uint64_t x = 0;
                        if (!uv(x) || x > UINT32_MAX) return false;
                        i = static_cast<uint32_t>(x);
                    }
                    break;
                }
            }
        }
        return true;
    }

private:
    const char* p_;
    size_t at_, end_;
};

}  // namespace

std::string_view replayEventName(ReplayTag tag) {
    const EventRow* row = rowOf(tag);
    return row ? row->name : std::string_view("unknown");
}

bool isObservation(ReplayTag tag) {
    const EventRow* row = rowOf(tag);
    return row && row->observation;
}

// Nullopt for an event that stands for no engine input, which sends Replayer::apply on to its own
// cases. Text, id and position are copied whatever the kind; in a decoded event the ones its kind
// lacks are empty or zero.
std::optional<engine::InputEvent> toInputEvent(const ReplayEvent& e) {
    const EventRow* row = rowOf(e.tag);
    if (!row || !row->input) return std::nullopt;
    engine::InputEvent in;
    in.kind = *row->input;
    in.text = e.text;
    in.id = static_cast<int>(e.signedAt(0));
    in.position = {e.f[0], e.f[1]};
    return in;
}

ReplayEvent fromInputEvent(const engine::InputEvent& in) {
    ReplayEvent e;
    // Rows without an input hold nullopt, which equals no kind, so they cannot match.
    for (auto& row : kEvents)
        if (row.input == in.kind) e.tag = row.tag;
    e.text = in.text;
    // Widened as a signed number first, so that a negative id survives: -1 stays -1 and takes a
    // single byte in the file.
    e.n[0] = static_cast<uint64_t>(static_cast<int64_t>(in.id));
    e.f[0] = in.position.x;
    e.f[1] = in.position.y;
    return e;
}

const char* platformName(engine::RuntimePlatform p) {
    return engine::Device::platformName(p);
}

// ---------------------------------------------------------------- header

nlohmann::json ReplayHeader::toJson() const {
    // Starts as an object, so that a recording without settings writes {} and not null, which
    // fromJson would refuse.
    nlohmann::json settingsJson = nlohmann::json::object();
    for (auto& [k, v] : settings) settingsJson[k] = v;
    // fromJson requires each of these keys, so one renamed or dropped here has to change there as
    // well.
    return {
        {"game", "nanaday"},
        {"version", version},
        {"scenes", scenes},
        {"frontEnd", frontEnd},
        {"scene", scene},
        {"screen", {screenWidth, screenHeight}},
        {"platform", platformName(platform)},
        {"package", package},
        {"hostHeadless", hostHeadless},
        {"ads",
         {{"fillRate", ads.fillRate},
          {"latency", ads.latencySeconds},
          {"seed", ads.seed},
          {"errorText", ads.errorText}}},
        {"deterministicLoads", deterministicLoads},
        {"clock", clockMicros},
        {"settings", settingsJson},
        {"checkpointFrames", checkpointFrames},
    };
}

// Checks shapes first and assigns afterwards, so the conversions find the types they expect. A
// failure over the platform or a setting comes after h has been partly filled, so a caller must
// drop h when this returns false.
bool ReplayHeader::fromJson(const nlohmann::json& j, ReplayHeader& h, std::string& why) {
    // Passes ok through and writes the message when it is false. The calls are joined by ||, so
    // the first wrong key ends the checking and is the one named. has() stands first in the
    // conditions because [] on a constant object needs the key to exist.
    auto need = [&](const char* key, bool ok, const char* shape) {
        if (ok) return true;
        why = std::string("the header's \"") + key + "\" is not " + shape;
        return false;
    };
    auto has = [&](const char* key) { return j.contains(key); };
    if (!j.is_object() || !has("game") || j["game"] != "nanaday") {
        why = "the header is not this game's";
        return false;
    }
    // Screen sides may run from 0 to 1048576 and the checkpoint interval from 0 to 1073741824, so
    // that they fit an int.
    if (!need("version", has("version") && j["version"].is_string(), "a text") ||
        !need("scenes", has("scenes") && j["scenes"].is_string(), "a text") ||
        !need("frontEnd", has("frontEnd") && (j["frontEnd"] == "window" || j["frontEnd"] == "headless"),
              "\"window\" or \"headless\"") ||
        !need("scene",
              has("scene") && j["scene"].is_string() && !j["scene"].get_ref<const std::string&>().empty(),
              "a scene name") ||
        !need("screen",
              has("screen") && j["screen"].is_array() && j["screen"].size() == 2 &&
                  j["screen"][0].is_number_integer() && j["screen"][1].is_number_integer() &&
                  j["screen"][0].get<int64_t>() >= 0 && j["screen"][0].get<int64_t>() <= 1 << 20 &&
                  j["screen"][1].get<int64_t>() >= 0 && j["screen"][1].get<int64_t>() <= 1 << 20,
              "[width, height]") ||
        !need("platform", has("platform") && j["platform"].is_string(), "a platform name") ||
        !need("package", has("package") && j["package"].is_string(), "a text") ||
        !need("hostHeadless", has("hostHeadless") && j["hostHeadless"].is_boolean(), "true or false") ||
        !need("deterministicLoads", has("deterministicLoads") && j["deterministicLoads"].is_boolean(),
              "true or false") ||
        !need("clock", has("clock") && j["clock"].is_number_integer(), "a whole number") ||
        !need("settings", has("settings") && j["settings"].is_object(), "an object") ||
        !need("checkpointFrames",
              has("checkpointFrames") && j["checkpointFrames"].is_number_integer() &&
                  j["checkpointFrames"].get<int64_t>() >= 0 &&
                  j["checkpointFrames"].get<int64_t>() <= 1 << 30,
              "a whole number of frames"))
        return false;
    // A missing "ads" becomes a null value and gets the same message as a malformed one.
    const auto& ads = j.contains("ads") ? j["ads"] : nlohmann::json();
    if (!need("ads",
              ads.is_object() && ads.contains("fillRate") && ads["fillRate"].is_number() &&
                  ads.contains("latency") && ads["latency"].is_number() && ads.contains("seed") &&
                  ads["seed"].is_number_unsigned() && ads.contains("errorText") &&
                  ads["errorText"].is_string(),
              "{fillRate, latency, seed, errorText}"))
        return false;
    h.version = j["version"];
    h.scenes = j["scenes"];
    h.frontEnd = j["frontEnd"];
    h.scene = j["scene"];
    h.screenWidth = j["screen"][0].get<int>();
    h.screenHeight = j["screen"][1].get<int>();
    bool known = false;
    // The platform is stored as a name and found by comparing it with the names of the four listed
    // here. `known` tells a miss from the value h.platform held before.
    for (auto p : {engine::RuntimePlatform::LinuxPlayer, engine::RuntimePlatform::LinuxHeadless,
                   engine::RuntimePlatform::Android, engine::RuntimePlatform::IPhonePlayer})
        if (j["platform"] == platformName(p)) h.platform = p, known = true;
    if (!known) {
        why = "the header names an unknown platform " + j["platform"].dump();
        return false;
    }
    h.package = j["package"];
    h.hostHeadless = j["hostHeadless"];
    h.ads.fillRate = ads["fillRate"];
    h.ads.latencySeconds = ads["latency"];
    h.ads.seed = ads["seed"];
    h.ads.errorText = ads["errorText"];
    h.deterministicLoads = j["deterministicLoads"];
    h.clockMicros = j["clock"];
    h.checkpointFrames = j["checkpointFrames"];
    h.settings.clear();
    for (auto& [k, v] : j["settings"].items()) {
        int32_t value = 0;
        // The replay hands these values to setInt, so one that does not fit 32 bits is refused
        // rather than cut short.
        if (!engine::jsonToInt32(v, value)) {
            why = "the stored value \"" + k + "\" is not a 32-bit integer";
            return false;
        }
        h.settings[k] = value;
    }
    return true;
}

// Names are hashed relative to the directory and with forward slashes, so the same scenes in
// another place give the same result.
std::string scenesFingerprint(const std::filesystem::path& scenesDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<std::pair<std::string, fs::path>> files;
    // Errors go to ec and end the walk without throwing; a directory that cannot be opened hashes
    // like an empty one.
    for (fs::recursive_directory_iterator it(scenesDir, fs::directory_options::follow_directory_symlink, ec),
         end;
         !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            files.emplace_back(it->path().lexically_relative(scenesDir).generic_string(), it->path());
    // A directory walk has no fixed order, and the hash depends on order, so equal scenes could
    // differ without this.
    std::sort(files.begin(), files.end());
    engine::StateHash hash;
    std::vector<char> content;
    for (auto& [name, path] : files) {
        hash.text(name);
        std::ifstream in(path, std::ios::binary);
        content.assign(std::istreambuf_iterator<char>(in), {});
        hash.bytes(content.data(), content.size());
    }
    return engine::digestHex(hash.value());
}

// ---------------------------------------------------------------- writing

std::unique_ptr<ReplayWriter> ReplayWriter::create(const std::filesystem::path& file, std::string& error) {
    // Never blocks on a FIFO nor writes into a device (the file is closed by this writer).
    std::FILE* f = engine::openOutputFile(file, error).release();
    if (!f) {
        // The message is taken to begin with "cannot write "; that part is exchanged for the
        // longer phrase, and the rest is kept.
        error = "cannot write the recording " + error.substr(std::string_view("cannot write ").size());
        return nullptr;
    }
    auto w = std::unique_ptr<ReplayWriter>(new ReplayWriter);
    w->path_ = file;
    w->file_ = f;
    // The size at which event() flushes, so the buffer rarely has to grow.
    w->buffer_.reserve(size_t(64) << 10);
    return w;
}

// Closes a file that finish never closed. It lacks its end and checksum, by which parse recognises
// a recording that was cut off.
ReplayWriter::~ReplayWriter() {
    if (file_) std::fclose(file_);
}

void ReplayWriter::put(const void* data, size_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + size);
}

// Call once, before the first event: parse expects the magic, two bytes of format, four bytes of
// length and the JSON text in this order. They go through the same buffer as the events, so the
// checksum covers them too.
void ReplayWriter::header(const ReplayHeader& h) {
    put(kMagic, sizeof kMagic);
    putLe(buffer_, kReplayFormat, 2);
    std::string text = h.toJson().dump();
    putLe(buffer_, text.size(), 4);
    put(text.data(), text.size());
}

void ReplayWriter::event(const ReplayEvent& e) {
    encode(buffer_, e);
    if (buffer_.size() >= (size_t(64) << 10)) flush();
}

// Sums the buffer and writes it out. After the first failed write nothing more is written, and the
// reason waits in problem_ for finish to report. The sum and written_ go on regardless, so
// written_ counts bytes handed over, not bytes that arrived.
void ReplayWriter::flush() {
    if (buffer_.empty()) return;
    crc_ = crc32(crc_, buffer_.data(), buffer_.size());
    if (problem_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        problem_ = std::strerror(errno);
    written_ += buffer_.size();
    buffer_.clear();
}

// Call once, as the last step: the file is closed whether or not the writing succeeded.
bool ReplayWriter::finish(const ReplayEvent& end, std::string& error) {
    encode(buffer_, end);
    flush();
    // Written past the buffer, because the checksum must not be part of what it sums.
    std::vector<uint8_t> sum;
    putLe(sum, crc_, 4);
    if (problem_.empty() && std::fwrite(sum.data(), 1, sum.size(), file_) != sum.size())
        problem_ = std::strerror(errno);
    written_ += sum.size();
    // fclose writes out what the C library still holds, so a full disk may show up here first. An
    // earlier problem keeps precedence, as it is nearer the cause.
    if (std::fclose(file_) != 0 && problem_.empty()) problem_ = std::strerror(errno);
    // Keeps the destructor from closing the file a second time.
    file_ = nullptr;
    if (!problem_.empty()) {
        error = "the recording " + path_.string() + " could not be written: " + problem_;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

std::unique_ptr<ReplayFile> ReplayFile::load(const std::filesystem::path& file, std::string& error) {
    auto bytes = engine::readDataFile(file, kReplayFileBytes, error);
    if (!bytes) return nullptr;
    return parse(std::move(*bytes), file.string(), error);
}

// Succeeds when the header, the events, the end and the checksum all hold, so that play can decode
// without handling damage. bytes is moved into the result last, because the decoders here point
// into it.
std::unique_ptr<ReplayFile> ReplayFile::parse(std::string bytes, const std::string& label,
                                              std::string& error) {
    auto refuse = [&](const std::string& why) {
        error = label + ": " + why;
        return nullptr;
    };
    // The 6 is two bytes of format and four of length, so at least 14 bytes are present and the
    // two reads below cannot run out.
    if (bytes.size() < sizeof kMagic + 6 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return refuse("not a replay of this game");
    Decoder head(bytes, sizeof kMagic, bytes.size());
    uint64_t format = 0, headerSize = 0;
    head.le(format, 2);
    // Settled before the length is read, since another format may lay out the rest differently.
    if (format != kReplayFormat)
        return refuse("replay format " + std::to_string(format) + ", and this game reads format " +
                      std::to_string(kReplayFormat));
    head.le(headerSize, 4);
    // The header starts at byte 14, so in a file of 100 bytes a length of up to 86 passes.
    if (headerSize > kMaxHeader || headerSize > bytes.size() - head.at())
        return refuse("damaged: the header runs past the end of the file");
    auto file = std::unique_ptr<ReplayFile>(new ReplayFile);
    {
        std::string why;
        auto doc =
            engine::parseJsonText(std::string_view(bytes).substr(head.at(), headerSize), "header", why);
        if (!doc) return refuse("damaged: " + why);
        if (!ReplayHeader::fromJson(*doc, file->header_, why)) return refuse(why);
    }
    size_t begin = head.at() + headerSize;
    // A file whose last four bytes are the checksum of the rest is whole: what does not decode in
    // it is damage. Otherwise it was cut off (a recording that did not finish) or damaged.
    uint64_t sum = 0;
    Decoder tail(bytes, bytes.size() - 4, bytes.size());
    // The first test asks for room behind the header; without it, the header's own last bytes
    // could be read as the checksum.
    bool intact = bytes.size() >= begin + 4 && tail.le(sum, 4) &&
                  crc32(0, bytes.data(), bytes.size() - 4) == static_cast<uint32_t>(sum);
    // Every event must decode; targets are defined (0, 1, 2, ...) before they are named.
    Decoder d(bytes, begin, intact ? bytes.size() - 4 : bytes.size());
    // Declared outside the loop because the End event stays in it: its frame count is compared
    // below, and it is kept as end_.
    ReplayEvent e;
    uint64_t frames = 0, targets = 0;
    bool ended = false;
    size_t endAt = 0;
    auto cutOff = [&] {
        return refuse("cut off after frame " + std::to_string(frames) + " (the recording did not finish)");
    };
    while (!ended) {
        size_t at = d.at();
        if (!d.event(e)) {
            if (!intact) return cutOff();
            // The events ran up to the checksum without an End. Past this test bytes[at] lies
            // inside the events, so the messages below can look up its tag.
            if (at >= bytes.size() - 4) return refuse("damaged: it has no end");
            if (!rowOf(static_cast<ReplayTag>(bytes[at])))
                return refuse("damaged: unknown event " + std::to_string(static_cast<uint8_t>(bytes[at])) +
                              " after frame " + std::to_string(frames));
            return refuse("damaged: a " + std::string(replayEventName(static_cast<ReplayTag>(bytes[at]))) +
                          " event after frame " + std::to_string(frames) + " does not decode");
        }
        switch (e.tag) {
            case ReplayTag::End:
                ended = true;
                endAt = at;
                break;
            case ReplayTag::Frame:
                ++frames;
                break;
            case ReplayTag::FrameAgain:
                // Tests the count and raises it in one step. A repeat needs the time of an earlier
                // Frame, which the replay would lack here.
                if (frames++ == 0) return refuse("damaged: a repeated frame before any frame");
                break;
            case ReplayTag::Target:
                if (e.n[0] != targets)
                    return refuse("damaged: target " + std::to_string(e.n[0]) + " out of order");
                ++targets;
                break;
            case ReplayTag::Press:
            case ReplayTag::Choose:
            case ReplayTag::Stick:
            case ReplayTag::StickRelease:
            case ReplayTag::Car:
            case ReplayTag::CarRelease:
            case ReplayTag::Walk:
                // With three targets defined so far, 0 to 2 may be named. Replayer::component
                // relies on this when it indexes its list.
                if (e.n[0] >= targets)
                    return refuse("damaged: an undefined target " + std::to_string(e.n[0]));
                break;
            default:
                break;
        }
    }
    if (!intact) {
        // The events reached an End, yet the sum is wrong. With fewer than four bytes left the
        // writing stopped inside the sum; otherwise some byte changed.
        if (d.at() + 4 > bytes.size())
            return refuse("cut off in its checksum (the recording did not finish)");
        return refuse("damaged: the checksum does not match");
    }
    if (d.at() != bytes.size() - 4) return refuse("damaged: bytes after the end");
    // Repeated frames count as well: one Frame and 599 FrameAgain have to match an end of 600.
    if (e.n[0] != frames)
        return refuse("damaged: the end counts " + std::to_string(e.n[0]) + " frames, the file holds " +
                      std::to_string(frames));
    file->end_ = e;
    file->eventsBegin_ = begin;
    // The start of End, not the byte behind it: a cursor stops before End, and its figures are
    // read through end().
    file->eventsEnd_ = endAt;
    file->bytes_ = std::move(bytes);
    return file;
}

// Starts at the first event. The cursor borrows the bytes, so the ReplayFile has to outlive it.
ReplayFile::Cursor ReplayFile::events() const {
    Cursor c;
    c.bytes_ = &bytes_;
    c.at_ = eventsBegin_;
    c.end_ = eventsEnd_;
    return c;
}

bool ReplayFile::Cursor::next(ReplayEvent& e) {
    if (at_ >= end_) return false;
    Decoder d(*bytes_, at_, end_);
    if (!d.event(e)) return false;  // checked at load
    // Moves on after a successful decode alone, so a failed call leaves the cursor where it was.
    at_ = d.at();
    return true;
}

bool ReplayFile::Cursor::peek(ReplayEvent& e) const {
    // Decodes on a copy, so this cursor does not move; an event that is peeked at and then taken
    // is decoded twice.
    Cursor copy = *this;
    return copy.next(e);
}

}  // namespace app
