#pragma once
// What a phone does around the game, shared by the window and the headless runner.
//
// A full-screen ad covers the game and sends the app to the background until it closes; a
// minimised window is the app in the background. While either holds, no game time passes: the
// front end does not run the world's frame at all (no countdown, no cutscene, no delayed calls,
// no ad-network clock). Each change is reported to the app-state notifier as a phone reports it:
// Background when the app leaves the screen, Foreground when it is back, once per change. When
// frames do run, the engine and the ad service see exactly what they would without this gate.

#include <cstdint>
#include <functional>

namespace engine {
class World;
}

namespace app {

class FeedListener;

class FrontEndGate {
public:
    explicit FrontEndGate(engine::World& world) : world_(world) {}

    engine::World& world() { return world_; }

    // The window was minimised (true) or restored (false); a script can do the same.
    void setMinimised(bool minimised);
    bool minimised() const { return minimised_; }

    // A full-screen ad is open on the world's ad network.
    bool adOpen() const;
    // No game time passes now: an ad is open or the app is minimised.
    bool holding() const { return adOpen() || minimised_; }

    // One frame of the front end: reports a change of state, then runs the world's frame of
    // realDelta seconds unless the gate holds, then reports the state the frame left (an ad it
    // opened). Returns whether the world ran.
    bool frame(float realDelta);

    // Reports a change since the last report; the front end calls it after its own input
    // handling too (a press that opened an ad). frame() calls it itself.
    void sync();

    // Front-end frames in which the world stood still, since the gate was made.
    uint64_t heldFrames() const { return heldFrames_; }

    // Called at the end of every frame() with its real time and whether the gate held (the sound
    // follows the front end's frames: it pauses while held, and its recording keeps the time).
    void setFrameObserver(std::function<void(float realDelta, bool held)> observer) {
        observer_ = std::move(observer);
    }

    // Told of every frame and minimise here and of every action of each Feed on this gate
    // (app/Feed.h), so a listener (the replay recorder) misses nothing whichever path a front end
    // takes. Not owned; null for none.
    void setListener(FeedListener* listener) { listener_ = listener; }
    FeedListener* listener() const { return listener_; }

private:
    engine::World& world_;
    FeedListener* listener_ = nullptr;
    bool minimised_ = false;
    bool reportedAway_ = false;  // the last report was Background
    uint64_t heldFrames_ = 0;
    std::function<void(float, bool)> observer_;
};

}  // namespace app
