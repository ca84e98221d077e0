#include "mission/Countdown.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace game {

size_t formatCountdown(float timer, char* buf) {
    int minutes = static_cast<int>(timer) / 60;  // the cast truncates towards zero
    float remainder = std::fmod(timer, 60.0f);
    double rounded = std::round(static_cast<double>(remainder));  // halves away from zero
    const char* sign = (remainder < 0.0f && rounded == 0.0) ? "-" : "";
    int n = std::snprintf(buf, 32, "%d:%s%.0f", minutes, sign, rounded == 0.0 ? 0.0 : rounded);
    return n < 0 ? 0 : static_cast<size_t>(n);
}

std::string formatFloat(float value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

}  // namespace game
