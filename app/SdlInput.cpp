/*
 * Translates SDL events into calls on the controls, and passes the mouse and fingers on to
 * engine::Input as well. Each event goes through handle, which names keys with keyName, maps
 * fingers to slots with finger and keeps the list of open controllers through open and close. The
 * order of pads_ is the shared state: button and axis events count only when they come from its
 * front entry. start and the device-added event both lead to open, so a controller may be
 * announced twice and is still listed once.
 */
#include "app/SdlInput.h"

#include <algorithm>
#include <cctype>

#include "app/Controls.h"
#include "platform/Input.h"
#include "platform/Log.h"

namespace app {

namespace {

// Buttons without a PadButton here give nullopt, and handle then drops the press while still
// reporting the event as input.
std::optional<PadButton> padButtonOf(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpadRight;
        default:
            return std::nullopt;
    }
}

std::optional<PadAxis> padAxisOf(Uint8 a) {
    switch (a) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return PadAxis::LeftX;
        case SDL_CONTROLLER_AXIS_LEFTY:
            return PadAxis::LeftY;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return PadAxis::RightX;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return PadAxis::RightY;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return PadAxis::LeftTrigger;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return PadAxis::RightTrigger;
        default:
            return std::nullopt;
    }
}

// Left is 0, right is 1, and every other button, the side buttons included, shares 2 with the
// middle one.
int mouseButton(Uint8 b) {
    return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : 2;
}

}  // namespace

std::string SdlInput::keyName(SDL_Keycode k) {
    std::string n = SDL_GetKeyName(k);
    // The unsigned char parameter matters: key names are UTF-8, and std::tolower is undefined for
    // the negative values a plain char can hold.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return n;
}

SdlInput::~SdlInput() {
    for (auto& p : pads_) SDL_GameControllerClose(p.controller);
}

void SdlInput::start() {
    // SDL numbers the devices from 0 here; these are positions in its current list, not the
    // lasting instance ids kept in pads_.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
}

void SdlInput::open(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) {
        engine::Log::warning(std::string("A gamepad could not be opened: ") + SDL_GetError());
        return;
    }
    // The instance id stays the same while the controller is plugged in, and it is what later
    // button, axis and removal events carry, so it is the key for pads_.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    for (auto& p : pads_)
        if (p.id == id) {  // announced twice (at start and by its event)
            // SDL counts the opens of a controller, so this gives back only the second open and
            // the entry in pads_ stays usable.
            SDL_GameControllerClose(c);
            return;
        }
    const char* name = SDL_GameControllerName(c);
    // SDL may have no name for a controller, and building a std::string from null is undefined,
    // hence the empty fallback.
    pads_.push_back({id, c, name ? name : ""});
    controls_.padConnected(id, pads_.back().name);
}

void SdlInput::close(SDL_JoystickID id) {
    auto it = std::find_if(pads_.begin(), pads_.end(), [&](const Pad& p) { return p.id == id; });
    if (it == pads_.end()) return;
    // Must be worked out before the erase, which invalidates the iterator and moves the next pad
    // to the front.
    bool wasRead = it == pads_.begin();
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    controls_.padDisconnected(id);
    // With pads 5 and 7 open, removing 5 announces 7 as the pad now read; removing 7 instead
    // changes nothing for 5.
    if (wasRead && !pads_.empty()) controls_.padConnected(pads_.front().id, pads_.front().name);
}

// Returns the slot of an SDL finger, taking one if it is new. A lifted finger frees its slot but
// still gets its number back, so the caller can report the release under the same id.
int SdlInput::finger(SDL_FingerID id, bool touching) {
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (fingerUsed_[i] && fingers_[i] == id) {
            if (!touching) fingerUsed_[i] = false;
            return int(i);
        }
    // A lift of a finger that holds no slot must not claim one; handle ignores the -1.
    if (!touching) return -1;
    // The lowest free slot is reused while the others keep theirs: with fingers in 0 and 1,
    // lifting the first and touching again gives 0. fingerUsed_ alone tells whether a slot is
    // free, as the old SDL id stays in fingers_.
    for (size_t i = 0; i < fingers_.size(); ++i)
        if (!fingerUsed_[i]) {
            fingers_[i] = id;
            fingerUsed_[i] = true;
            return int(i);
        }
    fingers_.push_back(id);
    fingerUsed_.push_back(true);
    return int(fingers_.size() - 1);
}

bool SdlInput::handle(const SDL_Event& e, engine::Vec2 pixels, engine::Vec2 drawable) {
    switch (e.type) {
        case SDL_KEYDOWN:
            controls_.keyDown(keyName(e.key.keysym.sym), e.key.repeat != 0);
            return true;
        case SDL_KEYUP:
            controls_.keyUp(keyName(e.key.keysym.sym));
            return true;
        case SDL_TEXTINPUT:
            controls_.typed(e.text.text);
            return true;
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // a finger, handled as one
            engine::Vec2 p = engine::Vec2(float(e.motion.x), float(e.motion.y)) * pixels;
            engine::Input::setMousePosition(p);
            // SDL counts y downwards, so the sign is turned to make an upward movement positive.
            engine::Input::moveMouse(engine::Vec2(float(e.motion.xrel), float(-e.motion.yrel)) * pixels);
            // With the left button held the movement is a drag of pointer -1, an id no finger can
            // have since slots start at 0.
            if (e.motion.state & SDL_BUTTON_LMASK)
                controls_.pointerMove(-1, p);
            else
                controls_.hover(p);
            return true;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            engine::Vec2 p = engine::Vec2(float(e.button.x), float(e.button.y)) * pixels;
            controls_.mouseButton(mouseButton(e.button.button), down);
            if (e.button.button == SDL_BUTTON_LEFT) {
                if (down)
                    controls_.pointerDown(-1, p);
                else
                    controls_.pointerUp(-1, p);
            }
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // An up event passes false, which frees the slot before the release is reported below;
            // id stays valid for this event.
            int id = finger(e.tfinger.fingerId, e.type != SDL_FINGERUP);
            if (id < 0) return true;
            // Finger positions are fractions of the drawable: (0.25, 0.25) on 800 by 600 gives p =
            // (200, 150) for the controls and touch = (200, 450) for the engine.
            engine::Vec2 p(e.tfinger.x * drawable.x, e.tfinger.y * drawable.y);
            engine::Vec2 touch(p.x, drawable.y - p.y);  // the engine's touches count from the bottom
            if (e.type == SDL_FINGERDOWN) {
                engine::Input::touchDown(id, touch);
                controls_.pointerDown(id, p);
            } else if (e.type == SDL_FINGERMOTION) {
                engine::Input::touchMove(id, touch);
                controls_.pointerMove(id, p);
            } else {
                engine::Input::touchUp(id);
                controls_.pointerUp(id, p);
            }
            return true;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device SDL puts the device index in which, while for a removed one it
            // holds the instance id, so the two cases must not be merged.
            open(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            close(e.cdevice.which);
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (!pads_.empty() && e.cbutton.which == pads_.front().id)
                if (auto b = padButtonOf(e.cbutton.button))
                    controls_.padButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
            return true;
        case SDL_CONTROLLERAXISMOTION:
            // Dividing by the largest raw value makes a fully pulled trigger or a stick pushed
            // right read 1; a raw 16384 gives about 0.5.
            if (!pads_.empty() && e.caxis.which == pads_.front().id)
                if (auto a = padAxisOf(e.caxis.axis)) controls_.padAxis(*a, float(e.caxis.value) / 32767.0f);
            return true;
        default:
            return false;
    }
}

}  // namespace app
