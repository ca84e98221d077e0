#pragma once
// The progress loading sequence shared by the menu and the level selection: the next scene is
// loaded in the background while a label shows the share done as a whole percentage. The loading
// proper ends at progress 0.9, so the read-out is already 100% while the new scene activates.

#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Sequence.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace game {

// "0%" .. "100%": clamp(progress / 0.9, 0, 1) x 100, rounded to the nearest whole number.
std::string loadingReadout(float progress);

// Waits `initialWait` seconds of game time (none when 0), starts the background load of
// `sceneName`, then writes the read-out into `label` once per frame until the load is done.
// `handle` is the owner's own load handle; the owner never assigns it, so waiting on it after the
// load is done waits one frame. The owner's scene goes with the sequence when the new one activates.
engine::TimedSequence progressLoading(engine::World& world, engine::Ref<engine::Text> label,
                                      std::string sceneName, float initialWait,
                                      const std::shared_ptr<engine::AsyncOperation>* handle);

}  // namespace game
