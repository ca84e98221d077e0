/*
 * Keeps two maps, the current values and the values last read from or written to disk, and writes
 * only when they differ. Opening takes the folder lock (or borrows the holder's right to write),
 * finds where writes go, clears stale temporaries, then loads the file or moves a bad one aside.
 * Setting a value touches memory only; flush() replaces the whole file through a temporary and a
 * rename. The writable_ flag gates every change on disk: it is off without the lock, and goes off
 * when a bad file cannot be moved.
 */
#include "platform/StoredSettings.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/DataFile.h"
#include "platform/Log.h"

namespace engine {
namespace {

constexpr int kVersion = 1;
constexpr const char* kTemporaryInfix = ".tmp.";

// On false, errno still holds the reason, and the caller puts it in its message.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part of the data: of 5000 bytes, a first call that returns 4096
        // leaves 904 for the next round.
        done += static_cast<size_t>(n);
    }
    return true;
}

// "<name>.tmp.<digits>": a temporary file of a write of this game.
bool isTemporaryOf(const std::string& entry, const std::string& name) {
    // For "settings.json", the entry "settings.json.tmp.412" matches, while "settings.json.tmp."
    // (no digits) and "settings.json.tmp.4a" do not, so they are never deleted.
    std::string prefix = name + kTemporaryInfix;
    if (entry.size() <= prefix.size() || entry.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < entry.size(); ++i)
        if (entry[i] < '0' || entry[i] > '9') return false;
    return true;
}

// Why the document is not a settings file of this game; empty when it is one.
std::string notSettings(const Json& doc, const char* format) {
    if (!doc.is_object()) return "it is not a settings file of this game";
    auto mark = doc.find("format");
    if (mark == doc.end() || !mark->is_string() || mark->get_ref<const std::string&>() != format)
        return "it is not a settings file of this game";
    auto version = doc.find("version");
    // The integer test comes first, so 1.0 or "1" is refused as well, and the message quotes the
    // value as found.
    if (version == doc.end() || !version->is_number_integer() || version->get<int64_t>() != kVersion)
        return "its version " + (version == doc.end() ? std::string("(none)") : version->dump()) +
               " is not one this game reads";
    auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return "it has no \"values\" object";
    // flush() writes these three keys and nothing else, so accepting an extra one would mean
    // losing it at the next save.
    for (auto& item : doc.items())
        if (item.key() != "format" && item.key() != "version" && item.key() != "values")
            return "it has an unknown key \"" + item.key() + "\"";
    return "";
}

}  // namespace

StoredSettings::~StoredSettings() {
    // Must come before close(): the last write still needs the folder lock.
    if (opened_) flush();
    close();
}

void StoredSettings::close() {
    // Closing the descriptor releases the flock held on it. The -1 makes a second call harmless
    // and is what readOnly() looks at.
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

bool StoredSettings::lockFolder(const std::filesystem::path& directory) {
    std::error_code ec;
    // An error here is not examined, because the open below fails too when there is no usable
    // folder, and reports why.
    std::filesystem::create_directories(directory, ec);
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        problem_ = "the save folder " + directory.string() + " cannot be used: " + std::strerror(errno);
        Log::error("Progress cannot be saved: " + problem_);
        return false;
    }
    // LOCK_NB makes a held lock fail at once instead of blocking the start until the other game
    // exits.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before ::close, which may change errno.
        int err = errno;
        ::close(fd);
        problem_ = err == EWOULDBLOCK
                       ? "another copy of the game is using the save folder " + directory.string()
                       : "the save folder " + directory.string() + " cannot be locked: " + std::strerror(err);
        Log::warning("Progress will not be saved in this run: " + problem_ +
                     " (its progress is read but never overwritten)");
        return false;
    }
    // The descriptor stays open on purpose: the lock lasts only as long as it does.
    lockFd_ = fd;
    return true;
}

void StoredSettings::removeStaleTemporaries() {
    // Only while holding the folder: no other game is writing here, so every temporary file of
    // ours is left over from a crash.
    std::filesystem::path dir = target_.parent_path();
    std::string name = target_.filename().string();
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        std::string entry = e->d_name;
        if (!isTemporaryOf(entry, name)) continue;
        std::filesystem::path p = dir / entry;
        struct stat st {};
        // lstat does not follow links, so a link or folder that happens to have a matching name
        // stays.
        if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(p.c_str()) == 0)
            Log::info("Removed " + p.string() + ", left over from an interrupted write");
    }
    ::closedir(d);
}

bool StoredSettings::open(const std::filesystem::path& directory) {
    return openFile(directory, File{}, nullptr);
}

bool StoredSettings::openBeside(const StoredSettings& holder, const File& file) {
    if (!holder.opened_) {
        // The holder lives in memory only (tests): so does this one.
        close();
        values_.clear();
        onDisk_.clear();
        opened_ = false;
        return true;
    }
    return openFile(holder.file_.parent_path(), file, &holder);
}

