#pragma once
// Reading the game's data files safely: scenes, prefabs, assets, stored settings and input scripts.
// Only regular files are read (a FIFO, a device or a folder never blocks or floods the game), each
// kind has a size limit, and JSON text is checked for nesting before it is parsed, so no file can
// exhaust memory or the stack. Every failure is a message naming the file; nothing throws.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

using Json = nlohmann::json;

namespace limits {
constexpr size_t kSceneFileBytes = 64u << 20;    // a scene, prefab or asset file
constexpr size_t kSettingsFileBytes = 1u << 20;  // settings.json
constexpr size_t kScriptFileBytes = 16u << 20;   // an input script
constexpr int kJsonNesting = 1024;               // arrays and objects inside each other
}  // namespace limits

// The whole content of a regular file of at most maxBytes. Null, with error "<path>: <why>", for a
// missing or unreadable file, anything that is not a regular file, or a larger one.
std::optional<std::string> readDataFile(const std::filesystem::path& path, size_t maxBytes,
                                        std::string& error);

// A file the player names for the game to write (a recorded mix, a picture, a recording): made, or
// emptied, without ever blocking: a FIFO nobody reads is refused at once (waiting for a reader
// would hold the game past any signal). A FIFO with a reader, /dev/null or another device is
// written as given. Null, with error "cannot write <path>: <why>", when it cannot be used.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using OutputFile = std::unique_ptr<std::FILE, FileCloser>;
OutputFile openOutputFile(const std::filesystem::path& path, std::string& error);

// The deepest nesting of arrays and objects in JSON text (strings are skipped). Stops counting once
// past `stopAt`.
int jsonNesting(std::string_view text, int stopAt = limits::kJsonNesting + 1);

// Parses JSON text; null with error "<label>: <why>" for text that is not valid JSON, nests deeper
// than limits::kJsonNesting, or holds a number outside the range of a double.
std::optional<Json> parseJsonText(std::string_view text, const std::string& label, std::string& error);

// Numbers read from data files: false when the JSON value is not a number or does not fit.
bool jsonToFloat(const Json& j, float& out);    // finite and within float range
bool jsonToInt32(const Json& j, int32_t& out);  // an integer within 32 bits

}  // namespace engine
