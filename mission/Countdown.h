#pragma once
// Text of the mission countdown: minutes by integer division of the truncated time, then the
// floating remainder of the time by 60 rounded to a whole number (halves away from zero; a
// remainder that rounds to zero shows 0, without a sign: -0.3 s is "0:0", -0.6 s "0:-1"), with
// no leading zero: 65 s is "1:5".

#include <cstddef>
#include <string>

namespace game {

// Writes the countdown into buf (NUL-terminated); returns its length. buf needs 32 bytes.
size_t formatCountdown(float timer, char* buf);
// The default short text of a float: the shortest form that reads back as the same value ("90", "92.5").
std::string formatFloat(float value);

}  // namespace game
