#include "mission/Countdown.h"

#include <charconv>
#include <cmath>

#include "platform/NumberText.h"

namespace game {

size_t formatCountdown(float timer, char* buf) {
    int minutes = static_cast<int>(timer) / 60;  // the cast truncates towards zero
    float remainder = std::fmod(timer, 60.0f);
    double rounded = std::round(static_cast<double>(remainder));  // halves away from zero
    char* p = std::to_chars(buf, buf + 31, minutes).ptr;
    *p++ = ':';
    // |remainder| < 60, so the rounded seconds fit an int; a value that rounds to zero reads "0",
    // never "-0" (the overrun just past a time-out).
    p = std::to_chars(p, buf + 31, static_cast<int>(rounded)).ptr;
    *p = '\0';
    return static_cast<size_t>(p - buf);
}

std::string formatFloat(float value) {
    return engine::shortestText(value);
}

}  // namespace game
