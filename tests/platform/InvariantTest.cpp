/*
 * Exercises the two ways a broken invariant can end: as an InvariantBroken exception while an
 * InvariantCapture is alive, or as a logged error and an abort of the process. The handler is
 * shared state that setInvariantHandler swaps, so a test that replaces it either puts the old one
 * back or does the swap inside a death test's child process.
 */
#include <gtest/gtest.h>

#include "platform/Invariant.h"
#include "platform/Log.h"

using namespace engine;

TEST(Invariant, AHeldInvariantSaysNothing) {
    LogCapture log;
    InvariantCapture capture;
    EXPECT_NO_THROW(invariant(true, "holds"));
    EXPECT_TRUE(log.lines().empty());
}

TEST(Invariant, UnderACaptureABreakThrowsWithWhatAndWhere) {
    InvariantCapture capture;
    unsigned line = 0;
    try {
        // This must stay directly above the invariant call, because the + 1 stands for the very
        // next line.
        line = __LINE__ + 1;
        invariant(1 + 1 == 3, "arithmetic works");
        FAIL() << "the break did not stop the code";
    } catch (const InvariantBroken& e) {
        EXPECT_EQ(e.failure.what, "arithmetic works");
        EXPECT_EQ(e.failure.line, line);
        EXPECT_NE(e.failure.file.find("InvariantTest.cpp"), std::string::npos) << e.failure.file;
        EXPECT_EQ(std::string(e.what()), e.failure.text());
        EXPECT_EQ(e.failure.text(), "Invariant broken at " + e.failure.file + ":" + std::to_string(line) +
                                        ": arithmetic works");
    }
}

TEST(Invariant, CapturesNestAndRestoreTheHandlerBefore) {
    // Static storage lets the lambda below count without capturing anything.
    static int seen = 0;
    InvariantHandler counting = [](const InvariantFailure&) {
        ++seen;
        throw std::runtime_error("counted");
    };
    InvariantHandler before = setInvariantHandler(counting);
    {
        InvariantCapture capture;
        EXPECT_THROW(invariant(false, "inner"), InvariantBroken);
    }
    EXPECT_THROW(invariant(false, "outer"), std::runtime_error);
    // The inner break went to the capture alone; only the outer one reached the counting handler.
    EXPECT_EQ(seen, 1);
    setInvariantHandler(before);
}

TEST(InvariantDeathTest, WithoutACaptureABreakIsLoggedAndAborts) {
    // The threadsafe style runs the test program again for each child, so the handlers set inside
    // the blocks never reach this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Log::setEchoToStderr(true);
            setInvariantHandler(nullptr);  // the default, whatever the test program installed
            invariant(false, "the sky is up");
        },
        "\\[error\\] Invariant broken at .*InvariantTest.cpp:[0-9]+: the sky is up");
    // A handler that returns does not let the code go on.
    EXPECT_DEATH(
        {
            Log::setEchoToStderr(true);
            setInvariantHandler([](const InvariantFailure&) {});
            invariant(false, "still broken");
        },
        "Invariant broken at .*: still broken");
}
