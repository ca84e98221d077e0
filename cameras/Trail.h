#pragma once
// A row of sprites under one object, animated without end: one sweep after the other runs along
// the row, a fading sweep giving each sprite Alpha and a colour sweep giving MainColor back. Each
// sweep, on reaching sprite NextRound, starts the next sweep of the other kind at sprite 0, so
// bands of NextRound faded and NextRound coloured sprites travel along the row, one sprite every
// Speed seconds. The sweeps are timed sequences on this component; nothing runs per frame besides.

#include <vector>

#include "platform/Contract.h"
#include "platform/Rendering.h"

namespace game {

class Trail : public engine::Component {
public:
    std::vector<engine::Ref<engine::SpriteRenderer>> Pair;
    engine::Color MainColor = engine::Color::white();
    engine::Color Alpha = engine::Color::clear();
    float Speed = 0.5f;
    int NextRound = 8;

    void start() override;
    void checkContract(engine::ContractCheck& check) const;
    static void reflect();

private:
    void GetPairs();
    engine::TimedSequence AnimationAlpha(float speed);
    engine::TimedSequence AnimationColor(float speed);
    engine::TimedSequence sweep(bool fading, float speed);
    // The step at which a sweep starts the next one. 0 would start sweeps without end within one
    // frame, so it counts as 1.
    int nextRoundStep() const { return NextRound == 0 ? 1 : NextRound; }
};

}  // namespace game
