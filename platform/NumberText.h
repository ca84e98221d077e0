#pragma once
// The shortest decimal text that reads back as the same float or double, exactly as
// std::to_chars(first, last, value) writes it: the fewest significant digits (the nearest such
// number when several have that many), then fixed or scientific notation, whichever is shorter,
// fixed on a tie ("92.5", "1e+20", "1e-05", "-0", "inf", "nan").
//
// Standard libraries without floating-point to_chars (the browser build's) get our own version,
// which tests compare against the standard one where it exists.

#include <string>

namespace engine {

std::string shortestText(float value);
std::string shortestText(double value);

namespace detail {
// The printf-based version, always built so that it is tested natively.
std::string shortestTextPortable(float value);
std::string shortestTextPortable(double value);
}  // namespace detail

}  // namespace engine