bool StoredSettings::openFile(const std::filesystem::path& directory, const File& file,
                              const StoredSettings* holder) {
    // The old lock has to go first: flock treats a second open of the same folder as a rival even
    // within one process, so reopening would be refused by our own lock.
    close();
    values_.clear();
    onDisk_.clear();
    problem_.clear();
    opened_ = true;
    writes_ = 0;
    kind_ = file;
    holder_ = holder;
    file_ = directory / kind_.name;
    target_ = file_;
    if (holder_) {
        // A file beside the holder takes no lock. It copies the holder's right to write at this
        // moment, and the holder's reason when there is none.
        writable_ = holder_->opened_ && holder_->writable_ && !holder_->readOnly();
        if (!writable_)
            problem_ = holder_->problem_.empty() ? "the save folder cannot be used" : holder_->problem_;
    } else {
        writable_ = lockFolder(directory);
    }

    // A link is followed: progress goes where it points, and the link stays.
    std::error_code ec;
    if (std::filesystem::is_symlink(file_, ec)) {
        // Follow the chain by hand: the last link may point at a file not made yet.
        std::filesystem::path p = file_;
        // The hop limit ends a circle of links such as a -> b -> a, where the link test would stay
        // true for good.
        for (int hop = 0; hop < 40 && std::filesystem::is_symlink(p, ec); ++hop) {
            std::filesystem::path next = std::filesystem::read_symlink(p, ec);
            if (ec) break;
            // A relative link counts from the folder of the link itself: "/save/settings.json"
            // pointing at "../shared/s.json" gives "/save/../shared/s.json", which is tidied
            // below.
            p = next.is_absolute() ? next : p.parent_path() / next;
        }
        auto resolved = std::filesystem::weakly_canonical(p, ec);
        // If the chain cannot be resolved to something other than a link, target_ stays the file
        // as named.
        if (!ec && !std::filesystem::is_symlink(resolved, ec)) target_ = resolved;
    } else {
        // Made canonical so that its parent can be compared with the canonical folder in the test
        // below.
        target_ = std::filesystem::weakly_canonical(directory, ec) / kind_.name;
        if (ec) target_ = file_;
    }
    // Left-over temporaries are ours to remove only in the folder we hold.
    if (writable_ && target_.parent_path() == std::filesystem::weakly_canonical(directory, ec))
        removeStaleTemporaries();

    struct stat st {};
    // No file is the normal first start, not a failure. Other lstat errors fall through: st is
    // zeroed, so the link test is false and reading the file decides.
    if (::lstat(file_.c_str(), &st) != 0 && errno == ENOENT) return writable_;
    // A link to a file not made yet: the first write makes it.
    if (S_ISLNK(st.st_mode) && ::stat(file_.c_str(), &st) != 0 && errno == ENOENT) return writable_;
    std::string error;
    auto text = readDataFile(file_, limits::kSettingsFileBytes, error);
    // Cuts the path and ": " off the front: from "/s/a.json: too big", 9 + 2 characters go and
    // "too big" remains. The min keeps substr from throwing on a shorter text.
    if (!text) {
        // error reads "<path>: <why>".
        moveAside(error.substr(std::min(error.size(), file_.string().size() + 2)));
        return false;
    }
    auto doc = parseJsonText(*text, file_.string(), error);
    if (!doc) {
        moveAside("it is not valid JSON (truncated or damaged)");
        return false;
    }
    if (std::string why = notSettings(*doc, kind_.format); !why.empty()) {
        moveAside(why);
        return false;
    }
    // Filled apart from values_, so one bad entry leaves the defaults and not half of a file.
    std::map<std::string, int32_t, std::less<>> loaded;
    for (auto& item : (*doc)["values"].items()) {
        int32_t v = 0;
        if (!jsonToInt32(item.value(), v)) {
            moveAside("the value of \"" + item.key() + "\" is not a 32-bit integer");
            return false;
        }
        loaded.emplace(item.key(), v);
    }
    values_ = std::move(loaded);
    // Equal maps mean nothing to write. The result is still false for a second game, although its
    // values were loaded.
    onDisk_ = values_;
    return writable_;
}

