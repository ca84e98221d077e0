/*
 * Carries out a front end's acts on the engine's components and tells the gate's listener, which
 * is fetched anew at each use. Acts that can run game code go in a fixed order: listener,
 * component, gate_.sync(), acted(). Steering acts instead note what the component holds, apply the
 * input and compare. Minimising and frames pass straight to the gate, which does its own telling.
 */
#include "app/Feed.h"

#include "platform/AdsSdk.h"
#include "platform/Popups.h"
#include "platform/Ui.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

namespace app {

bool Feed::press(engine::Button& button) {
    if (listener()) listener()->pressing(button);
    bool clicked = button.click();
    gate_.sync();
    // Told even when click() returned false, so pressing() is followed by acted() either way.
    if (listener()) listener()->acted();
    return clicked;
}

void Feed::choose(engine::Dropdown& list, int index) {
    if (listener()) listener()->choosing(list, index);
    list.setValue(index);
    gate_.sync();
    if (listener()) listener()->acted();
}

// A joystick that takes no input zeroes what it holds without showing it, so a call then is
// always reported; otherwise direction() shows all it holds.
void Feed::dragStick(engine::Joystick& stick, engine::Vec2 offset) {
    bool hidden = !stick.acceptsInput();
    engine::Vec2 before = stick.direction();
    stick.drag(offset);
    // Hands on the offset as given, not the direction it became, because an offset is what
    // dragStick() takes when the act is repeated.
    if (listener() && (hidden || stick.direction() != before)) listener()->stickDragged(stick, offset);
}

void Feed::releaseStick(engine::Joystick& stick) {
    bool hidden = !stick.acceptsInput();
    engine::Vec2 before = stick.direction();
    stick.release();
    if (listener() && (hidden || stick.direction() != before)) listener()->stickReleased(stick);
}

void Feed::setCarControls(engine::CarControls& c, float steering, float throttle, float brake) {
    bool hidden = !c.acting();
    float s = c.steering(), t = c.throttle(), b = c.brake();
    c.setSteering(steering);
    c.setThrottle(throttle);
    c.setBrake(brake);
    // Compares what the getters return before and after, not the arguments: while the controls
    // act, setting steering to 1 when it already reads 1, with throttle and brake unchanged too,
    // goes untold.
    if (listener() && (hidden || s != c.steering() || t != c.throttle() || b != c.brake()))
        listener()->carControlsSet(c, steering, throttle, brake);
}

void Feed::releaseCarControls(engine::CarControls& c) {
    bool hidden = !c.acting();
    float s = c.steering(), t = c.throttle(), b = c.brake();
    c.releaseAll();
    if (listener() && (hidden || s != 0 || t != 0 || b != 0)) listener()->carControlsReleased(c);
}

void Feed::steerWalker(engine::WalkingBody& body, engine::Vec2 input) {
    // An input equal to the held one skips the setter as well as the listener.
    if (body.moveInput() == input) return;
    body.setMoveInput(input);
    if (listener()) listener()->walkerSteered(body, input);
}

bool Feed::answerPopup(int button, uint64_t id) {
    auto* popups = world().findModule<engine::PopupModule>();
    if (listener()) listener()->answeringPopup(button, id);
    // Without a popup module this is false, yet the listener has already heard of the attempt.
    bool answered = popups && popups->answer(button, id);
    gate_.sync();
    if (listener()) listener()->acted();
    return answered;
}

bool Feed::closeAd(bool rewardEarned) {
    auto* ads = world().findModule<engine::AdsTestNetwork>();
    if (listener()) listener()->closingAd(rewardEarned);
    bool closed = ads && ads->closeAd(rewardEarned);
    gate_.sync();
    if (listener()) listener()->acted();
    return closed;
}

bool Feed::clickAd() {
    auto* ads = world().findModule<engine::AdsTestNetwork>();
    if (listener()) listener()->clickingAd();
    bool clicked = ads && ads->clickAd();
    gate_.sync();
    if (listener()) listener()->acted();
    return clicked;
}

void Feed::volumes(int master, int music) {
    if (listener()) listener()->volumesSet(master, music);
}

void Feed::setMinimised(bool minimised) {
    // The gate tells the listener itself, so a call here would report the change twice.
    gate_.setMinimised(minimised);
}

uint64_t Feed::ask(std::string title, std::string message, std::vector<std::string> buttons,
                   std::function<void(int)> answered) {
    // Has to come before the module's ask() below, which is handed these three values by move.
    if (listener()) listener()->asking(title, message, buttons);
    // The gate outlives a feed of the moment (a script's, the controls' own).
    FrontEndGate* gate = &gate_;
    uint64_t id = world().module<engine::PopupModule>().ask(
        std::move(title), std::move(message), std::move(buttons), [gate, answered](int button) {
            // Reads the listener when the answer arrives, so one set after the question was asked
            // still gets both calls.
            if (gate->listener()) gate->listener()->frontEndAnswering(true);
            if (answered) answered(button);
            if (gate->listener()) gate->listener()->frontEndAnswering(false);
        });
    gate_.sync();
    if (listener()) listener()->acted();
    return id;
}

bool Feed::frame(float realDelta) {
    return gate_.frame(realDelta);
}

}  // namespace app
