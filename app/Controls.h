#pragma once
// Keyboard, gamepad and pointers as a player uses them, for the window and the headless runner
// alike. Devices come in as events: keys by the names engine::Input uses ("e", "escape", "left
// shift"), the pad's buttons and axes in the game-controller layout (A the bottom face button,
// sticks -1..1 with y down, triggers 0..1), pointers (the mouse, fingers) by id in screen pixels.
// What they mean goes out as what a touch on the screen would do:
//
//   - a press of an on-screen button through the interface model, and only of one a player could
//     reach now, so the same handlers run whichever device pressed it;
//   - the on-screen joystick and car controls moved, so their knob and pads show it;
//   - the focus moved or its choice pressed (app/Focus.h), a drop-down list opened and chosen from;
//   - a popup answered, a full-screen ad closed, the options overlay worked;
//   - the walking camera turned: the desktop rig turns while the middle mouse button is held and
//     the mouse moves, so the right stick and a finger dragged on the right of the screen hold that
//     button and move the mouse through engine::Input.
// Keys also reach engine::Input, as they always did (digits for doors, the menu's "t"), while
// they reach the game: not while a panel covers the on-screen controls, a full-screen ad, a popup
// or the options overlay is up, or the app is away. Keys held when that begins are let go.
//
// Bindings. "Walking" is while a joystick or car controls of the scene take input and nothing
// covers them; arrows and the d-pad then steer instead of moving the focus.
//   E, Space / A (walking)           the "action" button
//   F / Y                            the "drive" button
//   Escape / B                       back: a popup declined, the options overlay or an open list
//                                    closed, a full-screen ad closed; else the "back", "resume" or
//                                    "pause" button, in that order; on the main menu "Quit?"
//   Start                            the "pause" button, else "resume"
//   Enter / A (not walking)          the focused choice
//   Tab, shift-Tab / RB, LB          the focus in reading order
//   arrows, d-pad, left stick flicks the focus by direction (not walking)
//   W A S D, arrows, d-pad / left stick   walk or steer; right trigger throttle, left trigger brake
//   right stick                      the camera
//   F1 / Back                        the options overlay
// The pad can be plugged in and out at any time; unplugging lets go of everything it held.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Focus.h"
#include "app/PlayerOptions.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Ui.h"

namespace engine {
class World;
class SceneObject;
}  // namespace engine

namespace app {

class Feed;
class FrontEndGate;

enum class PadButton : uint8_t {
    A,
    B,
    X,
    Y,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Count
};
enum class PadAxis : uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
// The game controller's own names: "a", "b", "x", "y", "back", "guide", "start", "leftstick",
// "rightstick", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright".
std::optional<PadButton> padButtonNamed(std::string_view name);
const char* nameOf(PadButton button);

enum class Intent : uint8_t {
    Action,
    Drive,
    Pause,
    Back,
    Confirm,
    Next,
    Previous,
    Up,
    Down,
    Left,
    Right,
    Options
};

// What the player used last; the interface shows that device's hints.
enum class InputDevice : uint8_t { Mouse, Touch, Keyboard, Gamepad };

class Controls {
public:
    // Reads the options beside the feed's world's progress. Everything the controls do to the
    // game goes through the feed (app/Feed.h), so a recorder sees it.
    explicit Controls(Feed& feed);
    // With a feed of their own on the gate.
    explicit Controls(FrontEndGate& gate);
    ~Controls();
    Controls(const Controls&) = delete;
    Controls& operator=(const Controls&) = delete;

    // ---- keyboard
    void keyDown(const std::string& key, bool repeat = false);
    void keyUp(const std::string& key);
    void typed(const std::string& text);
    // A mouse button as engine::Input numbers them (0 left, 1 right, 2 middle).
    void mouseButton(int button, bool down);

    // ---- gamepad (one pad is read: the first one plugged in)
    void padConnected(int id, const std::string& name);
    void padDisconnected(int id);
    bool padPresent() const { return pad_.has_value(); }
    void padButton(PadButton button, bool down);
    void padAxis(PadAxis axis, float value);

    // ---- pointers: the mouse is id -1, fingers 0 and up
    void pointerDown(int id, engine::Vec2 p);
    void pointerMove(int id, engine::Vec2 p);
    void pointerUp(int id, engine::Vec2 p);
    // The mouse moved with no button held (hover looks).
    void hover(engine::Vec2 p);
    engine::Vec2 hoverPosition() const { return hover_; }

    Feed& feed() { return feed_; }

