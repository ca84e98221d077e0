#pragma once
// Footsteps of a walking body: one step every `strideLength` units walked, the sound chosen by
// the ground under the feet. A GroundSurface is a box in its object's space (position, rotation
// and scale apply) whose `steps` sound when the feet are inside it; the smallest box around the
// feet wins, and outside every box the walker's own `steps` sound. Steps vary: never the same
// sound twice in a row, a little pitch and level around the source's own.

#include <vector>

#include "platform/Audio.h"
#include "platform/Contract.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"

namespace game {

class GroundSurface : public engine::Component {
public:
    engine::Vec3 center{0, 0, 0};
    engine::Vec3 size{10, 4, 10};
    std::vector<engine::Asset<engine::SoundClip>> steps;

    // Whether a world point is inside the box; `volume` is the box's size in the world.
    bool contains(const engine::Vec3& point, float& volume) const;
    static void reflect();
};

class Footsteps : public engine::Component {
public:
    engine::Ref<engine::SoundSource> source;              // empty: the one on this object
    std::vector<engine::Asset<engine::SoundClip>> steps;  // where no surface says otherwise
    float strideLength = 1.1f;                            // units walked per step
    float minSpeed = 0.6f;                                // units per second; slower than this is standing
    float volume = 1.0f;

    void start() override;
    void update() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

    // The steps that sound at a world point.
    const std::vector<engine::Asset<engine::SoundClip>>& stepsAt(const engine::Vec3& feet) const;

private:
    void step();

    engine::Vec3 last_{0, 0, 0};
    bool walking_ = false;
    float travelled_ = 0;
    float stillFor_ = 1;
    int lastIndex_ = -1;
    uint32_t rng_ = 0x9e3779b9u;
};

}  // namespace game
