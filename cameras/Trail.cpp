/*
 * Sweeps along a row of sprites, recolouring one per wait. Sweeps alternate between Alpha and
 * MainColor: each starts its opposite on reaching the step given by nextRoundStep(), so several
 * can be under way along the row. start collects the row before the first sweep, which needs it
 * filled.
 */
#include "cameras/Trail.h"

#include "platform/Log.h"

namespace game {

void Trail::start() {
    if (NextRound == 0)
        engine::Log::warning("Trail on " + sceneObject().path() + ": NextRound 0 counts as 1");
    GetPairs();
    startSequence(AnimationAlpha(Speed));
}

void Trail::GetPairs() {
    // A row set beforehand is replaced, and the search order becomes the sweep order.
    Pair.clear();
    for (auto* r : sceneObject().getComponentsInChildren<engine::SpriteRenderer>())
        Pair.push_back(engine::Ref<engine::SpriteRenderer>(r));
}

engine::TimedSequence Trail::AnimationAlpha(float speed) {
    return sweep(true, speed);
}

engine::TimedSequence Trail::AnimationColor(float speed) {
    return sweep(false, speed);
}

engine::TimedSequence Trail::sweep(bool fading, float speed) {
    // The row's length and NextRound are read at every step: edits take effect at the next one.
    for (size_t i = 0; i < Pair.size(); ++i) {
        // If a sweep ends before reaching this step, no further one starts.
        if (static_cast<long long>(i) == nextRoundStep())
            startSequence(fading ? AnimationColor(Speed) : AnimationAlpha(Speed));
        if (auto* sprite = Pair[i].get()) sprite->setColor(fading ? Alpha : MainColor);
        // `speed` is a wait, so a larger value sweeps more slowly. A running sweep keeps its own;
        // the next reads Speed anew.
        co_await engine::Wait{speed};
    }
}

void Trail::checkContract(engine::ContractCheck& check) const {
    check.require(NextRound != 0, "NextRound must not be 0");
}

void Trail::reflect() {
    engine::Reflect<Trail>("Trail")
        .field("Pair", &Trail::Pair)
        .field("MainColor", &Trail::MainColor)
        .field("Alpha", &Trail::Alpha)
        .field("Speed", &Trail::Speed)
        .field("NextRound", &Trail::NextRound)
        .contract(&Trail::checkContract);
}

}  // namespace game
