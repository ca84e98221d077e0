#pragma once
// The values an enum field takes in scene files: its enumerators from first to last. Every enum a
// component registers as a field declares it beside the enum, so a scene's out-of-range value is
// a load error instead of an enumerator that does not exist:
//   template <> struct engine::EnumRange<BannerType> { static constexpr int first = 0, last = 1; };

namespace engine {

template <class E>
struct EnumRange;

// The range of an enum whose enumerators run from First to Last.
template <auto First, auto Last>
struct EnumRangeOf {
    static constexpr long long first = static_cast<long long>(First);
    static constexpr long long last = static_cast<long long>(Last);
};

}  // namespace engine
