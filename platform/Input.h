#pragma once
// Input as game code reads it: touches, mouse axes and buttons, keys and the characters typed this
// frame, named virtual buttons over a key map held in data, whether a pointer is over the UI, and
// the cursor lock. Front ends, the headless runner and tests feed it through the inject functions;
// what they feed shows from the next frame on (InputModule::beginFrame turns the events collected
// since the last frame into this frame's state).

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"
#include "platform/World.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};       // screen pixels, origin bottom left
    Vec2 deltaPosition{0, 0};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

enum class CursorLockMode { None, Locked, Confined };

// One injected input, as the inject functions below take it. A front end or a replay can hand it
// over whole (Input::inject), and the injection observer sees every one, whichever way it came: a
// recorder needs no list of the front ends' input paths. A new kind of input is a new kind here,
// its inject function building the event, and its case in Input::inject. (The gamepad is not one:
// the front end's controls turn it into presses, steering and keys.)
struct InputEvent {
    enum class Kind : uint8_t {
        KeyDown,
        KeyUp,
        Text,
        MouseMove,
        MousePosition,
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel
    };
    Kind kind = Kind::KeyDown;
    std::string text;  // KeyDown, KeyUp: the key's name ("mouse 0" for a mouse button); Text: the characters
    int id = 0;        // Touch*: the finger
    Vec2 position{0, 0};  // MouseMove: the movement; MousePosition, TouchDown, TouchMove: where
};

class Input {
public:
    // ---- reading (this frame)
    static int touchCount();
    static Touch getTouch(int index);
    static const std::vector<Touch>& touches();
    // "Mouse X" / "Mouse Y": mouse movement this frame, 0.1 per pixel (y up). "Horizontal" /
    // "Vertical": -1, 0 or 1 from the keys of the key map.
    static float getAxis(std::string_view name);
    static bool getMouseButton(int button);      // held
    static bool getMouseButtonDown(int button);  // pressed this frame
    static bool getMouseButtonUp(int button);    // released this frame
    static Vec2 mousePosition();
    static const std::string& inputString();  // characters typed this frame
    // Keys by name: "a", "1", "space", "left alt", "mouse 1", ...
    static bool getKey(std::string_view key);
    static bool getKeyDown(std::string_view key);
    static bool getKeyUp(std::string_view key);
    // Virtual buttons ("Fire1", "Fire2", "Jump", ...): held while any of their keys is.
    static bool getButton(std::string_view name);
    static bool getButtonDown(std::string_view name);
    static bool getButtonUp(std::string_view name);
    // Over a UI element: the mouse pointer, or the touch of a finger.
    static bool isPointerOverUi();
    static bool isPointerOverUi(int fingerId);

    // ---- cursor
    static void setCursorLock(CursorLockMode mode);
    static CursorLockMode cursorLock();
    static void setCursorVisible(bool on);
    static bool cursorVisible();

    // ---- key map
    static void setButtonKeys(const std::string& button, std::vector<std::string> keys);
    static void setAxisKeys(const std::string& axis, std::vector<std::string> negative,
                            std::vector<std::string> positive);
    // {"buttons": {"Fire2": ["left alt", "mouse 1"]}, "axes": {"Horizontal": {"negative": ["a"], "positive":
    // ["d"]}}} Entries replace those of the same name. False, with an error naming label and entry, on bad
    // data.
    static bool loadKeyMap(const nlohmann::json& doc, const std::string& label);
    static void resetKeyMap();

    // The UI's hit test (screen position -> over an element); set by the UI module or a front end.
    static void setUiHitTest(std::function<bool(Vec2)> test);

    // ---- injection
    static void pressKey(const std::string& key);
    static void releaseKey(const std::string& key);
    static void typeText(const std::string& text);
    static void moveMouse(Vec2 deltaPixels);
    static void setMousePosition(Vec2 position);
    static void pressMouseButton(int button);
    static void releaseMouseButton(int button);
    static void touchDown(int fingerId, Vec2 position);
    static void touchMove(int fingerId, Vec2 position);
    static void touchUp(int fingerId);
    static void touchCancel(int fingerId);
    static void inject(const InputEvent& event);
    // Called with every injected event before it takes effect; empty to stop. One observer at a time.
    static void setInjectionObserver(std::function<void(const InputEvent&)> observer);
    // Forces the answer of isPointerOverUi (tests); nullopt goes back to the hit test.
    static void setPointerOverUi(std::optional<bool> over);

    // Forgets all state, events, the hit test, the observer and the key map changes (tests).
    static void reset();
    // Makes the events since the last frame this frame's state. Called by InputModule.
    static void beginFrame();
};

// Turns collected input into the frame's state before anything of the frame runs.
class InputModule : public WorldModule {
public:
    explicit InputModule(World&) {}
    void beginFrame(float) override { Input::beginFrame(); }
};

}  // namespace engine
