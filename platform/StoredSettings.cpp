#include "platform/StoredSettings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Log.h"

namespace engine {
namespace {

constexpr const char* kFormat = "nanaday-settings";
constexpr int kVersion = 1;

bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

StoredSettings::~StoredSettings() {
    if (!file_.empty()) flush();
}

bool StoredSettings::open(const std::filesystem::path& directory) {
    values_.clear();
    dirty_ = false;
    file_ = directory / kFileName;
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return true;

    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        moveAside("it cannot be read");
        return false;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    if (in.bad()) {
        moveAside("it cannot be read");
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(buf.str(), nullptr, false);
    if (doc.is_discarded()) {
        moveAside("it is not valid JSON (truncated or damaged)");
        return false;
    }
    if (!doc.is_object() || doc.value("format", "") != kFormat || !doc.contains("values") ||
        !doc["values"].is_object()) {
        moveAside("it is not a settings file of this game");
        return false;
    }
    std::map<std::string, int32_t, std::less<>> loaded;
    for (auto& [key, v] : doc["values"].items()) {
        if (!v.is_number_integer() || v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
            v.get<int64_t>() > std::numeric_limits<int32_t>::max() ||
            (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))) {
            moveAside("the value of \"" + key + "\" is not a 32-bit integer");
            return false;
        }
        loaded.emplace(key, static_cast<int32_t>(v.get<int64_t>()));
    }
    values_ = std::move(loaded);
    return true;
}

void StoredSettings::moveAside(const std::string& reason) {
    std::error_code ec;
    std::filesystem::path aside;
    for (int i = 0;; ++i) {
        aside = file_;
        aside += ".corrupt" + (i == 0 ? std::string() : "." + std::to_string(i));
        if (!std::filesystem::exists(aside, ec)) break;
    }
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        Log::warning("Stored settings " + file_.string() + " are unusable (" + reason + ") and could not be moved to " +
                     aside.string() + ": " + ec.message() + "; starting from defaults without overwriting it");
        // Keep the bad file: write nothing to this path in this run.
        file_.clear();
        return;
    }
    Log::warning("Stored settings " + file_.string() + " are unusable (" + reason + "); moved to " + aside.string() +
                 "; starting from defaults");
}

int32_t StoredSettings::getInt(std::string_view key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void StoredSettings::setInt(std::string_view key, int32_t value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), value);
    } else {
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

bool StoredSettings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool StoredSettings::flush() {
    if (!dirty_ || file_.empty()) return true;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);

    nlohmann::json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    doc["values"] = nlohmann::json::object();
    for (auto& [k, v] : values_) doc["values"][k] = v;
    std::string text = doc.dump(2) + "\n";

    std::filesystem::path tmp = file_;
    tmp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::error("Cannot write stored settings " + tmp.string() + ": " + std::strerror(errno));
        return false;
    }
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(tmp.c_str(), file_.c_str()) != 0) ok = false;
    if (!ok) {
        Log::error("Cannot write stored settings " + file_.string() + ": " + std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dfd = ::open(file_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    dirty_ = false;
    return true;
}

}  // namespace engine
