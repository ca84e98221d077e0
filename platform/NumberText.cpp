#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <version>

namespace engine {

namespace {

// A decimal d1.d2...dn x 10^exponent, digits without trailing zeros.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

template <class T>
T parse(const std::string& text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text.c_str(), nullptr);
    else
        return std::strtod(text.c_str(), nullptr);
}

std::string sciText(const Decimal& d) {
    std::string s = d.digits.substr(0, 1);
    if (d.digits.size() > 1) s += "." + d.digits.substr(1);
    char e[16];
    std::snprintf(e, sizeof e, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return s + e;
}

std::string fixedText(const Decimal& d) {
    const int n = static_cast<int>(d.digits.size());
    if (d.exponent < 0) return "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    if (n <= d.exponent + 1) return d.digits + std::string(static_cast<size_t>(d.exponent + 1 - n), '0');
    return d.digits.substr(0, static_cast<size_t>(d.exponent + 1)) + "." +
           d.digits.substr(static_cast<size_t>(d.exponent + 1));
}

Decimal normalised(std::string digits, int exponent) {
    // Leading zeros (after a borrow) lower the exponent; trailing zeros go.
    size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos) return {"0", 0};
    exponent -= static_cast<int>(lead);
    digits.erase(0, lead);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return {digits, exponent};
}

// The p-digit neighbour of digits one unit in the last place up or down (carries included).
std::optional<Decimal> neighbour(const std::string& digits, int exponent, int step) {
    std::string d = "0" + digits;
    int i = static_cast<int>(d.size()) - 1;
    if (step > 0) {
        while (i >= 0 && d[static_cast<size_t>(i)] == '9') d[static_cast<size_t>(i--)] = '0';
        if (i < 0) return std::nullopt;
        ++d[static_cast<size_t>(i)];
    } else {
        while (i >= 0 && d[static_cast<size_t>(i)] == '0') d[static_cast<size_t>(i--)] = '9';
        if (i < 0) return std::nullopt;
        --d[static_cast<size_t>(i)];
    }
    return normalised(d, exponent + 1);
}

template <class T>
std::string portable(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    const T magnitude = std::fabs(value);
    const int maxDigits = std::is_same_v<T, float> ? 9 : 17;
    Decimal found;
    for (int p = 1; p <= maxDigits; ++p) {
        // The nearest p-digit decimal; when it misses, one of its neighbours may still read back
        // (the reading interval is lopsided at powers of two).
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(magnitude));
        std::string text(buf);
        size_t e = text.find('e');
        std::string digits;
        for (size_t i = 0; i < e; ++i)
            if (text[i] != '.') digits += text[i];
        int exponent = std::atoi(text.c_str() + e + 1);
        auto readsBack = [&](const Decimal& d) {
            return parse<T>(d.digits + "e" +
                            std::to_string(d.exponent - static_cast<int>(d.digits.size()) + 1)) == magnitude;
        };
        Decimal nearest = normalised(digits, exponent);
        if (readsBack(nearest)) {
            found = nearest;
            break;
        }
        std::optional<Decimal> hit;
        for (int step : {-1, 1})
            if (auto n = neighbour(digits, exponent, step); n && readsBack(*n)) hit = n;
        if (hit) {
            found = *hit;
            break;
        }
    }
    std::string fixed = fixedText(found), sci = sciText(found);
    if (sci.size() < fixed.size()) return sign + sci;
    // Fixed text padded with zeros: every integer of that length takes as many characters, and
    // the nearest to the value is the value itself (an integer: its spacing is at least 1).
    if (static_cast<int>(found.digits.size()) < found.exponent + 1) {
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(magnitude));
        return sign + buf;
    }
    return sign + fixed;
}

template <class T>
std::string standardOrPortable(T value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    if (r.ec == std::errc()) return std::string(buf, r.ptr);
#endif
    return portable(value);
}

}  // namespace

std::string shortestText(float value) {
    return standardOrPortable(value);
}
std::string shortestText(double value) {
    return standardOrPortable(value);
}

namespace detail {
std::string shortestTextPortable(float value) {
    return portable(value);
}
std::string shortestTextPortable(double value) {
    return portable(value);
}
}  // namespace detail

}  // namespace engine
