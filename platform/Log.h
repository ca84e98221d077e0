#pragma once
// The engine's log: plain text lines at information, warning or error level.
// Lines are kept exactly as written; sinks (stderr, a file, test captures) see each line once.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* toString(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

class Log {
public:
    static void info(std::string_view text);
    static void warning(std::string_view text);
    static void error(std::string_view text);
    static void write(LogLevel level, std::string_view text);

    // Echo to standard error (on by default). A standard error that cannot be written (a closed
    // pipe) is given up after one error line to the other outputs.
    static void setEchoToStderr(bool on);
    // Also append every line to this file (opened close-on-exec; a FIFO without a reader is
    // refused); empty path closes it. Returns false when it cannot be opened. A write that fails
    // is reported once and the file is no longer written.
    static bool setFile(const std::string& path);

    using Sink = std::function<void(const LogLine&)>;
    // Returns an id for removeSink.
    static int addSink(Sink sink);
    static void removeSink(int id);
};

// Collects log lines while it lives; tests assert on its lines. Thread-safe.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> lines() const;
    std::vector<std::string> texts(LogLevel level) const;
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    size_t count(std::string_view text) const;
    void clear();

private:
    int id_;
    bool prevEcho_;
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

}  // namespace engine
