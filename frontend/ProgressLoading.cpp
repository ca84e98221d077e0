/*
 * Turns load progress into a percentage and runs the coroutine that starts a background scene
 * load, then refreshes the label each frame until it is done.
 */
#include "frontend/ProgressLoading.h"

#include <algorithm>
#include <cmath>

namespace game {

std::string loadingReadout(float progress) {
    // Progress 0.3 reads 33%, 0.45 reads 50%.
    float v = std::clamp(progress / 0.9f, 0.0f, 1.0f) * 100.0f;
    return std::to_string(std::lround(v)) + "%";
}

engine::TimedSequence progressLoading(engine::World& world, engine::Ref<engine::Text> label,
                                      std::string sceneName, float initialWait,
                                      const std::shared_ptr<engine::AsyncOperation>* handle) {
    if (initialWait > 0) co_await engine::Wait{initialWait};
    std::shared_ptr<engine::AsyncOperation> op = world.loadSceneAsync(sceneName);
    while (true) {
        if (op->isDone()) {
            co_await engine::WaitFor{*handle};
            co_return;
        }
        // Fetched anew each pass; a null label skips only the text.
        if (engine::Text* text = label.get()) text->setText(loadingReadout(op->progress()));
        co_await engine::NextFrame{};
    }
}

}  // namespace game
