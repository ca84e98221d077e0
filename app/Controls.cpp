/*
 * Turns keyboard, mouse, touch and gamepad events into actions in the running game. Many presses
 * become an Intent, which goes to the topmost layer that can take it: an open ad, a popup, the
 * options menu, an open list, then the scene. Pointers are tracked as grabs from press to release.
 * Held keys, sticks and triggers are stored by the event handlers and applied once a frame by
 * beforeFrame. Button presses, stick drags, car controls and list choices go out through the Feed,
 * while raw keys and mouse input go straight to engine::Input.
 */
#include "app/Controls.h"

#include "app/Feed.h"

#include <algorithm>
#include <cmath>

#include "app/FrontEndGate.h"
#include "app/UiInput.h"
#include "common/GameVocabulary.h"
#include "platform/AdsSdk.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Popups.h"
#include "platform/World.h"

namespace app {

namespace {

// Indexed by PadButton, so the order must follow that enum. The assertion below catches a wrong
// count but not two swapped names.
constexpr const char* kPadNames[] = {"a",
                                     "b",
                                     "x",
                                     "y",
                                     "back",
                                     "guide",
                                     "start",
                                     "leftstick",
                                     "rightstick",
                                     "leftshoulder",
                                     "rightshoulder",
                                     "dpup",
                                     "dpdown",
                                     "dpleft",
                                     "dpright"};
static_assert(std::size(kPadNames) == size_t(PadButton::Count));

constexpr float kStickDeadZone = 0.2f;
constexpr float kTriggerDeadZone = 0.05f;
constexpr float kFlickOn = 0.6f, kFlickOff = 0.4f;  // a stick flick moves the focus
// Seconds before a held direction first repeats, then between later repeats.
constexpr float kRepeatFirst = 0.4f, kRepeatNext = 0.15f;
constexpr float kPressFlash = 0.15f;  // seconds a key's press shows on its button
// Full right stick turns the walking camera by this many mouse pixels a second (the rig turns 0.15
// degrees per pixel: about 120 degrees a second).
constexpr float kLookPixelsPerSecond = 800.0f;

bool isNavigation(Intent i) {
    return i == Intent::Next || i == Intent::Previous || i == Intent::Up || i == Intent::Down ||
           i == Intent::Left || i == Intent::Right;
}

// A stick's deflection with a round dead zone, rescaled so that just past it reads near 0.
engine::Vec2 deadZoned(engine::Vec2 v, float zone) {
    // With a zone of 0.2, a deflection of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5 in the same direction.
    // The early return also keeps a zero vector from being divided by its length, and the cap
    // holds a corner reading, which can be longer than 1, to full deflection.
    float len = glm::length(v);
    if (len <= zone) return {0, 0};
    float out = std::min(1.0f, (len - zone) / (1.0f - zone));
    return v / len * out;
}

float triggered(float v) {
    // Not rescaled as the stick is: the result steps from 0 to just over 0.05 at the edge of the
    // zone.
    return v <= kTriggerDeadZone ? 0.0f : std::min(1.0f, v);
}

// Looks at the object, then at its direct children, not deeper. The joystick returned may be
// refusing input, so the caller has to check.
engine::Joystick* stickOf(engine::SceneObject& o) {
    if (auto* j = o.getComponent<engine::Joystick>()) return j;
    // A touch on the ring around the knob takes the knob.
    for (auto& child : o.children())
        if (auto* j = child->getComponent<engine::Joystick>()) return j;
    return nullptr;
}

// Tests the centre of the control, so something that covers just its edge leaves it reachable.
// Without a RectLayout there is no point to test and the control counts as reachable.
bool reachable(engine::World& world, const engine::Component& c) {
    auto* layout = c.sceneObject().getComponent<engine::RectLayout>();
    if (!layout) return true;
    engine::ScreenRect r = layout->screenRect();
    return reachesElement(world, {r.x + r.width / 2, r.y + r.height / 2}, c.sceneObject());
}

// Searched afresh on each call, which is how steer notices that the stick it was driving has been
// covered or replaced.
engine::Joystick* liveStick(engine::World& world) {
    for (auto* j : world.findComponents<engine::Joystick>())
        if (j->acceptsInput() && reachable(world, *j)) return j;
    return nullptr;
}

engine::CarControls* liveCar(engine::World& world) {
    for (auto* c : world.findComponents<engine::CarControls>())
        if (c->acting() && reachable(world, *c)) return c;
    return nullptr;
}

// Gives null for a module with nothing open as well, so a caller with a non-null result may take
// the front popup without checking for an empty list.
engine::PopupModule* popups(engine::World& world) {
    auto* m = world.findModule<engine::PopupModule>();
    return m && !m->openPopups().empty() ? m : nullptr;
}

}  // namespace

std::optional<PadButton> padButtonNamed(std::string_view name) {
    for (size_t i = 0; i < std::size(kPadNames); ++i)
        if (name == kPadNames[i]) return PadButton(i);
    return std::nullopt;
}

const char* nameOf(PadButton b) {
    return size_t(b) < std::size(kPadNames) ? kPadNames[size_t(b)] : "?";
}

// What a pointer took when it went down, until it goes up.
struct Controls::Grab {
    enum class Kind { Nothing, Button, Stick, Pad, List, ListEntry, Look };
    // Negative for the mouse, zero or above for a finger.
    int id = 0;
    Kind kind = Kind::Nothing;
    engine::Ref<engine::Button> button;
    engine::Ref<engine::Joystick> stick;
    engine::Ref<engine::CarControls> car;
    // The car pad under the pointer: 0 steers left, 1 steers right, 2 brakes and 3 accelerates.
    // Other values, such as the initial -1, have no effect in steer.
    int pad = -1;
    engine::Ref<engine::Dropdown> list;
    // The last position seen; a look drag is measured from here.
    engine::Vec2 at{0, 0};
};

Controls::Controls(Feed& feed) : feed_(feed), gate_(feed.gate()) {
    store_.open(gate_.world().settings());
}

// feed_ refers to the object ownFeed_ holds, so ownFeed_ must be initialised first. The order of
// the member declarations decides that, not the order of this list.
Controls::Controls(FrontEndGate& gate)
    : ownFeed_(std::make_unique<Feed>(gate)), feed_(*ownFeed_), gate_(gate) {
    store_.open(gate.world().settings());
}

// Presses sent to engine::Input outlive this object, so the look's mouse button and the forwarded
// keys are let go here, and the options are flushed last.
Controls::~Controls() {
    setLookHeld(false);
    releaseGameKeys();
    store_.flush();
}

engine::World& Controls::world() {
    return gate_.world();
}

bool Controls::modal() {
    return menu_.isOpen() || popups(world()) != nullptr;
}

bool Controls::keysReachGame() {
    return !gate_.holding() && !modal() && !controlsCovered(world());
}

// Settles what shared inputs mean. With a live stick or car, the arrows and d-pad drive it and the
// A button acts; otherwise they move the focus and A confirms. An open list counts as not walking,
// so that the arrows reach its entries.
bool Controls::walking() {
    if (gate_.holding() || modal() || openList_) return false;
    return liveStick(world()) || liveCar(world());
}

bool Controls::held(std::string_view key) const {
    return std::find(keysDown_.begin(), keysDown_.end(), key) != keysDown_.end();
}

// A pointer hides the focus, but a return to keys or gamepad does not show it by itself:
// sceneIntent does that on the next navigation or confirm.
void Controls::use(InputDevice d) {
    device_ = d;
    if (d == InputDevice::Mouse || d == InputDevice::Touch) focus_.hide();
}

// Lets go of the keys the game was given but leaves keysDown_ alone. A key still held when a popup
// closes therefore steers again at once through keyVector, while the game sees it pressed only
// after a new press.
void Controls::releaseGameKeys() {
    for (auto& k : gameKeys_) engine::Input::releaseKey(k);
    gameKeys_.clear();
}

// ---------------------------------------------------------------- keyboard

void Controls::keyDown(const std::string& key, bool repeat) {
    use(InputDevice::Keyboard);
    // keysDown_ records what is physically held and gameKeys_ what the game has been told. The
    // search in gameKeys_ keeps one key from being pressed twice without a release between.
    if (!repeat) {
        if (!held(key)) keysDown_.push_back(key);
        if (keysReachGame() && std::find(gameKeys_.begin(), gameKeys_.end(), key) == gameKeys_.end()) {
            engine::Input::pressKey(key);
            gameKeys_.push_back(key);
        }
    }
    std::optional<Intent> i;
    if (key == "e" || key == "space")
        i = Intent::Action;
    else if (key == "f")
        i = Intent::Drive;
    else if (key == "escape")
        i = Intent::Back;
    else if (key == "return" || key == "keypad enter")
        i = Intent::Confirm;
    else if (key == "tab")
        i = held("left shift") || held("right shift") ? Intent::Previous : Intent::Next;
    else if (key == "f1")
        i = Intent::Options;
    else if ((key == "up" || key == "down" || key == "left" || key == "right") && !walking())
        i = key == "up"     ? Intent::Up
            : key == "down" ? Intent::Down
            : key == "left" ? Intent::Left
                            : Intent::Right;
    // Auto-repeat passes for navigation alone: a held Tab keeps stepping through the choices,
    // while a held Escape or E acts once.
    if (i && (!repeat || isNavigation(*i))) intent(*i);
}

void Controls::keyUp(const std::string& key) {
    keysDown_.erase(std::remove(keysDown_.begin(), keysDown_.end(), key), keysDown_.end());
    // A release is sent only for a press the game still holds; if releaseGameKeys has already sent
    // it, nothing more goes out.
    auto it = std::find(gameKeys_.begin(), gameKeys_.end(), key);
    if (it != gameKeys_.end()) {
        gameKeys_.erase(it);
        engine::Input::releaseKey(key);
    }
}

void Controls::typed(const std::string& text) {
    if (keysReachGame()) engine::Input::typeText(text);
}

void Controls::mouseButton(int button, bool down) {
    // The middle button is shared with the look, which holds it down by itself. The physical state
    // is recorded even when the event is not passed on, because setLookHeld needs it to decide who
    // lets go.
    if (button == 2) {
        realMiddle_ = down;
        if (lookHeld_) return;  // already held for the look; it stays held until the look ends
    }
    if (down)
        engine::Input::pressMouseButton(button);
    else
        engine::Input::releaseMouseButton(button);
}

// ---------------------------------------------------------------- gamepad

void Controls::padConnected(int id, const std::string& name) {
    // The first gamepad stays the active one, and others are ignored while it is connected.
    if (pad_) return;
    pad_ = id;
    padName_ = name.empty() ? "a gamepad" : name;
    engine::Log::info("Gamepad connected: " + padName_);
}

void Controls::padDisconnected(int id) {
    if (pad_ != id) return;
    // Whatever it held lets go: the next frame releases the joystick, car and camera it moved.
    buttons_.fill(false);
    axes_.fill(0);
    repeating_.reset();
    pad_.reset();
    engine::Log::info("Gamepad disconnected: " + padName_);
    padName_.clear();
}

void Controls::padButton(PadButton b, bool down) {
    if (b >= PadButton::Count) return;
    // Stored before anything else, because padRepeat and keyVector read the d-pad from here. A
    // release ends at the next line, as intents come from presses.
    buttons_[size_t(b)] = down;
    if (!down) return;
    use(InputDevice::Gamepad);
    std::optional<Intent> i;
    switch (b) {
        case PadButton::A:
            i = walking() ? Intent::Action : Intent::Confirm;
            break;
        case PadButton::B:
            i = Intent::Back;
            break;
        case PadButton::Y:
            i = Intent::Drive;
            break;
        case PadButton::Start:
            i = Intent::Pause;
            break;
        case PadButton::Back:
            i = Intent::Options;
            break;
        case PadButton::LeftShoulder:
            i = Intent::Previous;
            break;
        case PadButton::RightShoulder:
            i = Intent::Next;
            break;
        default:
            break;  // the d-pad moves the focus from beforeFrame, with its repeats
    }
    if (i) intent(*i);
}

void Controls::padAxis(PadAxis a, float value) {
    // A non-finite reading leaves the previous value in place. Below, a deflection must pass one
    // half to count as using the gamepad, so slight drift does not take over from another device.
    if (a >= PadAxis::Count || !std::isfinite(value)) return;
    axes_[size_t(a)] = std::clamp(value, -1.0f, 1.0f);
    if (std::fabs(value) > 0.5f) use(InputDevice::Gamepad);
}

void Controls::padRepeat(float dt) {
    std::optional<Intent> dir;
    // The d-pad goes before the stick, and its buttons are tried in the order up, down, left,
    // right. While walking, dir stays empty, which also ends a running repeat.
    if (!walking()) {
        if (buttons_[size_t(PadButton::DpadUp)])
            dir = Intent::Up;
        else if (buttons_[size_t(PadButton::DpadDown)])
            dir = Intent::Down;
        else if (buttons_[size_t(PadButton::DpadLeft)])
            dir = Intent::Left;
        else if (buttons_[size_t(PadButton::DpadRight)])
            dir = Intent::Right;
        else {
            float x = padAxisValue(PadAxis::LeftX), y = padAxisValue(PadAxis::LeftY);
            float on = repeating_ ? kFlickOff : kFlickOn;
            if (std::max(std::fabs(x), std::fabs(y)) > on)
                dir = std::fabs(x) > std::fabs(y) ? (x < 0 ? Intent::Left : Intent::Right)
                                                  : (y < 0 ? Intent::Up : Intent::Down);
        }
    }
    // A new direction acts at once, and holding it repeats after 0.4 s and then every 0.15 s:
    // moves come at about 0, 0.4, 0.55 and 0.7 s. Each wait starts at the frame that ended the
    // last one, so long frames stretch the rhythm. Returning to the centre clears repeating_ and
    // sends nothing.
    if (dir != repeating_) {
        repeating_ = dir;
        repeatIn_ = kRepeatFirst;
        if (dir) {
            use(InputDevice::Gamepad);
            intent(*dir);
        }
    } else if (dir) {
        repeatIn_ -= dt;
        if (repeatIn_ <= 0) {
            repeatIn_ = kRepeatNext;
            intent(*dir);
        }
    }
}

// ---------------------------------------------------------------- pointers

void Controls::pointerDown(int id, engine::Vec2 p) {
    use(id < 0 ? InputDevice::Mouse : InputDevice::Touch);
    if (id < 0) hover_ = p;
    // A new press with a known id replaces the old grab, so a lost release cannot leave two grabs
    // for one pointer.
    grabs_.erase(std::remove_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.id == id; }),
                 grabs_.end());
    // An ad, a popup or the options overlay has the pointer: the window's interface answers it.
    if (gate_.holding() || modal()) return;
    Grab g;
    g.id = id;
    g.at = p;
    engine::World& w = world();
    // One taker gets the press, tried in this order: the open list, an ad, which leaves no grab
    // here, the element under the pointer, and for a finger the empty screen beyond width / 2.5.
    // On a screen 1000 pixels wide that means x above 400.
    if (openList_) {
        // An open list takes the next press, wherever it lands.
        g.kind = Grab::Kind::ListEntry;
        g.list = openList_;
    } else if (PointerTarget t = pointerTarget(w, p); t.ad) {
        return;
    } else if (t.element) {
        engine::SceneObject& o = *t.element;
        auto* car = o.getComponent<engine::CarControls>();
        auto* list = o.getComponent<engine::Dropdown>();
        // A stick, car or list that is not taking input falls through to the button test. If that
        // finds nothing too, the grab stays Nothing, and its release does nothing.
        if (engine::Joystick* stick = stickOf(o); stick && stick->acceptsInput()) {
            g.kind = Grab::Kind::Stick;
            g.stick = stick;
        } else if (car && car->acting()) {
            g.kind = Grab::Kind::Pad;
            g.car = car;
            g.pad = carPadAt(o.getComponent<engine::RectLayout>()->screenRect(), p);
        } else if (list && list->isActiveAndEnabled()) {
            g.kind = Grab::Kind::List;
            g.list = list;
        } else if (engine::Button* b = buttonAt(w, p)) {
            g.kind = Grab::Kind::Button;
            g.button = b;
        }
    } else if (id >= 0 && p.x > float(w.host().screenWidth()) / 2.5f) {
        // A finger on the open right part of the screen turns the camera, as on a phone.
        g.kind = Grab::Kind::Look;
    }
    // The grab must be in the list before pointerMove runs, which makes a stick answer the press
    // itself and not wait for the first movement. For a look the distance is zero at this point.
    grabs_.push_back(g);
    pointerMove(id, p);
}

