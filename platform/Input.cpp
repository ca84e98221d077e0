/*
 * Collects injected input events and turns them, once per frame, into a state that game code can
 * poll. The inject helpers each build an InputEvent and hand it to inject, which queues it in one
 * shared State; beginFrame then folds the queues into the held, down and up sets, the text, the
 * mouse movement and the touch list. Key, text and touch readers look only at that result, so an
 * event shows after the next beginFrame, while a mouse position is applied at once. State carries
 * no lock, so calls must come from one thread.
 */
#include "platform/Input.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/Log.h"

namespace engine {

namespace {

struct Axis {
    std::vector<std::string> negative, positive;
};

struct FingerEvent {
    enum Kind { Down, Move, Up, Cancel } kind;
    Vec2 position;
};

// One finger from its first event until it leaves the list. It stays one frame after its end was
// reported, so an id that touches down again can be told from a new one.
struct Finger {
    int id = 0;
    Vec2 position{0, 0};
    // Position at the end of the last beginFrame, the base for deltaPosition.
    Vec2 lastFramePosition{0, 0};
    bool reported = false;  // was in the last frame's list
    bool finished = false;  // ended or cancelled in the last frame
    std::vector<FingerEvent> events;
};

struct State {
    // collected since the last frame
    std::vector<std::pair<std::string, bool>> keyEvents;
    std::string pendingText;
    Vec2 pendingMouseDelta{0, 0};
    std::vector<Finger> fingers;  // in the order they touched down

    // this frame
    std::set<std::string, std::less<>> held, down, up;
    std::string text;
    Vec2 mouseDelta{0, 0};
    Vec2 mousePosition{0, 0};
    std::vector<Touch> touches;

    std::map<std::string, std::vector<std::string>, std::less<>> buttons;
    std::map<std::string, Axis, std::less<>> axes;
    // Messages already logged by warnOnce, so a missing name polled every frame warns once.
    std::set<std::string, std::less<>> warned;
    std::function<bool(Vec2)> hitTest;
    std::function<void(const InputEvent&)> observer;
    // While set, this answers both isPointerOverUi functions in place of the hit test.
    std::optional<bool> overUi;
    CursorLockMode lock = CursorLockMode::None;
    bool cursorVisible = true;

