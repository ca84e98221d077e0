/*
 * Reads whole files into memory under a size cap, opens files for writing, and turns JSON text
 * into checked values. Text from readDataFile can go to parseJsonText, which scans it with
 * jsonNesting before the parser sees it; jsonToFloat and jsonToInt32 then narrow single values.
 * The functions share no state. Failures come back as a null or false result, and `error` is
 * written only on failure, so callers must test the result and not the message.
 */
#include "platform/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

std::optional<std::string> readDataFile(const std::filesystem::path& path, size_t maxBytes,
                                        std::string& error) {
    // Non-blocking open: a FIFO would otherwise wait for a writer for ever.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = path.string() + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    // Closes the descriptor on every return below, and also when growing the string throws.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = path.string() + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    if (S_ISDIR(st.st_mode)) {
        error = path.string() + ": is a folder, not a file";
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path.string() + ": is not a regular file (a pipe, socket or device is never read)";
        return std::nullopt;
    }
    // Checked before the buffer is allocated, so an oversized file costs no memory.
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        error = path.string() + ": is larger than the limit of " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // The buffer starts at the reported size and grows only when full. With maxBytes 10000 and a
    // 9000-byte file, the first reads fill 9000, the buffer grows to min(10001, 13096) = 10001,
    // and the next read returns 0 and ends the loop. A reported size of 0 grows to 4096 first, so
    // read is never asked for 0 bytes, whose result would look like the end of the file.
    for (;;) {
        // Read one byte past the expected size to notice a file that grew meanwhile.
        if (done == text.size()) {
            if (text.size() > maxBytes) {
                error =
                    path.string() + ": is larger than the limit of " + std::to_string(maxBytes) + " bytes";
                return std::nullopt;
            }
            text.resize(std::min(maxBytes + 1, text.size() + 4096));
        }
        ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // A signal arrived before any byte was read; `done` is unchanged, so the same read is
            // simply repeated.
            if (errno == EINTR) continue;
            error = path.string() + ": cannot be read: " + std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    if (done > maxBytes) {
        error = path.string() + ": is larger than the limit of " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    // Drops the unused tail of the buffer, which also covers a file that shrank after fstat.
    text.resize(done);
    return text;
}

OutputFile openOutputFile(const std::filesystem::path& path, std::string& error) {
    // Non-blocking open: a FIFO nobody reads is refused at once instead of waiting for a reader
    // (SIGTERM could not end that wait). No O_TRUNC: only a regular file is emptied.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) {
        // Saved first, because building the message may itself change errno. ENXIO is what a
        // non-blocking, write-only open gives for a FIFO without a reader.
        int err = errno;
        error = "cannot write " + path.string() + ": " +
                (err == ENXIO ? std::string("it is a pipe nobody reads") : std::string(std::strerror(err)));
        return nullptr;
    }
    struct stat st {};
    // The S_ISREG test comes before ftruncate, which fails on pipes and devices and would turn
    // them away.
    if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // Non-blocking mode was wanted only for the open. Left on, a write to a full pipe would fail
    // with EAGAIN instead of waiting for the reader.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    OutputFile file(::fdopen(fd, "wb"));
    // fdopen takes over the descriptor only when it succeeds, so on failure it is closed by hand
    // and the null `file` is returned.
    if (!file) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        ::close(fd);
    }
    return file;
}

// Counts brackets without validating the text. For [{"a":"]"}] the depth goes 1, 2, the quoted
// bracket is skipped, and the result is 2. Reaching stopAt ends the scan, so the result is then a
// lower bound.
int jsonNesting(std::string_view text, int stopAt) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > deepest) {
                    deepest = depth;
                    if (deepest >= stopAt) return deepest;
                }
                break;
            case ']':
            case '}':
                // Stray closers can take the depth below zero; that is harmless to the limit,
                // since the parser stops at the first unmatched one.
                --depth;
                break;
            default:
                break;
        }
    }
    return deepest;
}

std::optional<Json> parseJsonText(std::string_view text, const std::string& label, std::string& error) {
    // Exactly 1024 levels pass. The default stopAt is one more, so a scan that gives up at 1025 is
    // already enough to refuse the text.
    if (int depth = jsonNesting(text); depth > limits::kJsonNesting) {
        error = label + ": arrays and objects nest deeper than " + std::to_string(limits::kJsonNesting) +
                " levels";
        return std::nullopt;
    }
    // The specific exceptions must be caught before std::exception, their base, or their own
    // messages would never be used.
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        error = label + ": not valid JSON: " + e.what();
    } catch (const Json::out_of_range& e) {
        // A number too large for a double ("1e309").
        error = label + ": not usable JSON: " + e.what();
    } catch (const std::exception& e) {
        error = label + ": cannot be parsed: " + e.what();
    }
    return std::nullopt;
}

bool jsonToFloat(const Json& j, float& out) {
    // True for signed and unsigned storage alike; reading an unsigned value above the int64_t
    // maximum as signed would turn it negative. Even the largest uint64_t fits a float's range, so
    // only precision can be lost: 16777217 becomes 16777216.
    if (j.is_number_integer()) {
        out = j.is_number_unsigned() ? static_cast<float>(j.get<uint64_t>())
                                     : static_cast<float>(j.get<int64_t>());
        return true;
    }
    if (!j.is_number()) return false;
    double d = j.get<double>();
    // Tested while still a double, because converting an out-of-range value such as 1e39 to float
    // is undefined.
    if (!std::isfinite(d) || std::fabs(d) > double(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

bool jsonToInt32(const Json& j, int32_t& out) {
    // Refuses 3.0 as well: a number stored as floating point is not an integer here, whatever its
    // value.
    if (!j.is_number_integer()) return false;
    // Unsigned values are compared as unsigned, so a huge one cannot wrap into range: 3000000000
    // is refused, 2147483647 passes.
    if (j.is_number_unsigned()) {
        if (j.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max())) return false;
    } else if (j.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
               j.get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(j.get<int64_t>());
    return true;
}

}  // namespace engine