void Controls::pointerMove(int id, engine::Vec2 p) {
    if (id < 0) hover_ = p;
    for (Grab& g : grabs_) {
        if (g.id != id) continue;
        if (g.kind == Grab::Kind::Stick && g.stick) {
            if (auto* layout = g.stick->sceneObject().getComponent<engine::RectLayout>()) {
                engine::ScreenRect r = layout->screenRect();
                // Half the shorter side counts as full deflection: on a 200 by 200 stick, 50
                // pixels right of the centre gives x = 0.5. The floor of 1 avoids dividing by
                // zero. The y difference is reversed because screen y grows downwards, and a
                // pointer outside the ring gives values beyond 1.
                float radius = std::max(1.0f, std::min(r.width, r.height) / 2);
                feed_.dragStick(
                    *g.stick, {(p.x - (r.x + r.width / 2)) / radius, ((r.y + r.height / 2) - p.y) / radius});
            }
        } else if (g.kind == Grab::Kind::Pad && g.car) {
            // A thumb slides from pad to pad.
            if (auto* layout = g.car->sceneObject().getComponent<engine::RectLayout>())
                g.pad = carPadAt(layout->screenRect(), p);
        } else if (g.kind == Grab::Kind::Look) {
            // Several moves may arrive within a frame; they add up here until look uses the sum
            // and clears it.
            lookFromPointers_ += p - g.at;
        }
        g.at = p;
    }
}