    // ---- acts
    void intent(Intent i);
    // The one way the front end presses an on-screen button: refused (false) when a player could
    // not press it now. A button with the role "options" opens the options overlay.
    bool press(engine::Button& button);

    // Once per front-end frame, before the world's frame: the held keys, the pad's sticks and
    // triggers and the pointers move the on-screen controls and the camera; focus repeats.
    void beforeFrame(float realDelta);

    // ---- what the interface shows
    Focus& focus() { return focus_; }
    // The focused choice when the focus is shown, else null.
    engine::SceneObject* shownFocus();
    // The button a pointer holds down now (drawn pressed until it is let go).
    engine::Button* pointerPressed() const;
    // The button a key or pad button pressed a moment ago (drawn pressed for that moment, so the
    // player sees what the key did).
    engine::Button* keyPressed() const { return flashLeft_ > 0 ? flash_.get() : nullptr; }
    engine::Dropdown* openList() const { return openList_.get(); }
    int listHighlight() const { return listHighlight_; }
    // The focused button of a popup (by the popup's id).
    int popupFocus(uint64_t popup) const;
    // The key or pad button that presses a button of this role now ("E", "A", "Esc"); empty for
    // none (touch, or a role no key answers).
    std::string hint(std::string_view role) const;
    InputDevice lastDevice() const { return device_; }
    // The controls' name of the pad plugged in, empty for none.
    const std::string& padName() const { return padName_; }

    // ---- the options overlay
    OptionsMenu& optionsMenu() { return menu_; }
    const PlayerOptions& options() const { return store_.values(); }
    void openOptions();
    void closeOptions();
    // The overlay changed a value (a pointer moved a slider): kept, applied.
    void optionsChanged(const PlayerOptions& values);
    // Applies options to the front end (volume, window, interface, shadows); called at once with
    // the stored options and after every change.
    void setOptionsApplier(std::function<void(const PlayerOptions&)> apply);
    PlayerOptionsStore& optionsStore() { return store_; }

    // The player asked to quit and said yes.
    bool quitRequested() const { return quit_; }

private:
    struct Grab;
    engine::World& world();
    bool walking();
    bool modal();
    bool keysReachGame();
    void releaseGameKeys();
    void sceneIntent(Intent i);
    void popupIntent(Intent i);
    void optionsIntent(Intent i);
    void listIntent(Intent i);
    bool pressRole(std::string_view role);
    void askQuit();
    void use(InputDevice d);
    void padRepeat(float dt);
    void steer(float dt);
    void look(float dt);
    void setLookHeld(bool held);
    // The arrows, W A S D and the d-pad as -1, 0 or 1 on each axis (x right, y forwards).
    engine::Vec2 keyVector() const;
    float padAxisValue(PadAxis a) const { return axes_[size_t(a)]; }
    bool held(std::string_view key) const;

    std::unique_ptr<Feed> ownFeed_;
    Feed& feed_;
    FrontEndGate& gate_;
    Focus focus_;
    PlayerOptionsStore store_;
    OptionsMenu menu_;
    std::function<void(const PlayerOptions&)> apply_;
    InputDevice device_ = InputDevice::Mouse;
    bool quit_ = false;
    uint64_t quitPopup_ = 0;

    std::vector<std::string> keysDown_;  // every key held, by name
    std::vector<std::string> gameKeys_;  // the held keys engine::Input was told of

    std::optional<int> pad_;
    std::string padName_;
    std::array<bool, size_t(PadButton::Count)> buttons_{};
    std::array<float, size_t(PadAxis::Count)> axes_{};
    std::optional<Intent> repeating_;  // a direction held on the pad
    float repeatIn_ = 0;

    std::vector<Grab> grabs_;
    engine::Vec2 hover_{-1, -1};
    engine::Ref<engine::Dropdown> openList_;
    int listHighlight_ = 0;
    std::map<uint64_t, int> popupFocus_;

    engine::Ref<engine::Joystick> drivenStick_;   // the joystick keys or the pad hold
    engine::Ref<engine::CarControls> drivenCar_;  // the car controls keys, the pad or pads hold
    bool lookHeld_ = false;                       // this layer holds the middle mouse button
    bool realMiddle_ = false;                     // the mouse's own middle button is down
    engine::Vec2 lookFromPointers_{0, 0};         // finger movement since the last frame
    engine::Ref<engine::Button> flash_;           // pressed by a key or the pad ...
    float flashLeft_ = 0;                         // ... and drawn pressed this much longer
};

}  // namespace app
