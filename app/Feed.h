#pragma once
// What a front end does to the game, besides engine::Input (whose injections go to its own
// observer): presses and choices on the interface model, the joystick, car controls and walking
// body it steers, popup answers, closing ads, minimising, and every frame with its time. The
// window and the headless runner (its scripts, the controls and replays) act through Feeds on the
// front end's one gate, whose listener (the replay recorder) sees all of it; a replay acts again
// through the same calls.
//
// Presses, choices, popup answers, ad closes and minimising are reported before they happen (they
// may run game code, whose effects belong after them), and each is followed by the app-state report
// (FrontEndGate::sync) of what it opened or closed. Steering (joystick, car controls, walking body)
// runs no game code; it is reported after it happened, and only when it changed what the component
// holds, since front ends steer every frame.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/FrontEndGate.h"
#include "platform/Math.h"

namespace engine {
class Button;
class CarControls;
class Dropdown;
class Joystick;
class WalkingBody;
class World;
}  // namespace engine

namespace app {

class FeedListener {
public:
    virtual ~FeedListener() = default;
    virtual void pressing(engine::Button& button) = 0;
    virtual void choosing(engine::Dropdown& list, int index) = 0;
    virtual void stickDragged(engine::Joystick& stick, engine::Vec2 offset) = 0;
    virtual void stickReleased(engine::Joystick& stick) = 0;
    virtual void carControlsSet(engine::CarControls& controls, float steering, float throttle,
                                float brake) = 0;
    virtual void carControlsReleased(engine::CarControls& controls) = 0;
    virtual void walkerSteered(engine::WalkingBody& body, engine::Vec2 input) = 0;
    virtual void answeringPopup(int button, uint64_t id) = 0;
    virtual void closingAd(bool rewardEarned) = 0;
    virtual void clickingAd() = 0;
    // The player's volumes (percent) as the front end now mixes the game's sound; no game code.
    virtual void volumesSet(int master, int music) { (void)master, (void)music; }
    virtual void minimising(bool minimised) = 0;
    // A question of the front end's own (engine::PopupModule::ask).
    virtual void asking(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons) = 0;
    // Around the front end's own code answering its question: what it logs is not the game's.
    virtual void frontEndAnswering(bool running) { (void)running; }
    // After each of the seven above has happened.
    virtual void acted() {}
    // Around every front-end frame; ran tells whether the world ran or the gate held it.
    virtual void frameBegins(float realDelta) = 0;
    virtual void frameEnded(bool ran) = 0;
};

class Feed {
public:
    explicit Feed(FrontEndGate& gate) : gate_(gate) {}
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    FrontEndGate& gate() { return gate_; }
    engine::World& world() { return gate_.world(); }
    // The gate's listener (FrontEndGate::setListener): every feed on a gate tells the same one.
    void setListener(FeedListener* listener) { gate_.setListener(listener); }

    // Clicks the button; false when it cannot be pressed now.
    bool press(engine::Button& button);
    void choose(engine::Dropdown& list, int index);
    void dragStick(engine::Joystick& stick, engine::Vec2 offset);
    void releaseStick(engine::Joystick& stick);
    void setCarControls(engine::CarControls& controls, float steering, float throttle, float brake);
    void releaseCarControls(engine::CarControls& controls);
    void steerWalker(engine::WalkingBody& body, engine::Vec2 input);
    // Presses a button of the popup with this id (0: the oldest); false when there is none.
    bool answerPopup(int button, uint64_t id = 0);
    // Closes the open full-screen ad; false when none is open.
    bool closeAd(bool rewardEarned = true);
    // A click on the open full-screen ad; false when none is open.
    bool clickAd();
    // The player's volumes reached the front end's mix (the controls' options): told, so that a
    // replay's mix is the recording's.
    void volumes(int master, int music);
    void setMinimised(bool minimised);
    // Asks the front end's own question; answered gets the button. Its id.
    uint64_t ask(std::string title, std::string message, std::vector<std::string> buttons,
                 std::function<void(int)> answered);
    // Through the gate, which tells the listener (FrontEndGate::setMinimised, frame).
    bool frame(float realDelta);
    void sync() { gate_.sync(); }

private:
    FeedListener* listener() const { return gate_.listener(); }

    FrontEndGate& gate_;
};

}  // namespace app