void Controls::pointerUp(int id, engine::Vec2 p) {
    // Applies the last position first, so that a pad or look grab ends where the pointer was
    // lifted.
    pointerMove(id, p);
    auto it = std::find_if(grabs_.begin(), grabs_.end(), [&](const Grab& g) { return g.id == id; });
    if (it == grabs_.end()) return;
    // Copied and erased before acting, because the action can change grabs_: pressing an options
    // button leads to openOptions, which clears the list and would leave the iterator dangling.
    Grab g = *it;
    grabs_.erase(it);
    engine::World& w = world();
    switch (g.kind) {
        case Grab::Kind::Button:
            // The button fires only if the pointer is lifted over the same one it went down on, so
            // sliding off cancels the press.
            if (engine::Button* b = g.button.get(); b && buttonAt(w, p) == b) press(*b);
            break;
        case Grab::Kind::List:
            // The list opens on release with its present value highlighted; the following press
            // and release then pick an entry.
            if (g.list && reachesElement(w, p, g.list->sceneObject())) {
                openList_ = g.list;
                listHighlight_ = g.list->value;
            }
            break;
        case Grab::Kind::ListEntry: {
            engine::Ref<engine::Dropdown> list = openList_;
            // Closed before the choice is made. Lifting outside all the entries closes the list
            // and leaves its value alone.
            openList_.reset();
            if (!list) break;
            auto entries = dropdownEntries(*list);
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].contains(p)) {
                    feed_.choose(*list, int(i));
                    break;
                }
            break;
        }
        case Grab::Kind::Stick:
            if (g.stick) feed_.releaseStick(*g.stick);
            break;
        // A car pad needs no step here: once its grab is gone, steer releases the car on the next
        // frame unless some other input still drives it.
        default:
            break;
    }
}

