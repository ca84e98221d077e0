#include "app/FrontEndGate.h"

#include "platform/AdsSdk.h"
#include "platform/World.h"

namespace app {

bool FrontEndGate::adOpen() const {
    auto* ads = world_.findModule<engine::AdsTestNetwork>();
    return ads && ads->anyAdOpen();
}

void FrontEndGate::setMinimised(bool minimised) {
    minimised_ = minimised;
    sync();
}

void FrontEndGate::sync() {
    bool away = holding();
    if (away == reportedAway_) return;
    reportedAway_ = away;
    engine::AppStateNotifier::notify(away ? engine::AppState::Background : engine::AppState::Foreground);
}

bool FrontEndGate::frame(float realDelta) {
    sync();
    if (holding()) {
        ++heldFrames_;
        if (observer_) observer_(realDelta, true);
        return false;
    }
    world_.frame(realDelta);
    sync();
    if (observer_) observer_(realDelta, false);
    return true;
}

}  // namespace app
