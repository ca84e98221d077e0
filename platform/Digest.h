#pragma once
// A world's state as one number, for determinism checks and replays: two runs that started alike
// and were given the same input end with the same digest, and any difference in what it covers
// changes it.
//
// It covers the world's clocks (frame count, scaled and unscaled time, time scale) and the scene's
// name; the stored settings; and, for the scene's objects and then those that survive scene loads,
// in hierarchy order, every object's name, tag, own active flag, local position, rotation and scale
// (their exact bits) and its components' types, enabled flags and the fields reflection exposes
// (as the scene writer writes them). Callers add what else must be covered (the game's countdown)
// as named extras.
//
// The digest is made of sections, each with its own hash: "world", "settings", one per root object
// ("scene:HUD", "survivor:Ads"; a name that repeats gets "#2", "#3"), and one per extra. A changed
// digest so says where it changed; describeWorld writes the same state as text, one line per
// object and component, for a line-by-line diff of two runs.
//
// quickDigest covers the same but the components' types and fields (their count and enabled flags
// are in), in one stream without sections, at a fraction of the cost: replays check it every few seconds of
// play to find the first frame where two runs part.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class World;

struct DigestSection {
    std::string name;
    uint64_t hash = 0;
    bool operator==(const DigestSection&) const = default;
};

struct WorldDigest {
    uint64_t value = 0;
    std::vector<DigestSection> sections;
};

using DigestExtras = std::vector<std::pair<std::string, nlohmann::json>>;

WorldDigest digestWorld(const World& world, const DigestExtras& extras = {});
std::string describeWorld(const World& world, const DigestExtras& extras = {});
uint64_t quickDigest(const World& world);

// 16 lower-case hexadecimal digits.
std::string digestHex(uint64_t value);
// The value of 16 hexadecimal digits; false for anything else.
bool parseDigestHex(std::string_view text, uint64_t& value);

// The 64-bit stream hash the digests use (fixed across builds and machines).
class StateHash {
public:
    void word(uint64_t v);
    void bytes(const void* data, size_t size);
    void text(std::string_view s) { bytes(s.data(), s.size()); }
    void f32(float v);
    void f32x2(float a, float b);
    void f64(double v);
    void json(const nlohmann::json& j);
    uint64_t value() const;

private:
    uint64_t h_ = 0x243F6A8885A308D3ull;
};

}  // namespace engine
