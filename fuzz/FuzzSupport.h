#pragma once
// What the fuzz targets share: a quiet log, every type registered once, and a scratch folder of
// this process that each input may fill and that is emptied before the next one.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "game/RegisterAll.h"
#include "platform/Log.h"

namespace fuzz {

inline void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::Log::setEchoToStderr(false);
    game::registerAll();
}

inline const std::filesystem::path& scratch() {
    static const std::filesystem::path dir = [] {
        auto p = std::filesystem::temp_directory_path() / ("nanaday-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    return dir;
}

// Empties the scratch folder (left as it is only when the process ends).
inline void clearScratch() {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator(scratch(), ec))
        std::filesystem::remove_all(e.path(), ec);
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A property the target checks failed: stop like a crash, so the fuzzer keeps the input.
[[noreturn]] inline void broken(const std::string& what) {
    std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
    std::abort();
}

}  // namespace fuzz
