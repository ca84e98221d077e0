#pragma once
// Additions to stored progress ("Cash", "UnlockedLevel") stop at the 32-bit limits: a store near
// the top keeps its maximum instead of wrapping to a negative value.

#include <cstdint>
#include <limits>
#include <string_view>

#include "platform/StoredSettings.h"

namespace game {

inline int32_t saturatingAdd(int32_t value, int32_t amount) {
    int64_t sum = int64_t{value} + int64_t{amount};
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

// Adds amount to the stored value of key (absent: 0), saturating; returns the stored value.
inline int32_t addToStored(engine::StoredSettings& s, std::string_view key, int32_t amount) {
    int32_t v = saturatingAdd(s.getInt(key), amount);
    s.setInt(key, v);
    return v;
}

}  // namespace game
