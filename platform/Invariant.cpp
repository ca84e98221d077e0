/*
 * Keeps one process-wide handler for broken invariants and aborts when there is none or it
 * returns; InvariantCapture installs a throwing one for its lifetime.
 */
#include "platform/Invariant.h"

#include <atomic>
#include <cstdlib>

#include "platform/Log.h"

namespace engine {

namespace {
std::atomic<InvariantHandler> gHandler{nullptr};

void throwBroken(const InvariantFailure& f) {
    throw InvariantBroken(f);
}
}  // namespace

std::string InvariantFailure::text() const {
    return "Invariant broken at " + file + ":" + std::to_string(line) + ": " + what;
}

InvariantHandler setInvariantHandler(InvariantHandler handler) {
    return gHandler.exchange(handler);
}

void invariantBroken(std::string_view what, const SourceLocation& where) {
    InvariantFailure f{std::string(what), where.file_name(), static_cast<unsigned>(where.line())};
    if (InvariantHandler h = gHandler.load()) h(f);
    Log::error(f.text());
    std::abort();
}

InvariantCapture::InvariantCapture() : previous_(setInvariantHandler(&throwBroken)) {}

// Nested captures must end in reverse order, since each puts back the handler it found.
InvariantCapture::~InvariantCapture() {
    setInvariantHandler(previous_);
}

}  // namespace engine
