#pragma once
// Stored settings: 32-bit integers under text keys, 0 (or the given default) when absent, kept in
// one file. Writes change the map at once and reach the file at flush, at scene changes and at
// exit. Every write to disk is atomic (temporary file in the same directory, flush, rename), so a
// crash leaves the old or the new file. A file that cannot be used is moved aside, never deleted.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class StoredSettings {
public:
    static constexpr const char* kFileName = "settings.json";

    StoredSettings() = default;  // in memory only until open()
    explicit StoredSettings(const std::filesystem::path& directory) { open(directory); }
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    // Reads the file in directory (created on the first flush). Returns false when the file was
    // unusable and moved aside; the settings then start from defaults.
    bool open(const std::filesystem::path& directory);

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    void setInt(std::string_view key, int32_t value);
    bool hasKey(std::string_view key) const;
    // Writes the file now if anything changed since the last write. False when the write failed.
    bool flush();

    const std::filesystem::path& filePath() const { return file_; }
    bool dirty() const { return dirty_; }
    const std::map<std::string, int32_t, std::less<>>& values() const { return values_; }

private:
    void moveAside(const std::string& reason);

    std::filesystem::path file_;
    std::map<std::string, int32_t, std::less<>> values_;
    bool dirty_ = false;
};

}  // namespace engine
