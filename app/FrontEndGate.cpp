/*
 * Joins the ad state and the minimised flag into one held state, which decides in frame() whether
 * the world advances and in sync() what the app-state notifier hears.
 */
#include "app/FrontEndGate.h"

#include "app/Feed.h"

#include "platform/AdsSdk.h"
#include "platform/World.h"

namespace app {

bool FrontEndGate::adOpen() const {
    auto* ads = world_.findModule<engine::AdsTestNetwork>();
    return ads && ads->anyAdOpen();
}

void FrontEndGate::setMinimised(bool minimised) {
    if (listener_) listener_->minimising(minimised);
    minimised_ = minimised;
    sync();
    if (listener_) listener_->acted();
}

void FrontEndGate::sync() {
    bool away = holding();
    if (away == reportedAway_) return;
    // Stored before notifying, so a sync() reached from the notified code does not report the same
    // change again.
    reportedAway_ = away;
    engine::AppStateNotifier::notify(away ? engine::AppState::Background : engine::AppState::Foreground);
}

bool FrontEndGate::frame(float realDelta) {
    if (listener_) listener_->frameBegins(realDelta);
    sync();
    // Read before the world runs: an ad opened during this frame holds from the next one, and this
    // frame still counts as run.
    bool held = holding();
    if (held) {
        ++heldFrames_;
    } else {
        world_.frame(realDelta);
        sync();
    }
    if (observer_) observer_(realDelta, held);
    if (listener_) listener_->frameEnded(!held);
    return !held;
}

}  // namespace app