void Controls::hover(engine::Vec2 p) {
    hover_ = p;
}

engine::Button* Controls::pointerPressed() const {
    for (const Grab& g : grabs_)
        if (g.kind == Grab::Kind::Button && g.button) return g.button.get();
    return nullptr;
}

// ---------------------------------------------------------------- intents

void Controls::intent(Intent i) {
    engine::World& w = world();
    if (auto* ads = w.findModule<engine::AdsTestNetwork>(); ads && ads->anyAdOpen()) {
        // A full-screen ad has one way out, its close button.
        if (i == Intent::Back || i == Intent::Confirm) feed_.closeAd();
        return;
    }
    if (gate_.minimised()) return;
    // The checks run from the topmost layer down and each one returns, so a single intent does not
    // act on two layers. Options is tested before the open list, so the menu can open over a list,
    // which openOptions then closes.
    if (popups(w)) return popupIntent(i);
    if (menu_.isOpen()) return optionsIntent(i);
    if (i == Intent::Options) return openOptions();
    if (openList_) return listIntent(i);
    sceneIntent(i);
}

void Controls::popupIntent(Intent i) {
    auto* m = popups(world());
    engine::OpenPopup p = m->openPopups().front();
    int n = int(p.buttons.size());
    // A popup seen for the first time starts at button 0, the same answer popupFocus gives for an
    // unknown id.
    int& at = popupFocus_[p.id];
    switch (i) {
        case Intent::Left:
        case Intent::Up:
        case Intent::Previous:
            at = std::max(0, at - 1);
            break;
        case Intent::Right:
        case Intent::Down:
        case Intent::Next:
            at = std::min(n - 1, at + 1);
            break;
        case Intent::Confirm:
        case Intent::Back: {
            // at refers into the map, so the button is copied out before the entry is erased. Back
            // answers with the popup's own cancel button, whichever one has the focus.
            int button = i == Intent::Back ? p.cancel : at;
            popupFocus_.erase(p.id);
            feed_.answerPopup(button, p.id);
            break;
        }
        default:
            break;
    }
}

