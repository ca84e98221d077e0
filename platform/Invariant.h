#pragma once
// Our own invariants, as opposed to bad data. Bad data (a scene file, a stored value, a script, an
// argument) gets a clear message and is refused where it enters. A broken invariant is a
// programmer error: typically a reference that a load-time scene contract already guarantees, so
// the code that relies on it cannot sensibly go on.
//
//   engine::invariant(controller != nullptr, "ActionBtn carries a TimelineController");
//
// A break goes to the handler in force. The default one logs "Invariant broken at FILE:LINE: WHAT"
// as an error and aborts; tests install one that throws (InvariantCapture), so a test sees the
// break and the checking code stops there. A handler that returns is followed by an abort too.

#if __has_include(<source_location>)
#include <source_location>
#endif
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// The browser build's library predates <source_location>, and clang 14 cannot build libstdc++'s
// (it lacks __builtin_source_location); both compilers have these builtins.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) {
        SourceLocation s;
        s.file_ = file;
        s.line_ = line;
        return s;
    }
    constexpr const char* file_name() const { return file_; }
    constexpr unsigned line() const { return line_; }

private:
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

struct InvariantFailure {
    std::string what;
    std::string file;
    unsigned line = 0;
    std::string text() const;  // "Invariant broken at FILE:LINE: WHAT"
};

using InvariantHandler = void (*)(const InvariantFailure&);
// Returns the previous handler; null restores the default (log and abort).
InvariantHandler setInvariantHandler(InvariantHandler handler);

[[noreturn]] void invariantBroken(std::string_view what, const SourceLocation& where);

inline void invariant(bool holds, std::string_view what,
                      const SourceLocation& where = SourceLocation::current()) {
    if (!holds) [[unlikely]]
        invariantBroken(what, where);
}

// What InvariantCapture's handler throws.
class InvariantBroken : public std::logic_error {
public:
    explicit InvariantBroken(InvariantFailure f) : std::logic_error(f.text()), failure(std::move(f)) {}
    InvariantFailure failure;
};

// For tests: while it lives, a broken invariant throws InvariantBroken instead of aborting.
class InvariantCapture {
public:
    InvariantCapture();
    ~InvariantCapture();
    InvariantCapture(const InvariantCapture&) = delete;
    InvariantCapture& operator=(const InvariantCapture&) = delete;

private:
    InvariantHandler previous_;
};

}  // namespace engine
