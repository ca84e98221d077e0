#pragma once
// Stored settings: 32-bit integers under text keys, 0 (or the given default) when absent, kept in
// one file. Writes change the map at once and reach the file at flush, at scene changes and at
// exit, and only when a value differs from what the file holds. Every write to disk is atomic
// (temporary file in the same folder, flushed, renamed), so a crash leaves the old or the new
// file; temporary files a crash left behind are removed at the next start. A file that cannot be
// used is moved aside, never deleted. A settings file that is a symbolic link is written where the
// link points.
//
// One game at a time owns a save folder: open() takes an advisory lock on the folder. A second game
// on the same folder reads the progress but never writes it (and says so), so neither copy
// overwrites the other's progress. A second file of the same kind beside the progress (the front
// end's own options) opens in the folder the progress holds, without a lock of its own.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace engine {

class StoredSettings {
public:
    static constexpr const char* kFileName = "settings.json";

    // Which file of the save folder, its format mark, and what messages call its contents.
    struct File {
        const char* name = kFileName;
        const char* format = "nanaday-settings";
        const char* what = "progress";  // "Cannot save progress: ..."
    };

    StoredSettings() = default;  // in memory only until open()
    explicit StoredSettings(const std::filesystem::path& directory) { open(directory); }
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    // Takes the save folder (creating it when missing) and reads the file in it. Returns false
    // when the file was unusable and moved aside, or when the folder cannot be used; the settings
    // then start from defaults.
    bool open(const std::filesystem::path& directory);
    // The same for another file in the folder that `holder` has opened, with the same reading,
    // moving aside and atomic writes; it is written only while holder may write (holder holds the
    // folder's lock for both and must outlive this one).
    bool openBeside(const StoredSettings& holder, const File& file);

    int32_t getInt(std::string_view key, int32_t defaultValue = 0) const;
    void setInt(std::string_view key, int32_t value);
    bool hasKey(std::string_view key) const;
    // Writes the file now if a value differs from the file. False when the write failed (one
    // error line names the file and the reason; repeated failures of the same kind stay quiet).
    bool flush();

    const std::filesystem::path& filePath() const { return file_; }
    // A value differs from what was last read or written.
    bool dirty() const { return values_ != onDisk_; }
    // Progress that belongs in a file (open() was called) but is not in it.
    bool unsaved() const { return opened_ && dirty(); }
    // Why progress cannot be written (the last failure, a second game, ...); empty when it can.
    const std::string& writeProblem() const { return problem_; }
    // Another game holds the save folder: nothing is written in this run.
    bool readOnly() const { return opened_ && (holder_ ? holder_->readOnly() : lockFd_ < 0); }
    // Files written to disk since open() (each one fsync of the file).
    int writeCount() const { return writes_; }
    const std::map<std::string, int32_t, std::less<>>& values() const { return values_; }

private:
    bool openFile(const std::filesystem::path& directory, const File& file, const StoredSettings* holder);
    void close();
    bool lockFolder(const std::filesystem::path& directory);
    void removeStaleTemporaries();
    void moveAside(const std::string& reason);
    void reportWriteFailure(const std::string& reason);

    File kind_;
    const StoredSettings* holder_ = nullptr;  // the store whose folder lock this file shares
    std::filesystem::path file_;              // the settings file in the save folder (as named)
    std::filesystem::path target_;            // where writes go: the file, or where its link points
    std::map<std::string, int32_t, std::less<>> values_;
    std::map<std::string, int32_t, std::less<>> onDisk_;
    std::string problem_;
    bool opened_ = false;
    bool writable_ = false;
    int lockFd_ = -1;
    int writes_ = 0;
};

}  // namespace engine