void Controls::optionsIntent(Intent i) {
    bool changed = false;
    switch (i) {
        case Intent::Up:
        case Intent::Previous:
            menu_.moveFocus(-1);
            break;
        case Intent::Down:
        case Intent::Next:
            menu_.moveFocus(1);
            break;
        case Intent::Left:
            changed = menu_.change(menu_.focus(), -1);
            break;
        case Intent::Right:
            changed = menu_.change(menu_.focus(), 1);
            break;
        case Intent::Confirm:
            changed = menu_.confirm();
            break;
        case Intent::Back:
        case Intent::Options:
            menu_.close();
            break;
        default:
            break;
    }
    // Each change is stored and applied at once, without waiting for the menu to close.
    if (changed) optionsChanged(menu_.values());
    // Tested after every intent, so the store is flushed however the menu came to be closed.
    if (!menu_.isOpen()) closeOptions();
}

void Controls::listIntent(Intent i) {
    engine::Dropdown* list = openList_.get();
    // A list that is gone counts as having no entries, and Confirm then just closes it. The
    // highlight stops at either end without wrapping; for an empty list Down makes it -1, which
    // the range check at Confirm rejects.
    int n = list ? int(list->options.size()) : 0;
    switch (i) {
        case Intent::Up:
        case Intent::Previous:
            listHighlight_ = std::max(0, listHighlight_ - 1);
            break;
        case Intent::Down:
        case Intent::Next:
            listHighlight_ = std::min(n - 1, listHighlight_ + 1);
            break;
        case Intent::Confirm:
            openList_.reset();
            if (list && listHighlight_ >= 0 && listHighlight_ < n) feed_.choose(*list, listHighlight_);
            break;
        case Intent::Back:
            openList_.reset();
            break;
        default:
            break;
    }
}