    State() { defaults(); }
    // Assigns both maps whole, so names added by setButtonKeys, setAxisKeys or loadKeyMap
    // disappear too.
    void defaults() {
        buttons = {{"Fire1", {"left ctrl", "mouse 0"}},  {"Fire2", {"left alt", "mouse 1"}},
                   {"Fire3", {"left shift", "mouse 2"}}, {"Jump", {"space"}},
                   {"Submit", {"return", "enter"}},      {"Cancel", {"escape"}}};
        axes = {{"Horizontal", {{"a", "left"}, {"d", "right"}}}, {"Vertical", {{"s", "down"}, {"w", "up"}}}};
    }
};

State& st() {
    // A function-local static is built on first use, so this works whatever the initialization
    // order of other globals.
    static State s;
    return s;
}

// Injected events need the frame hook of the running world.
void ensureModule() {
    // Without a current world nothing happens here; the events still wait in State for a
    // beginFrame.
    if (World* w = World::current()) w->module<InputModule>();
}

void warnOnce(const std::string& what) {
    if (st().warned.insert(what).second) Log::warning(what);
}

bool anyHeld(const std::vector<std::string>& keys, const std::set<std::string, std::less<>>& set) {
    for (auto& k : keys)
        if (set.count(k)) return true;
    return false;
}

// Finds the finger by id or appends a new one. The reference holds only until the vector next
// grows or is erased from.
Finger& finger(int id) {
    auto& f = st().fingers;
    for (auto& x : f)
        if (x.id == id) return x;
    Finger nf;
    nf.id = id;
    f.push_back(std::move(nf));
    return f.back();
}

// Mouse buttons live in the same sets as keys: button 0 is "mouse 0", which is how a key map can
// list it beside "left ctrl".
std::string mouseKey(int button) {
    return "mouse " + std::to_string(button);
}

}  // namespace

int Input::touchCount() {
    return static_cast<int>(st().touches.size());
}

// An index out of range logs an error and returns a default Touch, whose phase reads Began.
Touch Input::getTouch(int index) {
    auto& t = st().touches;
    if (index < 0 || size_t(index) >= t.size()) {
        Log::error("Input.getTouch: index " + std::to_string(index) + " is out of bounds (" +
                   std::to_string(t.size()) + " touches)");
        return Touch{};
    }
    return t[size_t(index)];
}

// The reference leads into State and its contents are replaced by the next beginFrame; copy it to
// keep them.
const std::vector<Touch>& Input::touches() {
    return st().touches;
}

float Input::getAxis(std::string_view name) {
    State& s = st();
    // The mouse names are tested before the map, so an axis configured under one of them is not
    // consulted. A movement of 25 pixels reads as 2.5.
    if (name == "Mouse X") return s.mouseDelta.x * 0.1f;
    if (name == "Mouse Y") return s.mouseDelta.y * 0.1f;
    auto it = s.axes.find(name);
    if (it == s.axes.end()) {
        warnOnce("Input axis \"" + std::string(name) + "\" is not set up");
        return 0;
    }
    // Opposite keys cancel: "a" and "d" held together give 1 - 1 = 0. Two keys of the same side
    // still count once, so "d" with "right" gives 1.
    float v = 0;
    if (anyHeld(it->second.positive, s.held)) v += 1;
    if (anyHeld(it->second.negative, s.held)) v -= 1;
    return v;
}

bool Input::getMouseButton(int b) {
    return st().held.count(mouseKey(b)) > 0;
}
bool Input::getMouseButtonDown(int b) {
    return st().down.count(mouseKey(b)) > 0;
}
bool Input::getMouseButtonUp(int b) {
    return st().up.count(mouseKey(b)) > 0;
}
Vec2 Input::mousePosition() {
    return st().mousePosition;
}
const std::string& Input::inputString() {
    return st().text;
}
bool Input::getKey(std::string_view k) {
    return st().held.count(k) > 0;
}
bool Input::getKeyDown(std::string_view k) {
    return st().down.count(k) > 0;
}
bool Input::getKeyUp(std::string_view k) {
    return st().up.count(k) > 0;
}

namespace {
// Returns null, after one warning per name, when the button is unknown; callers then report false.
const std::vector<std::string>* buttonKeys(std::string_view name) {
    auto it = st().buttons.find(name);
    if (it == st().buttons.end()) {
        warnOnce("Input button \"" + std::string(name) + "\" is not set up");
        return nullptr;
    }
    return &it->second;
}
}  // namespace

bool Input::getButton(std::string_view name) {
    auto* k = buttonKeys(name);
    return k && anyHeld(*k, st().held);
}
// Works per key, not per button: with "left ctrl" held, pressing "mouse 0" makes Fire1 report down
// again. getButtonUp likewise fires when one of several held keys is released.
bool Input::getButtonDown(std::string_view name) {
    auto* k = buttonKeys(name);
    return k && anyHeld(*k, st().down);
}
bool Input::getButtonUp(std::string_view name) {
    auto* k = buttonKeys(name);
    return k && anyHeld(*k, st().up);
}

bool Input::isPointerOverUi() {
    State& s = st();
    if (s.overUi) return *s.overUi;
    return s.hitTest && s.hitTest(s.mousePosition);
}

// Looks the finger up among this frame's touches, so one ending this frame still counts and an
// unknown id gives false.
bool Input::isPointerOverUi(int fingerId) {
    State& s = st();
    if (s.overUi) return *s.overUi;
    for (auto& t : s.touches)
        if (t.fingerId == fingerId) return s.hitTest && s.hitTest(t.position);
    return false;
}

// Only stores the mode; acting on it is left to whoever reads cursorLock.
void Input::setCursorLock(CursorLockMode m) {
    st().lock = m;
}
CursorLockMode Input::cursorLock() {
    return st().lock;
}
void Input::setCursorVisible(bool on) {
    st().cursorVisible = on;
}
bool Input::cursorVisible() {
    return st().cursorVisible;
}

void Input::setButtonKeys(const std::string& button, std::vector<std::string> keys) {
    st().buttons[button] = std::move(keys);
}

void Input::setAxisKeys(const std::string& axis, std::vector<std::string> negative,
                        std::vector<std::string> positive) {
    st().axes[axis] = Axis{std::move(negative), std::move(positive)};
}

namespace {
// Clears out first and may leave it partly filled on failure, so callers must drop it when this
// returns false.
bool readKeyList(const nlohmann::json& j, std::vector<std::string>& out) {
    if (!j.is_array()) return false;
    out.clear();
    for (auto& k : j) {
        if (!k.is_string()) return false;
        out.push_back(k.get<std::string>());
    }
    return true;
}
}  // namespace

bool Input::loadKeyMap(const nlohmann::json& doc, const std::string& label) {
    if (!doc.is_object()) {
        Log::error(label + ": expected an object with \"buttons\" and \"axes\"");
        return false;
    }
    // Everything is parsed into local maps first, so a bad entry anywhere leaves the current key
    // map untouched.
    std::map<std::string, std::vector<std::string>> buttons;
    std::map<std::string, Axis> axes;
    if (doc.contains("buttons")) {
        if (!doc["buttons"].is_object()) {
            Log::error(label + ": buttons: expected an object");
            return false;
        }
        for (auto& [name, keys] : doc["buttons"].items())
            if (!readKeyList(keys, buttons[name])) {
                Log::error(label + ": buttons." + name + ": expected an array of key names");
                return false;
            }
    }
    if (doc.contains("axes")) {
        if (!doc["axes"].is_object()) {
            Log::error(label + ": axes: expected an object");
            return false;
        }
        for (auto& [name, a] : doc["axes"].items()) {
            Axis axis;
            // The object test must come first because value() throws on other types. A missing
            // side defaults to an empty list, which makes a one-sided axis valid.
            if (!a.is_object() || !readKeyList(a.value("negative", nlohmann::json::array()), axis.negative) ||
                !readKeyList(a.value("positive", nlohmann::json::array()), axis.positive)) {
                Log::error(label + ": axes." + name +
                           ": expected {\"negative\": [keys], \"positive\": [keys]}");
                return false;
            }
            axes[name] = std::move(axis);
        }
    }
    // Merges by name: entries the document doesn't mention keep their keys.
    for (auto& [n, k] : buttons) st().buttons[n] = k;
    for (auto& [n, a] : axes) st().axes[n] = a;
    return true;
}

void Input::resetKeyMap() {
    st().defaults();
}

void Input::setUiHitTest(std::function<bool(Vec2)> test) {
    st().hitTest = std::move(test);
}

// The single entry point for events. The observer runs first and so sees an event before it is
// queued; the event is then added to the queue of its kind.
void Input::inject(const InputEvent& e) {
    State& s = st();
    if (s.observer) s.observer(e);
    ensureModule();
    using K = InputEvent::Kind;
    switch (e.kind) {
        case K::KeyDown:
            s.keyEvents.emplace_back(e.text, true);
            break;
        case K::KeyUp:
            s.keyEvents.emplace_back(e.text, false);
            break;
        case K::Text:
            s.pendingText += e.text;
            break;
        case K::MouseMove:
            // Movements add up until the next frame: (3, 0) and then (2, 1) give (5, 1).
            s.pendingMouseDelta += e.position;
            break;
        case K::MousePosition:
            s.mousePosition = e.position;
            break;
        case K::TouchDown:
            finger(e.id).events.push_back({FingerEvent::Down, e.position});
            break;
        case K::TouchMove:
            finger(e.id).events.push_back({FingerEvent::Move, e.position});
            break;
        case K::TouchUp:
        case K::TouchCancel: {
            // An id that never touched down gets an entry here as well; beginFrame drops it
            // without reporting a touch.
            Finger& f = finger(e.id);
            // A lift has no position of its own, so the last known one fills the field; beginFrame
            // doesn't read it for these kinds.
            f.events.push_back({e.kind == K::TouchUp ? FingerEvent::Up : FingerEvent::Cancel, f.position});
            break;
        }
    }
}

void Input::setInjectionObserver(std::function<void(const InputEvent&)> observer) {
    st().observer = std::move(observer);
}

void Input::pressKey(const std::string& key) {
    inject({InputEvent::Kind::KeyDown, key});
}
void Input::releaseKey(const std::string& key) {
    inject({InputEvent::Kind::KeyUp, key});
}
void Input::typeText(const std::string& text) {
    inject({InputEvent::Kind::Text, text});
}
void Input::moveMouse(Vec2 d) {
    // The empty text and zero id are placeholders that let the vector land in position.
    inject({InputEvent::Kind::MouseMove, {}, 0, d});
}
void Input::setMousePosition(Vec2 p) {
    inject({InputEvent::Kind::MousePosition, {}, 0, p});
}
void Input::pressMouseButton(int b) {
    // Goes through pressKey, so the observer sees a KeyDown named "mouse 0" and so on.
    pressKey(mouseKey(b));
}
void Input::releaseMouseButton(int b) {
    releaseKey(mouseKey(b));
}
void Input::touchDown(int id, Vec2 p) {
    inject({InputEvent::Kind::TouchDown, {}, id, p});
}
void Input::touchMove(int id, Vec2 p) {
    inject({InputEvent::Kind::TouchMove, {}, id, p});
}
void Input::touchUp(int id) {
    inject({InputEvent::Kind::TouchUp, {}, id});
}
void Input::touchCancel(int id) {
    inject({InputEvent::Kind::TouchCancel, {}, id});
}
void Input::setPointerOverUi(std::optional<bool> over) {
    st().overUi = over;
}

void Input::reset() {
    // The State constructor restores the default key map. The cursor settings and the set of
    // logged warnings start afresh too.
    st() = State{};
}

// Builds the frame's state in one pass over the queues and empties them. Calling it twice in a
// frame would lose the down and up sets and the text of the first call.
void Input::beginFrame() {
    State& s = st();
    s.down.clear();
    s.up.clear();
    for (auto& [key, press] : s.keyEvents) {
        if (press) {
            // Only a change from not held to held counts as down, so repeated presses of a held
            // key are ignored. A tap within one frame ends up in both down and up but not in held.
            if (s.held.insert(key).second) s.down.insert(key);
        } else if (s.held.erase(key)) {
            s.up.insert(key);
        }
    }
    s.keyEvents.clear();
    s.text = std::move(s.pendingText);
    // A moved-from string has unspecified contents, so it is cleared explicitly.
    s.pendingText.clear();
    s.mouseDelta = s.pendingMouseDelta;
    s.pendingMouseDelta = Vec2(0, 0);

    // Touches: a finger that ended last frame is gone; the rest report their phase.
    std::erase_if(s.fingers, [](const Finger& f) { return f.finished && f.events.empty(); });
    s.touches.clear();
    for (auto& f : s.fingers) {
        bool began = false, ended = false, cancelled = false;
        if (f.finished) {  // the same id touched down again
            f.finished = false;
            // Makes the coming Down count as a beginning rather than as a move of the old touch.
            f.reported = false;
        }
        for (auto& e : f.events) {
            switch (e.kind) {
                case FingerEvent::Down:
                    // A second Down for a touch already reported only moves it.
                    began = !f.reported;
                    f.position = e.position;
                    if (began) f.lastFramePosition = e.position;
                    break;
                case FingerEvent::Move:
                    f.position = e.position;
                    break;
                case FingerEvent::Up:
                    ended = true;
                    break;
                case FingerEvent::Cancel:
                    cancelled = true;
                    break;
            }
        }
        f.events.clear();
        // The events are already cleared, so the erase at the end removes this entry.
        if (!f.reported && !began) continue;  // moved or lifted without touching down
        Touch t;
        t.fingerId = f.id;
        t.position = f.position;
        t.deltaPosition = began ? Vec2(0, 0) : f.position - f.lastFramePosition;
        // The first match wins: a beginning hides a lift or a move, and a cancel outranks a lift.
        // A touch that moved and lifted reports Ended, with its movement still in deltaPosition.
        if (began)
            t.phase = TouchPhase::Began;
        else if (cancelled)
            t.phase = TouchPhase::Canceled;
        else if (ended)
            t.phase = TouchPhase::Ended;
        else if (t.deltaPosition != Vec2(0, 0))
            t.phase = TouchPhase::Moved;
        else
            t.phase = TouchPhase::Stationary;
        // A touch that began and lifted between two frames shows as began now, ended next frame.
        if (began && (ended || cancelled))
            f.events.push_back({ended ? FingerEvent::Up : FingerEvent::Cancel, f.position});
        else if (ended || cancelled)
            f.finished = true;
        // Updated only now because deltaPosition above needs the old value: from (100, 50) to
        // (110, 50) it is (10, 0).
        f.lastFramePosition = f.position;
        f.reported = true;
        s.touches.push_back(t);
    }
    // Removes the entries skipped above, which would otherwise make a later Down keep a stale
    // place in the order.
    std::erase_if(s.fingers, [](const Finger& f) { return !f.reported && f.events.empty(); });
}

}  // namespace engine
