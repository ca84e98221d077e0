/*
 * Pins the exact countdown text for timers above, at and below zero, and the short text of floats
 * without trailing zeros.
 */
#include <gtest/gtest.h>

#include "mission/Countdown.h"

using game::formatCountdown;

TEST(Countdown, TextCases) {
    struct Case {
        float timer;
        const char* text;
    };
    // Minutes drop their fraction; seconds round separately, halves away from zero, without
    // padding: 119.7 leaves 59.7, giving "1:60", and -61.5 leaves -1.5, giving "-1:-2".
    const Case cases[] = {
        {125.3f, "2:5"}, {119.7f, "1:60"},   {9.4f, "0:9"},  {65.0f, "1:5"},
        {60.0f, "1:0"},  {59.5f, "0:60"},    {0.5f, "0:1"},  {0.49f, "0:0"},
        {90.0f, "1:30"}, {3599.9f, "59:60"}, {-0.3f, "0:0"}, {-0.0f, "0:0"},
        {-0.6f, "0:-1"}, {-61.5f, "-1:-2"},  {0.0f, "0:0"},  {10.5f, "0:11"},
    };
    for (const Case& c : cases) {
        char buf[32];
        size_t n = formatCountdown(c.timer, buf);
        EXPECT_EQ(std::string(buf, n), c.text) << c.timer;
    }
}

TEST(Countdown, ShortFloatText) {
    EXPECT_EQ(game::formatFloat(90.0f), "90");
    EXPECT_EQ(game::formatFloat(92.5f), "92.5");
    EXPECT_EQ(game::formatFloat(0.1f), "0.1");
    EXPECT_EQ(game::formatFloat(150.0f), "150");
}