void Controls::sceneIntent(Intent i) {
    engine::World& w = world();
    switch (i) {
        case Intent::Action:
            pressRole("action");
            break;
        case Intent::Drive:
            pressRole("drive");
            break;
        case Intent::Pause:
            // One input both pauses and resumes: when no pause button can be pressed, the resume
            // button is tried.
            if (!pressRole("pause")) pressRole("resume");
            break;
        case Intent::Back:
            // Stops at the first role whose button takes the press. The quit question comes up
            // only when none did and the main menu is the active scene.
            if (pressRole("back") || pressRole("resume") || pressRole("pause")) break;
            if (w.activeSceneName() == game::scenes::MainMenu) askQuit();
            break;
        case Intent::Confirm: {
            // Confirm reveals a hidden focus and acts on it in the same step, unlike navigation,
            // whose first step only reveals it.
            focus_.show();
            engine::SceneObject* o = focus_.current(w);
            if (!o) break;
            if (auto* b = o->getComponent<engine::Button>(); b && b->isActiveAndEnabled()) {
                press(*b);
            } else if (auto* list = o->getComponent<engine::Dropdown>()) {
                openList_ = list;
                listHighlight_ = list->value;
            }
            break;
        }
        case Intent::Next:
        case Intent::Previous:
            // With the focus hidden, the first step shows it where it is, and the next one moves
            // it.
            if (focus_.visible())
                focus_.next(w, i == Intent::Previous);
            else
                focus_.current(w);
            focus_.show();
            break;
        case Intent::Up:
        case Intent::Down:
        case Intent::Left:
        case Intent::Right:
            if (focus_.visible())
                focus_.move(w, i == Intent::Up     ? Direction::Up
                               : i == Intent::Down ? Direction::Down
                               : i == Intent::Left ? Direction::Left
                                                   : Direction::Right);
            else
                focus_.current(w);
            focus_.show();
            break;
        case Intent::Options:
            openOptions();
            break;
    }
}

bool Controls::pressRole(std::string_view role) {
    engine::World& w = world();
    // The topmost pressable button of the role that a finger could reach.
    engine::Button* found = nullptr;
    // A later match overwrites an earlier one, so getting the topmost button depends on elements
    // being visited from the bottom up.
    forEachElement(w, [&](engine::SceneObject& o, const engine::ScreenRect&) {
        auto* r = o.getComponent<engine::ButtonRole>();
        auto* b = o.getComponent<engine::Button>();
        if (r && b && r->role == role && b->isPressable() && whyNotPressable(w, *b).empty()) found = b;
    });
    return found && press(*found);
}

bool Controls::press(engine::Button& b) {
    engine::World& w = world();
    // Tested again here because presses from a pointer or the focus do not pass through pressRole.
    if (!b.isPressable() || !whyNotPressable(w, b).empty()) return false;
    auto* role = b.sceneObject().getComponent<engine::ButtonRole>();
    // An options button is answered by this class and is not sent to the Feed.
    if (role && role->role == "options") {
        openOptions();
        return true;
    }
    // A key or gamepad press leaves no grab for pointerPressed to report, so the button is marked
    // for a short time instead.
    if (device_ == InputDevice::Keyboard || device_ == InputDevice::Gamepad) {
        flash_ = engine::Ref<engine::Button>(&b);
        flashLeft_ = kPressFlash;
    }
    feed_.press(b);  // and reports an ad it opened
    return true;
}

void Controls::askQuit() {
    engine::World& w = world();
    // Only from the menu itself, not from under its loading panel.
    if (quitPopup_ || Focus::choices(w).empty()) return;
    // The stored id blocks a second question while this one is open, and either answer clears it.
    // Button 0 is Yes and sets quit_; anything else leaves the game running.
    quitPopup_ = feed_.ask("Quit?", "Do you want to leave Nana's Day?", {"Yes", "No"}, [this](int button) {
        quitPopup_ = 0;
        if (button != 0) return;
        quit_ = true;
        engine::Log::info("The player quit the game");
    });
}

