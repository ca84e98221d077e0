/*
 * Formats each log line and sends it, under one mutex, to standard error, an optional file and the
 * registered sinks. An output whose write fails is dropped, and the failure is itself reported
 * through the remaining ones. LogCapture is built on this as a sink that stores lines under its
 * own mutex.
 */
#include "platform/Log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    bool echo = true;
    bool stderrGone = false;  // its reader went away: never written again
    int fileFd = -1;
    std::string filePath;
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
};

LogState& state() {
    static LogState s;
    return s;
}

// Loops because write may take only part of the text: if 60 of 100 bytes go out, done is 60 and
// the next call sends the other 40. An interrupted call is retried.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

const char* toString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void Log::info(std::string_view text) {
    write(LogLevel::Info, text);
}
void Log::warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void Log::error(std::string_view text) {
    write(LogLevel::Error, text);
}

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    LogLine line{level, std::string(text)};
    std::string formatted = std::string("[") + toString(level) + "] " + line.text + "\n";
    // Held to the end, sinks included, so lines from different threads don't interleave. A sink
    // must therefore not log or add or remove sinks: the mutex isn't recursive.
    std::lock_guard lock(s.mutex);
    // A failing output is reported once, through the outputs that still work, and dropped.
    std::vector<LogLine> problems;
    if (s.echo && !s.stderrGone && !writeAll(STDERR_FILENO, formatted)) {
        s.stderrGone = true;
        problems.push_back({LogLevel::Error, std::string("Standard error cannot be written (") +
                                                 std::strerror(errno) + "); the log no longer goes there"});
    }
    if (s.fileFd >= 0 && !writeAll(s.fileFd, formatted)) {
        problems.push_back({LogLevel::Error, "Cannot write the log file " + s.filePath + ": " +
                                                 std::strerror(errno) + "; the log no longer goes there"});
        ::close(s.fileFd);
        s.fileFd = -1;
    }
    // These writes ignore their result; an output that fails here is noticed at the next line.
    for (auto& p : problems) {
        std::string f = std::string("[") + toString(p.level) + "] " + p.text + "\n";
        if (s.echo && !s.stderrGone) writeAll(STDERR_FILENO, f);
        if (s.fileFd >= 0) writeAll(s.fileFd, f);
    }
    for (auto& [id, sink] : s.sinks) {
        sink(line);
        for (auto& p : problems) sink(p);
    }
}

void Log::setEchoToStderr(bool on) {
    std::lock_guard lock(state().mutex);
    state().echo = on;
}

bool Log::setFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // The old file is closed before the new one is opened, so a failed call leaves no log file at
    // all.
    if (s.fileFd >= 0) ::close(s.fileFd);
    s.fileFd = -1;
    s.filePath.clear();
    if (path.empty()) return true;
    // Non-blocking open: a FIFO without a reader is refused instead of waiting for one.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    if (fd < 0) return false;
    int flags = ::fcntl(fd, F_GETFL);
    // Back to blocking writes: otherwise a full pipe would fail with EAGAIN and Log::write would
    // drop the file.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    s.fileFd = fd;
    s.filePath = path;
    return true;
}

int Log::addSink(Sink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Ids count up from 1 and aren't reused, so a stale id can't remove a newer sink.
    int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

LogCapture::LogCapture(bool echo) {
    {
        // The inner block frees the log mutex before addSink locks it again.
        std::lock_guard lock(state().mutex);
        prevEcho_ = state().echo;
        state().echo = echo;
    }
    id_ = Log::addSink([this](const LogLine& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() {
    // The sink goes first because it uses this object. removeSink waits for a write in progress,
    // so no line arrives once it returns.
    Log::removeSink(id_);
    Log::setEchoToStderr(prevEcho_);
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::texts(LogLevel level) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.level == level) out.push_back(l.text);
    return out;
}

bool LogCapture::contains(std::string_view text) const {
    return count(text) > 0;
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_)
        if (l.level == level && l.text == text) return true;
    return false;
}

// Compares whole lines, not substrings, and counts across all levels.
size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.text == text) ++n;
    return n;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace engine
