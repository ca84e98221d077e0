// The portable shortest-number text against the standard library's to_chars, which the native
// build has: same text for every value tried, including the awkward ones.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "platform/NumberText.h"

using engine::shortestText;
using engine::detail::shortestTextPortable;

namespace {

// Gives the reference text for either floating type. T must stay the type under test, because the
// shortest text that reads back as a float is often shorter than the one for the same value as a
// double.
template <class T>
std::string standard(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the string has to be cut at r.ptr.
    return std::string(buf, r.ptr);
}

}  // namespace

// Fixed and scientific notation compete on length, and fixed wins a tie: 0.0001 takes six
// characters against five for 1e-04, while 0.001 and 1e-03 both take five, so 0.001 stays.
TEST(NumberText, TableOfCases) {
    struct Case {
        double value;
        const char* text;
    };
    // Texts the log and the countdown rely on, and the notation switch both ways.
    const Case doubles[] = {{90, "90"},
                            {92.5, "92.5"},
                            {0.1, "0.1"},
                            {150, "150"},
                            {-0.0, "-0"},
                            {0.0, "0"},
                            {1e20, "1e+20"},
                            {123456, "123456"},
                            {0.0001, "1e-04"},
                            {0.001, "0.001"},
                            {0.00001, "1e-05"},
                            {1e-300, "1e-300"},
                            {2.5e-7, "2.5e-07"},
                            {-42.125, "-42.125"},
                            {1e15, "1e+15"},
                            {123400000, "123400000"},
                            {134217728, "134217728"},
                            {0.3, "0.3"}};
    for (const Case& c : doubles) {
        EXPECT_EQ(shortestTextPortable(c.value), c.text) << c.text;
        EXPECT_EQ(shortestText(c.value), c.text) << c.text;
    }
    // Must be a float: widened to double, the same value would need 0.10000000149011612.
    EXPECT_EQ(shortestTextPortable(0.1f), "0.1");
    EXPECT_EQ(shortestTextPortable(16777216.0f), "16777216");
    EXPECT_EQ(shortestTextPortable(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(shortestTextPortable(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(shortestTextPortable(std::numeric_limits<float>::quiet_NaN()),
              standard(std::numeric_limits<float>::quiet_NaN()));
}

TEST(NumberText, MatchesTheStandardLibraryOnPowersOfTwoExtremesAndRandomBits) {
    // Powers of two have a lopsided reading interval; subnormals and the extremes have few digits.
    for (int e = -149; e <= 127; ++e) {
        // The range runs from the smallest subnormal to the largest power of two a float holds. At
        // e = -149 the neighbour below is zero.
        float f = std::ldexp(1.0f, e);
        ASSERT_EQ(shortestTextPortable(f), standard(f)) << e;
        float below = std::nextafter(f, 0.0f);
        ASSERT_EQ(shortestTextPortable(below), standard(below)) << e;
    }
    // Doubles have too many exponents to try each one cheaply, so every seventh is sampled,
    // starting at the smallest subnormal.
    for (int e = -1074; e <= 1023; e += 7) {
        double d = std::ldexp(1.0, e);
        ASSERT_EQ(shortestTextPortable(d), standard(d)) << e;
    }
    for (float f : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::epsilon()})
        ASSERT_EQ(shortestTextPortable(f), standard(f));
    for (double d : {std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::denorm_min()})
        ASSERT_EQ(shortestTextPortable(d), standard(d));

    // A fixed seed gives the same values on every run, so a failure can be repeated from the
    // printed bits.
    std::mt19937_64 rng(20240615);
    for (int i = 0; i < 30000; ++i) {
        float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        // A NaN float also skips this round's double. Infinities are not skipped.
        if (std::isnan(f)) continue;
        ASSERT_EQ(shortestTextPortable(f), standard(f)) << std::bit_cast<uint32_t>(f);
        double d = std::bit_cast<double>(rng());
        if (std::isnan(d)) continue;
        ASSERT_EQ(shortestTextPortable(d), standard(d)) << std::bit_cast<uint64_t>(d);
    }
    // Game-like values: timers and amounts with few decimals.
    for (int i = 0; i < 20000; ++i) {
        // The remainder becomes an int before the subtraction, as unsigned arithmetic would wrap
        // below zero. A remainder of 1009250 gives 9250 and then 92.5; the range is -10000 to
        // 9999.99.
        float f = static_cast<float>(static_cast<int>(rng() % 2000000) - 1000000) / 100.0f;
        ASSERT_EQ(shortestTextPortable(f), standard(f)) << f;
    }
}