// ---------------------------------------------------------------- every frame

engine::Vec2 Controls::keyVector() const {
    auto on = [&](const char* a, const char* b) { return held(a) || held(b) ? 1.0f : 0.0f; };
    // Opposite keys cancel out, and D together with the right arrow still counts as 1. The d-pad
    // is added on top, so D with d-pad right makes 2, which the final clamp cuts to 1.
    engine::Vec2 v(on("d", "right") - on("a", "left"), on("w", "up") - on("s", "down"));
    if (buttons_[size_t(PadButton::DpadRight)]) v.x += 1;
    if (buttons_[size_t(PadButton::DpadLeft)]) v.x -= 1;
    if (buttons_[size_t(PadButton::DpadUp)]) v.y += 1;
    if (buttons_[size_t(PadButton::DpadDown)]) v.y -= 1;
    return glm::clamp(v, engine::Vec2(-1), engine::Vec2(1));
}

void Controls::beforeFrame(float dt) {
    flashLeft_ = std::max(0.0f, flashLeft_ - dt);
    // Without this, a key held while a popup opens would stay down for the game until the player
    // lifted it.
    if (!gameKeys_.empty() && !keysReachGame()) releaseGameKeys();
    if (openList_ && !openList_->isActiveAndEnabled()) openList_.reset();
    if (pad_ || repeating_) padRepeat(dt);
    steer(dt);
    look(dt);
}

void Controls::steer(float) {
    engine::Vec2 keys = keyVector();
    engine::Vec2 stick =
        deadZoned({padAxisValue(PadAxis::LeftX), -padAxisValue(PadAxis::LeftY)}, kStickDeadZone);
    float gas = triggered(padAxisValue(PadAxis::RightTrigger)),
          brake = triggered(padAxisValue(PadAxis::LeftTrigger));
    bool pointerPads =
        std::any_of(grabs_.begin(), grabs_.end(), [](const Grab& g) { return g.kind == Grab::Kind::Pad; });
    // The driven references let one more pass run after the input stops, so that the stick and car
    // get released. A finger on the joystick is not counted, as pointerMove drags it directly.
    bool input = keys != engine::Vec2(0) || stick != engine::Vec2(0) || gas > 0 || brake > 0 || pointerPads;

    if (!input && !drivenStick_ && !drivenCar_) return;

    engine::World& w = world();
    // While a popup, the menu or the gate holds things up, both controls become null, which makes
    // the code below release whatever was being driven.
    bool live = !gate_.holding() && !modal();
    engine::Joystick* j = live ? liveStick(w) : nullptr;
    engine::CarControls* car = live ? liveCar(w) : nullptr;

    // The joystick: the pad's stick, else the keys; a finger on it wins.
    bool fingerOnStick = std::any_of(grabs_.begin(), grabs_.end(), [&](const Grab& g) {
        return g.kind == Grab::Kind::Stick && g.stick == j;
    });
    // Keys walk at full speed in eight directions, a diagonal no faster than straight on.
    float keyLength = glm::length(keys);
    // W with D gives (1, 1), of length 1.41, which is scaled to about (0.71, 0.71). The gamepad
    // stick replaces the keys here and is not added to them.
    engine::Vec2 walk = stick != engine::Vec2(0) ? stick : keyLength > 1 ? keys / keyLength : keys;
    // The old joystick is let go before a new one is taken, so it is not left deflected when the
    // live one changes.
    if (drivenStick_ && drivenStick_.get() != j) feed_.releaseStick(*drivenStick_), drivenStick_.reset();
    if (j && !fingerOnStick) {
        if (walk != engine::Vec2(0)) {
            feed_.dragStick(*j, walk);
            drivenStick_ = j;
        } else if (drivenStick_) {
            feed_.releaseStick(*j);
            drivenStick_.reset();
        }
    }

    // The car: steering from the keys, the stick and the left pads; pedals from the keys, the
    // triggers and the right pads.
    float steerBy = keys.x + stick.x, throttle = std::max(gas, keys.y > 0 ? 1.0f : 0.0f),
          braking = std::max(brake, keys.y < 0 ? 1.0f : 0.0f);
    for (const Grab& g : grabs_)
        if (g.kind == Grab::Kind::Pad && g.car == car) {
            if (g.pad == 0) steerBy -= 1;
            if (g.pad == 1) steerBy += 1;
            if (g.pad == 2) braking = 1;
            if (g.pad == 3) throttle = 1;
        }
    // Sources add up: a key and a stick both to the right make 2, cut to 1, while a key to the
    // left and pad 1 cancel out.
    steerBy = std::clamp(steerBy, -1.0f, 1.0f);
    if (drivenCar_ && drivenCar_.get() != car) feed_.releaseCarControls(*drivenCar_), drivenCar_.reset();
    if (car) {
        // A car is released only if it was driven from here, so one that has had no input is left
        // alone.
        if (steerBy != 0 || throttle > 0 || braking > 0) {
            feed_.setCarControls(*car, steerBy, throttle, braking);
            drivenCar_ = car;
        } else if (drivenCar_) {
            feed_.releaseCarControls(*car);
            drivenCar_.reset();
        }
    }
}

