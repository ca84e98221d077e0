// Replay files (--replay): any file is a replay whose every event can be read, or one message
// naming the file. The harness seals each input with the checksum the game writes, so the fuzzer
// reaches the header and the events instead of stopping at a damaged sum.
#include "app/ReplayFile.h"
#include "fuzz/FuzzSupport.h"

namespace {
uint32_t crc32(const std::string& s, size_t size) {
    uint32_t crc = ~0u;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint8_t>(s[i]);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes = fuzz::text(data, size);
    if (bytes.size() >= 4) {
        uint32_t sum = crc32(bytes, bytes.size() - 4);
        for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + size_t(i)] = char(sum >> (8 * i));
    }
    std::string error;
    auto replay = app::ReplayFile::parse(bytes, "fuzz.rep", error);
    if (!replay) {
        if (error.rfind("fuzz.rep: ", 0) != 0) fuzz::broken("a refused replay must name its file: " + error);
        return 0;
    }
    app::ReplayEvent e;
    uint64_t n = 0;
    for (auto cursor = replay->events(); cursor.next(e);) ++n;
    (void)replay->frames();
    return 0;
}
