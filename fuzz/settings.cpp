// settings.json: any file is read or moved aside whole, never lost or half-read. What the game
// reads it writes back unchanged, and a value it sets is there when the file is read again.
#include <fstream>

#include "fuzz/FuzzSupport.h"
#include "platform/StoredSettings.h"

namespace {
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::setUp();
    fuzz::clearScratch();
    const auto& dir = fuzz::scratch();
    std::string input = fuzz::text(data, size);
    std::ofstream(dir / engine::StoredSettings::kFileName, std::ios::binary) << input;
    std::map<std::string, int32_t, std::less<>> read;
    {
        engine::StoredSettings s;
        bool usable = s.open(dir);
        if (!usable) {
            // Moved aside exactly as it was.
            auto aside = dir / (std::string(engine::StoredSettings::kFileName) + ".corrupt");
            if (slurp(aside) != input) fuzz::broken("an unusable file was not kept as it was");
        }
        read = s.values();
        s.setInt("fuzz \u00e9", 7);
        if (!s.flush()) fuzz::broken("a fresh folder could not be written: " + s.writeProblem());
    }
    engine::StoredSettings again(dir);
    auto expected = read;
    expected["fuzz \u00e9"] = 7;
    if (again.values() != expected) fuzz::broken("what was written is not what is read back");
    return 0;
}