void Controls::setLookHeld(bool on) {
    if (on == lookHeld_) return;
    lookHeld_ = on;
    // Works together with mouseButton. If the player holds the real button when the look ends,
    // nothing is sent now and their own release follows later. If they let go during the look,
    // that event was held back, and the release is sent from here.
    if (realMiddle_) return;  // the mouse's own button holds it
    if (on)
        engine::Input::pressMouseButton(2);
    else
        engine::Input::releaseMouseButton(2);
}

void Controls::look(float dt) {
    engine::Vec2 stick =
        deadZoned({padAxisValue(PadAxis::RightX), padAxisValue(PadAxis::RightY)}, kStickDeadZone);
    bool fingers =
        std::any_of(grabs_.begin(), grabs_.end(), [](const Grab& g) { return g.kind == Grab::Kind::Look; });
    // Movement gathered so far is dropped, so the camera does not jump when the look starts again.
    if ((stick == engine::Vec2(0) && !fingers) || gate_.holding() || modal()) {
        lookFromPointers_ = {0, 0};
        setLookHeld(false);
        return;
    }
    // The button goes down before any movement is sent. Stick deflection is a speed and is
    // multiplied by dt, so a full push over 1/60 s gives about 13 pixels; pointer movement is
    // already a distance and is added as it is.
    setLookHeld(true);
    // Screen movement has y down; the mouse axes have y up (a drag upwards looks up).
    engine::Vec2 move = stick * kLookPixelsPerSecond * dt + lookFromPointers_;
    lookFromPointers_ = {0, 0};
    if (move != engine::Vec2(0)) engine::Input::moveMouse({move.x, -move.y});
}

// ---------------------------------------------------------------- what the interface shows

engine::SceneObject* Controls::shownFocus() {
    // The focus is withheld while a popup or the menu is open but not cleared, so it comes back
    // when they close.
    return focus_.visible() && !modal() ? focus_.current(world()) : nullptr;
}

int Controls::popupFocus(uint64_t popup) const {
    auto it = popupFocus_.find(popup);
    return it == popupFocus_.end() ? 0 : it->second;
}

// These names must agree with the mappings in keyDown and padButton. The mouse gets the keyboard
// names; touch and unknown roles get an empty string.
std::string Controls::hint(std::string_view role) const {
    if (device_ == InputDevice::Touch) return "";
    bool pad = device_ == InputDevice::Gamepad;
    if (role == "action") return pad ? "A" : "E";
    if (role == "drive") return pad ? "Y" : "F";
    if (role == "pause" || role == "resume") return pad ? "Start" : "Esc";
    if (role == "back") return pad ? "B" : "Esc";
    if (role == "options") return pad ? "Select" : "F1";
    return "";
}

// ---------------------------------------------------------------- options

void Controls::openOptions() {
    if (menu_.isOpen()) return;
    // The menu starts from the stored values. The return above keeps a second call from reloading
    // them over a menu in use.
    menu_.open(store_.values());
    openList_.reset();
    // Nothing under the overlay keeps moving by itself.
    for (Grab& g : grabs_)
        if (g.kind == Grab::Kind::Stick && g.stick) feed_.releaseStick(*g.stick);
    // With the grabs gone, lifting a finger that was down when the menu opened finds nothing and
    // presses nothing.
    grabs_.clear();
    releaseGameKeys();
}

void Controls::closeOptions() {
    menu_.close();
    store_.flush();
}

void Controls::optionsChanged(const PlayerOptions& values) {
    store_.set(values);
    menu_.setValues(values);
    // The comma puts both calls under the if, so without an applier the volumes are not sent
    // either.
    if (apply_) apply_(values), feed_.volumes(values.masterVolume, values.musicVolume);
}

void Controls::setOptionsApplier(std::function<void(const PlayerOptions&)> apply) {
    // The stored options are applied as soon as the applier is set, so saved settings take effect
    // without waiting for a change.
    apply_ = std::move(apply);
    if (apply_)
        apply_(store_.values()), feed_.volumes(store_.values().masterVolume, store_.values().musicVolume);
}

}  // namespace app