void StoredSettings::moveAside(const std::string& reason) {
    if (!writable_) {
        // Another game owns the folder (or it cannot be used): leave its file alone.
        Log::warning("Stored settings " + file_.string() + " are unusable (" + reason +
                     "); starting from defaults without touching the file");
        return;
    }
    std::filesystem::path aside;
    int err = 0;
    // Tries "settings.json.corrupt", then ".corrupt.1", ".corrupt.2" and so on. Only a name
    // already taken leads to another round; any other error ends the search, and running out of
    // names counts as a failure.
    for (int i = 0; i < 10000; ++i) {
        aside = file_;
        aside += ".corrupt" + (i == 0 ? std::string() : "." + std::to_string(i));
        // Never over an earlier file set aside.
#ifdef RENAME_NOREPLACE
        int done = ::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE);
#else
        int done = -1;  // no renameat2 (the browser build's C library): look first, below
        errno = EINVAL;
#endif
        // Reached both when the kernel or file system rejects the flag and when the call does not
        // exist, which the branch above imitates with EINVAL.
        if (done != 0 && errno == EINVAL) {
            // A file system without that flag: look first (we hold the folder).
            struct stat st {};
            if (::lstat(aside.c_str(), &st) == 0) {
                // Reported as EEXIST so that the shared code below moves on to the next number.
                errno = EEXIST;
            } else {
                done = ::rename(file_.c_str(), aside.c_str());
            }
        }
        if (done == 0) {
            err = 0;
            break;
        }
        err = errno;
        if (err != EEXIST) break;
    }
    if (err != 0) {
        Log::warning("Stored settings " + file_.string() + " are unusable (" + reason +
                     ") and could not be moved to " + aside.string() + ": " + std::strerror(err) +
                     "; starting from defaults without overwriting it");
        // Keep the bad file: write nothing in this run.
        writable_ = false;
        problem_ = "the unusable file " + file_.string() + " could not be moved aside";
        return;
    }
    Log::warning("Stored settings " + file_.string() + " are unusable (" + reason + "); moved to " +
                 aside.string() + "; starting from defaults");
    onDisk_.clear();
    // When file_ was a link, the rename moved the link and not the file behind it. Writes must now
    // go to the plain name, or they would overwrite the bad file.
    target_ = file_;
}

int32_t StoredSettings::getInt(std::string_view key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void StoredSettings::setInt(std::string_view key, int32_t value) {
    // The map's std::less<> lets find take the string_view directly, so a std::string is built
    // only for a new key.
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), value);
    else
        it->second = value;
}

bool StoredSettings::hasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void StoredSettings::reportWriteFailure(const std::string& reason) {
    // An unchanged reason is logged once. A successful flush clears problem_, so the same failure
    // is logged again if it returns later.
    if (problem_ == reason) return;
    problem_ = reason;
    Log::error(std::string("Cannot save ") + kind_.what + ": " + reason);
}

bool StoredSettings::flush() {
    // A store that was never opened lives in memory and reports success.
    if (!opened_ || !dirty()) return true;
    if (!writable_) {
        if (problem_.empty()) problem_ = "the save folder of " + file_.string() + " cannot be used";
        return false;
    }
    nlohmann::json doc;
    doc["format"] = kind_.format;
    doc["version"] = kVersion;
    doc["values"] = nlohmann::json::object();
    for (auto& [k, v] : values_) doc["values"][k] = v;
    // With the replace handler, a key that is not valid UTF-8 is written with substitute
    // characters; the default handler would throw.
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // Beside the target, because a rename is atomic only within one file system.
    std::filesystem::path tmp = target_;
    tmp += kTemporaryInfix + std::to_string(::getpid());
    int fd = -1;
    // The second attempt serves the case where the first found an old file and unlinked it. O_EXCL
    // guarantees that the file written is newly made.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // A temporary of an earlier process with the same number: ours to replace.
        if (fd < 0 && errno == EEXIST) ::unlink(tmp.c_str());
    }
    if (fd < 0) {
        reportWriteFailure(tmp.string() + " cannot be created: " + std::strerror(errno));
        return false;
    }
    // Holds the first failure; later steps are skipped once it is set, except the close, which
    // must always run.
    std::string failed;
    if (!writeAll(fd, text)) failed = std::string("writing failed: ") + std::strerror(errno);
    // The data must be on disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (failed.empty() && ::fsync(fd) != 0)
        failed = std::string("flushing to disk failed: ") + std::strerror(errno);
    if (::close(fd) != 0 && failed.empty()) failed = std::string("closing failed: ") + std::strerror(errno);
    if (failed.empty() && ::rename(tmp.c_str(), target_.c_str()) != 0)
        failed = "renaming over " + target_.string() + " failed: " + std::strerror(errno);
    if (!failed.empty()) {
        ::unlink(tmp.c_str());
        reportWriteFailure(target_.string() + ": " + failed);
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    ++writes_;
    // Updated only after the rename, so a failed write stays dirty and the next flush() tries
    // again.
    onDisk_ = values_;
    // Still set here only if an earlier write in this run failed, so the log also tells that
    // saving works again.
    if (!problem_.empty()) {
        std::string what = kind_.what;
        if (!what.empty()) what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
        Log::info(what + " saved again to " + target_.string());
        problem_.clear();
    }
    return true;
}

}  // namespace engine
