// Input scripts as data. Parsing turns each step into a ScriptStep of one kind from kSteps, with
// every field checked against the kind's row (type, range, default filled in); playing a step is
// calling the row's function with those values. So the runner never meets a value it cannot use,
// and a new kind of step is one row and one function.

#include "app/Script.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <variant>

#include "app/Controls.h"
#include "app/Feed.h"
#include "app/FrontEndGate.h"
#include "app/UiInput.h"
#include "platform/AdsSdk.h"
#include "platform/DataFile.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Popups.h"
#include "platform/Ui.h"
#include "platform/Vehicle.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

namespace app {

using nlohmann::json;

namespace {

// Steps play at a fixed rate of 60 frames a second, whatever the real clock says, so a duration in
// seconds becomes a frame count by multiplying by 60: {"wait": 2.5} plays 150 frames.
constexpr float kFrame = 1.0f / 60.0f;
constexpr double kMaxSeconds = 86400;  // one day of play
// 5,184,000 frames, small enough for a 32-bit long, so frame counts need no wider type on
// platforms where long is short.
constexpr double kMaxFrames = kMaxSeconds * 60;
// Bounds way point coordinates and the arrival radii. It is also the default "maxSpeed" of
// driveTo, where a value this large amounts to no speed limit.
constexpr double kMaxDistance = 1e6;
constexpr double kMaxScreen = 1e6;
// Limits the recursion of parseCondition, and with it that of check(), which descends the same
// tree. Counting starts at 0, so depth 32 is still read and depth 33 is refused.
constexpr int kMaxConditionNesting = 32;

// ---------------------------------------------------------------- conditions

struct Condition {
    enum class Kind {
        Active,
        Inactive,
        Text,
        Scene,
        Log,
        Setting,
        CountdownAtLeast,
        AdOpen,
        Focused,
        OptionsOpen,
        All
    };
    // A default Condition is an All with no parts, which check() counts as holding. The parser
    // never lets that through: it refuses an empty object and an empty "all" array.
    Kind kind = Kind::All;
    std::string subject;  // object path, scene name, log line or settings key
    std::string text;     // "text": the label's expected text
    int32_t integer = 0;  // "setting"; "adOpen", "optionsOpen": 1 open, 0 not
    double number = 0;    // "countdownAtLeast"
    std::vector<Condition> all;
};

// One row per condition key. The parser finds the row by name, and a value of the wrong shape is
// reported with the row's shape text. A new condition needs a row here, a case in parseCondition
// and a case in check().
struct ConditionKind {
    std::string_view name;
    Condition::Kind kind;
    std::string_view shape;  // for messages
};

const ConditionKind kConditions[] = {
    {"active", Condition::Kind::Active, "a path"},
    {"inactive", Condition::Kind::Inactive, "a path"},
    {"text", Condition::Kind::Text, "[path, text]"},
    {"scene", Condition::Kind::Scene, "a scene name"},
    {"log", Condition::Kind::Log, "a log line"},
    {"setting", Condition::Kind::Setting, "[key, 32-bit integer]"},
    {"countdownAtLeast", Condition::Kind::CountdownAtLeast, "[path, seconds]"},
    {"adOpen", Condition::Kind::AdOpen, "true or false"},
    {"focused", Condition::Kind::Focused, "a path"},
    {"optionsOpen", Condition::Kind::OptionsOpen, "true or false"},
    {"all", Condition::Kind::All, "an array of conditions"},
};

// Empty strings are refused by default, since an empty path, key or name cannot be meant.
// allowEmpty serves the expected text of a label, so that {"text": [path, ""]} can check for a
// blank one.
bool isText(const json& j, bool allowEmpty = false) {
    return j.is_string() && (allowEmpty || !j.get_ref<const std::string&>().empty());
}

// Reads one condition object into out, leaving out untouched on failure. Several keys in one
// object must all hold: {"active": "A", "scene": "B"} becomes an All with two parts. The JSON
// library keeps object keys sorted, so the parts are checked in alphabetical order of their keys,
// not in the order written.
bool parseCondition(const json& c, Condition& out, int depth, std::string& error) {
    if (depth > kMaxConditionNesting) {
        error = "conditions nest deeper than " + std::to_string(kMaxConditionNesting) + " levels";
        return false;
    }
    if (!c.is_object() || c.empty()) {
        error = "a condition must be an object";
        return false;
    }
    std::vector<Condition> parts;
    for (auto& item : c.items()) {
        const std::string& key = item.key();
        const json& v = item.value();
        auto row = std::find_if(std::begin(kConditions), std::end(kConditions),
                                [&](const ConditionKind& k) { return k.name == key; });
        if (row == std::end(kConditions)) {
            error = "unknown condition \"" + key + "\"";
            return false;
        }
        Condition part;
        part.kind = row->kind;
        bool ok = false;
        switch (row->kind) {
            case Condition::Kind::Active:
            case Condition::Kind::Inactive:
            case Condition::Kind::Scene:
            case Condition::Kind::Log:
            case Condition::Kind::Focused:
                ok = isText(v);
                if (ok) part.subject = v.get<std::string>();
                break;
            case Condition::Kind::Text:
                // The size is tested before the elements are indexed, and && stops at the first
                // mismatch. The other pair conditions rely on the same order.
                ok = v.is_array() && v.size() == 2 && isText(v[0]) && isText(v[1], true);
                if (ok) part.subject = v[0].get<std::string>(), part.text = v[1].get<std::string>();
                break;
            case Condition::Kind::Setting:
                ok = v.is_array() && v.size() == 2 && isText(v[0]) && engine::jsonToInt32(v[1], part.integer);
                if (ok) part.subject = v[0].get<std::string>();
                break;
            case Condition::Kind::CountdownAtLeast:
                // is_number() has to come before get<double>(), which throws on a value that is
                // not a number.
                ok = v.is_array() && v.size() == 2 && isText(v[0]) && v[1].is_number() &&
                     v[1].get<double>() >= 0 && v[1].get<double>() <= kMaxSeconds;
                if (ok) part.subject = v[0].get<std::string>(), part.number = v[1].get<double>();
                break;
            case Condition::Kind::AdOpen:
            case Condition::Kind::OptionsOpen:
                ok = v.is_boolean();
                if (ok) part.integer = v.get<bool>() ? 1 : 0;
                break;
            case Condition::Kind::All:
                // An empty array is refused because it would hold at all times and so check
                // nothing.
                ok = v.is_array() && !v.empty();
                for (size_t i = 0; ok && i < v.size(); ++i) {
                    Condition sub;
                    if (!parseCondition(v[i], sub, depth + 1, error)) {
                        // Each level puts its own position in front of the inner message, so a
                        // fault two levels down reads "all[1]: all[0]: ...".
                        error = "all[" + std::to_string(i) + "]: " + error;
                        return false;
                    }
                    part.all.push_back(std::move(sub));
                }
                break;
        }
        // Only a value of the wrong shape gets here; a fault inside a nested condition has already
        // returned with its own message.
        if (!ok) {
            error = "\"" + key + "\" takes " + std::string(row->shape) + ", not " + v.dump();
            return false;
        }
        parts.push_back(std::move(part));
    }
    // A lone key is stored as itself rather than as an All of one, which keeps the tree as deep as
    // the script's own nesting.
    if (parts.size() == 1) {
        out = std::move(parts.front());
    } else {
        out = Condition{};
        out.all = std::move(parts);
    }
    return true;
}

// Log lines gathered since the run began, filled by the sink that Script::run installs. Nothing is
// dropped, so a "log" condition also holds for a line written many steps earlier. Take the mutex
// for each access, as the sink does.
struct LogTail {
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Why the condition does not hold, or empty when it does.
std::string check(const Condition& c, engine::World& world, LogTail& log, Controls& controls) {
    using K = Condition::Kind;
    // Looks up the label at the condition's path and returns why there is none. An empty result
    // guarantees that t is not null, which the Text and CountdownAtLeast cases depend on.
    auto label = [&](engine::Text*& t) -> std::string {
        engine::SceneObject* o = world.findByPath(c.subject);
        t = o ? o->getComponent<engine::Text>() : nullptr;
        return t ? "" : "no text at " + c.subject;
    };
    engine::Text* t = nullptr;
    switch (c.kind) {
        case K::Active:
        case K::Inactive: {
            engine::SceneObject* o = world.findByPath(c.subject);
            bool want = c.kind == K::Active;
            // A missing object fails both "active" and "inactive", so a misspelt path cannot pass
            // as an inactive object.
            if (!o) return "no object " + c.subject;
            if (o->activeInHierarchy() != want) return c.subject + " is " + (want ? "inactive" : "active");
            return "";
        }
        case K::Text:
            if (auto why = label(t); !why.empty()) return why;
            if (t->text != c.text) return c.subject + " shows \"" + t->text + "\"";
            return "";
        case K::Scene:
            if (world.activeSceneName() != c.subject)
                return "the scene is \"" + world.activeSceneName() + "\"";
            return "";
        case K::Log: {
            std::lock_guard lock(log.mutex);
            // The whole line must be equal; a part of a line does not count.
            if (std::find(log.lines.begin(), log.lines.end(), c.subject) == log.lines.end())
                return "no log line \"" + c.subject + "\"";
            return "";
        }
        case K::Setting: {
            int have = world.settings().getInt(c.subject);
            if (have != c.integer) return c.subject + " is " + std::to_string(have);
            return "";
        }
        case K::CountdownAtLeast: {
            // A countdown label reading "minutes:seconds".
            if (auto why = label(t); !why.empty()) return why;
            int minutes = 0, seconds = 0;
            // Both numbers must be read. "1:05" gives 65 seconds, which satisfies a minimum of 60
            // but not one of 70. The sum below is done in double so that a huge minute count
            // cannot overflow an int.
            if (std::sscanf(t->text.c_str(), "%d:%d", &minutes, &seconds) != 2)
                return c.subject + " shows \"" + t->text + "\", not a countdown";
            if (double(minutes) * 60 + seconds < c.number)
                return c.subject + " shows " + t->text + ", less than " + std::to_string(c.number) + " s";
            return "";
        }
        case K::AdOpen: {
            auto* ads = world.findModule<engine::AdsTestNetwork>();
            // A world without the ad module counts as having no ad open, so {"adOpen": false}
            // holds there.
            bool open = ads && ads->anyAdOpen();
            if (open != (c.integer != 0))
                return open ? "a full-screen ad is open" : "no full-screen ad is open";
            return "";
        }
        case K::Focused: {
            engine::SceneObject* f = controls.shownFocus();
            if (!f) return "nothing is focused";
            // A path that names no object gives null here, which differs from the focused object
            // and therefore fails with the real focus in the message.
            if (f != world.findByPath(c.subject)) return "the focus is on " + pathOf(*f);
            return "";
        }
        case K::OptionsOpen:
            if (controls.optionsMenu().isOpen() != (c.integer != 0))
                return controls.optionsMenu().isOpen() ? "the options are open" : "the options are closed";
            return "";
        case K::All:
            // Stops at the first part that does not hold, and its reason becomes the reason for
            // the whole.
            for (auto& sub : c.all)
                if (auto why = check(sub, world, log, controls); !why.empty()) return why;
            return "";
    }
    return "";
}

// ---------------------------------------------------------------- step fields

using Point = std::array<float, 2>;
using Points = std::vector<Point>;
using Texts = std::vector<std::string>;
using Value = std::variant<std::monostate, std::string, double, long, bool, Point, Condition, Points, Texts>;

// True accepts only the literal true, for steps that have no "false" form such as closeAd. Adding
// a type means a case in typeWanted and in readField, and a branch in readFields when the field
// may be absent.
enum class FieldType { Text, Number, Integer, Bool, True, Point, Condition, Points, Texts };
constexpr size_t kMaxTexts = 16;
constexpr size_t kMaxVia = 64;

struct FieldRule {
    std::string_view name;  // empty: the step's own value ({"wait": 2.5})
    FieldType type;
    bool required = true;
    // A Point uses max as well: above zero it bounds the size of each coordinate (1 for a stick),
    // and at zero kMaxScreen applies. min is not looked at for points.
    double min = 0, max = 0;  // Number and Integer
    double def = 0;           // Number and Integer, when not required and absent
    std::string_view unit = {};
    // Texts, Text: why a name is not one the step knows (empty when it is).
    std::string (*known)(const std::string& name) = nullptr;
};

// Has the shape that FieldRule::known asks for: empty for a known name, else the reason. Because
// the parser calls it, the pad steps can dereference padButtonNamed() without testing it again.
std::string knownPadButton(const std::string& name) {
    return padButtonNamed(name) ? ""
                                : "\"" + name + "\" is not a pad button (a, b, x, y, back, start, dpup, ...)";
}

// Declared early because StepKind::play takes a Player, while the Player class itself needs the
// complete ScriptStep for its failure messages.
class Player;

}  // namespace

struct ScriptStep {
    // Points into kSteps, a constant vector that never reallocates, so the pointer stays good for
    // the life of the program. Writing "struct" here also introduces StepKind, which is defined
    // below and refers back to ScriptStep.
    const struct StepKind* kind = nullptr;
    size_t index = 0;
    // One entry per rule of the kind, first its fields and then its beside keys, with defaults
    // filled in. The names are views of the string literals in kSteps. Both groups share this list
    // and get() returns the first match, so a beside key must not repeat a field's name.
    std::vector<std::pair<std::string_view, Value>> values;

    // An unknown name gives an empty variant, so the typed getters below throw
    // std::bad_variant_access. They throw likewise when the type asked for is not the one in the
    // kind's row, so a step function and its row must agree.
    const Value& get(std::string_view name) const {
        for (auto& [n, v] : values)
            if (n == name) return v;
        static const Value none;
        return none;
    }
    const std::string& text(std::string_view name = {}) const { return std::get<std::string>(get(name)); }
    double number(std::string_view name = {}) const { return std::get<double>(get(name)); }
    long integer(std::string_view name = {}) const { return std::get<long>(get(name)); }
    bool flag(std::string_view name = {}) const { return std::get<bool>(get(name)); }
    Point point(std::string_view name) const { return std::get<Point>(get(name)); }
    const Points& points(std::string_view name) const { return std::get<Points>(get(name)); }
    const Condition& condition(std::string_view name = {}) const { return std::get<Condition>(get(name)); }
    const Texts& texts(std::string_view name) const { return std::get<Texts>(get(name)); }
};

struct StepKind {
    std::string_view name;
    bool object;  // the value is an object of `fields`; else one field named ""
    std::vector<FieldRule> fields;
    std::vector<FieldRule> beside;  // keys next to the step's name in the same step ("timeout")
    void (*play)(const ScriptStep& step, Player& player);
};

namespace {

// What a step's function works with.
class Player {
public:
    Player(Feed& f, Controls& c, const std::string& label, bool (*stop)(), ScriptResult& result)
        : world(f.world()),
          feed(f),
          gate(f.gate()),
          controls(c),
          label_(label),
          stop_(stop),
          result_(result) {}

    engine::World& world;
    Feed& feed;
    FrontEndGate& gate;
    Controls& controls;
    LogTail tail;

    // A stop was requested, or the player quit the game.
    bool stopped() {
        // The answer is latched: once a stop has been seen, neither source is asked again. The
        // stop request is asked first, so when both happen at once the run counts as interrupted
        // and not as quit.
        if (!stopped_ && stop_ && stop_()) stopped_ = true;
        if (!stopped_ && controls.quitRequested()) stopped_ = result_.quit = true;
        return stopped_;
    }
    // One frame of the front end: the held keys, the pad and the pointers move the on-screen
    // controls, then the world runs (unless the gate holds); false, and nothing runs, once a stop
    // was requested.
    bool frame() {
        if (stopped()) return false;
        controls.beforeFrame(kFrame);
        feed.frame(kFrame);
        return true;
    }
    // False when a stop cut the run of frames short. With n at 0 no frame runs and the result is
    // true.
    bool frames(long n) {
        for (long i = 0; i < n; ++i)
            if (!frame()) return false;
        return true;
    }
    // Rounds to the nearest frame: 0.25 s is 15 frames, 0.01 s is 1, and 0.005 s is none.
    bool seconds(double s) { return frames(static_cast<long>(s * 60.0 + 0.5)); }
    // Records the failure without ending the run. The following steps still play, so one run can
    // report several failures, each with the position of its step in the script.
    void fail(const ScriptStep& step, const std::string& why) {
        result_.ok = false;
        result_.failures.push_back(label_ + ": steps[" + std::to_string(step.index) + "]: " + why);
    }

private:
    // Borrowed from the Script, as result_ is from the caller; the Player lives only inside
    // Script::run, where both outlast it.
    const std::string& label_;
    bool (*stop_)();
    ScriptResult& result_;
    bool stopped_ = false;
};

// Null both when the path finds no object and when the object lacks the component, so callers give
// one message for the two cases.
template <class C>
C* componentAt(engine::World& world, const std::string& path) {
    engine::SceneObject* o = world.findByPath(path);
    return o ? o->getComponent<C>() : nullptr;
}

void playWait(const ScriptStep& s, Player& p) {
    p.seconds(s.number());
}

void playFrames(const ScriptStep& s, Player& p) {
    p.frames(s.integer());
}

void playPress(const ScriptStep& s, Player& p) {
    const std::string& path = s.text();
    auto* b = componentAt<engine::Button>(p.world, path);
    // A player presses what is on top: a covered button cannot be reached.
    std::string covered = b && b->isPressable() ? whyNotPressable(p.world, *b) : "";
    // The reasons go from the most to the least specific. A button that is not pressable skips the
    // covering test, leaves the reason empty and is left to Controls::press to accept or refuse.
    if (!b)
        p.fail(s, "no button at " + path);
    else if (!covered.empty())
        p.fail(s, "the button " + path + " cannot be pressed: " + covered);
    else if (!p.controls.press(*b))
        p.fail(s, "the button " + path + " cannot be pressed now");
    // The frame runs after a failed press too, so the step takes the same time either way and
    // later steps keep their timing.
    p.frame();
}

void playSelect(const ScriptStep& s, Player& p) {
    const std::string& path = s.text("list");
    auto* d = componentAt<engine::Dropdown>(p.world, path);
    // Covering is asked about only for a list that is active; an absent or disabled one gets its
    // own message below.
    std::string covered = d && d->isActiveAndEnabled() ? whyNotReachable(p.world, d->sceneObject()) : "";
    long index = s.integer("index");
    if (!d || !d->isActiveAndEnabled())
        p.fail(s, "no drop-down list on the screen at " + path);
    else if (!covered.empty())
        p.fail(s, "the list " + path + " cannot be reached: " + covered);
    else if (index >= static_cast<long>(d->options.size()))
        p.fail(s, "the list " + path + " has " + std::to_string(d->options.size()) + " entries, no entry " +
                      std::to_string(index));
    else
        p.feed.choose(*d, static_cast<int>(index));
    p.frame();
}

// Held keys go down before the main key and come up after it, so the main key is pressed and
// released while they are down. It takes two frames: one that sees the key down and one that sees
// it up.
void playKey(const ScriptStep& s, Player& p) {
    const Texts& holding = s.texts("holding");
    for (auto& k : holding) p.controls.keyDown(k);
    p.controls.keyDown(s.text());
    p.frame();
    p.controls.keyUp(s.text());
    for (auto& k : holding) p.controls.keyUp(k);
    p.frame();
}

void playHold(const ScriptStep& s, Player& p) {
    const Texts& keys = s.texts("keys");
    for (auto& k : keys) p.controls.keyDown(k);
    p.seconds(s.number("seconds"));
    // Also reached when a stop cut the hold short, so no key stays down in Controls after the
    // step.
    for (auto& k : keys) p.controls.keyUp(k);
    p.frame();
}

void playType(const ScriptStep& s, Player& p) {
    p.controls.typed(s.text());
    p.frame();
}

// The script's own gamepad, plugged in by its first pad step.
constexpr int kScriptPad = 1000;
constexpr const char* kScriptPadName = "Script pad";

// A pad that is already present is left as it is. The script's buttons and axes then go to
// Controls all the same, since those calls carry no pad id.
void plugPad(Player& p) {
    if (!p.controls.padPresent()) p.controls.padConnected(kScriptPad, kScriptPadName);
}

void playPad(const ScriptStep& s, Player& p) {
    auto button = padButtonNamed(s.text());  // checked when the script was read
    plugPad(p);
    p.controls.padButton(*button, true);
    p.frame();
    p.controls.padButton(*button, false);
    p.frame();
}

void playPadHold(const ScriptStep& s, Player& p) {
    std::vector<PadButton> buttons;
    for (auto& name : s.texts("buttons")) buttons.push_back(*padButtonNamed(name));  // checked when read
    plugPad(p);
    Point left = s.point("leftStick"), right = s.point("rightStick");
    p.controls.padAxis(PadAxis::LeftX, left[0]);
    p.controls.padAxis(PadAxis::LeftY, left[1]);
    p.controls.padAxis(PadAxis::RightX, right[0]);
    p.controls.padAxis(PadAxis::RightY, right[1]);
    p.controls.padAxis(PadAxis::LeftTrigger, static_cast<float>(s.number("leftTrigger")));
    p.controls.padAxis(PadAxis::RightTrigger, static_cast<float>(s.number("rightTrigger")));
    for (PadButton b : buttons) p.controls.padButton(b, true);
    p.seconds(s.number("seconds"));
    for (PadButton b : buttons) p.controls.padButton(b, false);
    // Returns every axis to rest, not just those the step named. It relies on the PadAxis values
    // running from 0 up to Count without gaps.
    for (int a = 0; a < int(PadAxis::Count); ++a) p.controls.padAxis(PadAxis(a), 0);
    p.frame();
}

void playPadConnected(const ScriptStep& s, Player& p) {
    if (s.flag())
        plugPad(p);
    else
        p.controls.padDisconnected(kScriptPad);
    p.frame();
}

// The touch goes down in a frame of its own, moves in equal parts, and lifts after the last move
// has been seen. At the default 0.25 s that is 1 + 15 + 1 = 17 frames.
void playDrag(const ScriptStep& s, Player& p) {
    int finger = static_cast<int>(s.integer("finger"));
    Point a = s.point("from"), b = s.point("to");
    engine::Vec2 from{a[0], a[1]}, to{b[0], b[1]};
    // At least one move, even for a duration of 0, so that the division by frames below is defined
    // and the finger reaches the end point.
    long frames = std::max(1L, static_cast<long>(s.number("seconds") * 60.0 + 0.5));
    engine::Input::touchDown(finger, from);
    bool going = p.frame();
    for (long n = 1; going && n <= frames; ++n) {
        engine::Input::touchMove(finger, from + (to - from) * (float(n) / float(frames)));
        going = p.frame();
    }
    // Done after a stop as well: the touch state belongs to engine::Input and not to this player,
    // so a finger left down would outlive the script.
    engine::Input::touchUp(finger);
    p.frame();
}

// Steers a walking body along the way points to the target, choosing the direction afresh each
// frame. The objects are held through Ref because the frames in between may destroy them; if the
// target disappears, the walk ends as not arrived.
void playWalk(const ScriptStep& s, Player& p) {
    const std::string &objectPath = s.text("object"), &toPath = s.text("to");
    engine::Ref<engine::SceneObject> who(p.world.findByPath(objectPath));
    engine::Ref<engine::SceneObject> to(p.world.findByPath(toPath));
    engine::Ref<engine::WalkingBody> body(who ? who->getComponent<engine::WalkingBody>() : nullptr);
    if (!body || !to) {
        p.fail(s, "walk needs a walking body at " + objectPath + " and a target at " + toPath);
        return;
    }
    auto within = static_cast<float>(s.number("within"));
    auto viaWithin = static_cast<float>(s.number("viaWithin"));
    const Points& via = s.points("via");
    // A timeout of 0 gives no frames at all, so the step fails even when the walker already stands
    // at the target.
    auto limit = static_cast<long>(s.number("timeout") * 60.0);
    bool arrived = false;
    size_t leg = 0;  // the next way point; via.size(): the target
    for (long n = 0; n < limit && !arrived && to && body; ++n) {
        engine::Vec3 goal =
            leg < via.size() ? engine::Vec3(via[leg][0], 0, via[leg][1]) : to->transform().position();
        engine::Vec3 d = goal - who->transform().position();
        // Distances are measured on the ground only, so a target at another height can still be
        // reached.
        d.y = 0;
        float dist = glm::length(d);
        // Way points must be passed in order, each to within viaWithin. Taking back n cannot loop
        // for ever, because leg grows each time and stops at via.size().
        if (leg < via.size() && dist <= viaWithin) {
            ++leg;
            --n;  // turning to the next leg costs no frame
            continue;
        }
        arrived = leg == via.size() && dist <= within;
        // Dividing by dist needs no guard: the radii are never negative, so a distance of 0 has
        // already counted as passing the way point or as arriving. On arrival the walker gets zero
        // input and one more frame to take it.
        p.feed.steerWalker(*body, arrived ? engine::Vec2(0) : engine::Vec2(d.x / dist, d.z / dist));
        if (!p.frame()) break;
    }
    // Lets go of the walker on every way out of the loop, so that it does not keep walking through
    // the next steps after a timeout.
    if (body) p.feed.steerWalker(*body, engine::Vec2(0));
    // A walk cut short by a stop is not a failure of the script.
    if (!arrived && !p.stopped()) p.fail(s, objectPath + " did not reach " + toPath);
}

void playDrive(const ScriptStep& s, Player& p) {
    const std::string& path = s.text("controls");
    engine::Ref<engine::CarControls> c(componentAt<engine::CarControls>(p.world, path));
    if (!c) {
        p.fail(s, "no car controls at " + path);
        return;
    }
    // The pedals and the wheel are set once and stay so for the whole duration.
    p.feed.setCarControls(*c, static_cast<float>(s.number("steering")),
                          static_cast<float>(s.number("throttle")), static_cast<float>(s.number("brake")));
    p.seconds(s.number("seconds"));
    // Asked again because the frames just played may have destroyed the controls.
    if (c) p.feed.releaseCarControls(*c);
}

// Drives a car through the way points to the target: each frame it works out the heading error and
// the speed allowed here, sets wheel, throttle and brake, and runs the world. On arrival it brakes
// to a stop before giving the controls back.
void playDriveTo(const ScriptStep& s, Player& p) {
    const std::string &carPath = s.text("car"), &toPath = s.text("to");
    engine::Ref<engine::SceneObject> carObject(p.world.findByPath(carPath));
    // The target may destroy itself when the car reaches it (a one-shot volume).
    engine::Ref<engine::SceneObject> to(p.world.findByPath(toPath));
    engine::Ref<engine::CarControls> c(componentAt<engine::CarControls>(p.world, s.text("controls")));
    if (!carObject || !c || !to) {
        p.fail(s, "driveTo needs a car, car controls and a target");
        return;
    }
    auto within = static_cast<float>(s.number("within"));
    auto viaWithin = static_cast<float>(s.number("viaWithin"));
    const Points& via = s.points("via");
    auto throttle = static_cast<float>(s.number("throttle"));
    auto maxSpeed = static_cast<float>(s.number("maxSpeed"));
    auto limit = static_cast<long>(s.number("timeout") * 60.0);
    // Used only to read the speed. Without it the car is driven with no speed limit and is not
    // held on the brakes for parking.
    auto* vehicle = carObject->getComponent<engine::VehicleController>();
    bool arrived = false;
    size_t leg = 0;  // the next way point; via.size(): the target
    for (long n = 0; n < limit && !arrived; ++n) {
        if (!to || !carObject || !c) {
            // The target vanishing while the car and its controls remain counts as arrival, even
            // with way points still ahead. If the car or the controls are gone, the step fails.
            arrived = !to && carObject && c;
            break;
        }
        engine::Vec3 pos = carObject->transform().position();
        engine::Vec3 goal =
            (leg < via.size() ? engine::Vec3(via[leg][0], 0, via[leg][1]) : to->transform().position()) - pos;
        goal.y = 0;
        // goal is relative to the car here, so its length is the distance left. As in playWalk,
        // moving on to the next leg costs no frame.
        if (leg < via.size() && glm::length(goal) <= viaWithin) {
            ++leg;
            --n;
            continue;
        }
        arrived = leg == via.size() && glm::length(goal) <= within;
        engine::Vec3 f = carObject->transform().forward();
        f.y = 0;
        // Signed angle from the car's heading to the goal, positive to the right.
        float angle = glm::degrees(std::atan2(f.z * goal.x - f.x * goal.z, f.x * goal.x + f.z * goal.z));
        // Before a way point where the road turns, slow down in proportion to the turn, so that
        // the car takes the corner instead of running wide.
        float limitHere = maxSpeed;
        if (leg < via.size()) {
            engine::Vec3 next = leg + 1 < via.size() ? engine::Vec3(via[leg + 1][0], 0, via[leg + 1][1])
                                                     : to->transform().position();
            engine::Vec3 corner(via[leg][0], 0, via[leg][1]);
            engine::Vec3 in = corner - pos, out = next - corner;
            in.y = out.y = 0;
            // The slowdown starts within 14 units of the corner. The two lower bounds keep
            // normalize() away from vectors of almost no length, which have no direction.
            if (glm::length(in) < 14.0f && glm::length(in) > 1e-3f && glm::length(out) > 1e-3f) {
                // The clamp keeps rounding from pushing the cosine outside the range of acos. With
                // maxSpeed 20, a turn of 45 degrees allows 12.5, one of 90 allows 5, and a full
                // reversal comes out negative and is raised to the floor of 4. The outer min keeps
                // that floor from exceeding a maxSpeed below 4.
                float turn =
                    std::acos(std::clamp(glm::dot(glm::normalize(in), glm::normalize(out)), -1.0f, 1.0f));
                limitHere =
                    std::min(maxSpeed, std::max(4.0f, maxSpeed * (1.0f - 0.75f * turn / 3.14159f * 2.0f)));
            }
        }
        // Above the speed limit: off the throttle, and on the brakes when well above it.
        float over = vehicle ? vehicle->speed() - limitHere : 0.0f;
        // Full lock from 30 degrees off the heading; 15 degrees gives half. The brake grows with
        // the excess: 2 above the limit brakes at half, 4 or more fully, and any excess takes the
        // throttle to 0.
        p.feed.setCarControls(*c, std::clamp(angle / 30.0f, -1.0f, 1.0f),
                              arrived || over > 0 ? 0.0f : throttle,
                              arrived ? 1.0f : std::clamp(over / 4.0f, 0.0f, 1.0f));
        if (!p.frame()) break;
    }
    // Park: brake until the car stands (at most five seconds).
    auto* vc = carObject ? carObject->getComponent<engine::VehicleController>() : nullptr;
    // Keeps the last steering so the car stops along its line. The speed needs only to fall to
    // 0.3, as waiting for exactly 0 could use up the whole time.
    for (int n = 0; arrived && c && vc && vc->speed() > 0.3f && n < 300; ++n) {
        p.feed.setCarControls(*c, c->steering(), 0, 1);
        if (!p.frame()) break;
    }
    // Runs after arrival, timeout and stop alike, so the script's pedals do not stay pressed.
    if (c) p.feed.releaseCarControls(*c);
    if (!arrived && !p.stopped()) p.fail(s, carPath + " did not reach " + toPath);
}

void playPopup(const ScriptStep& s, Player& p) {
    if (!p.feed.answerPopup(static_cast<int>(s.integer()))) p.fail(s, "no open popup to answer");
    p.frame();
}

void playCloseAd(const ScriptStep& s, Player& p) {
    if (!p.feed.closeAd()) p.fail(s, "no open ad to close");
    p.frame();
}

void playMinimise(const ScriptStep& s, Player& p) {
    p.feed.setMinimised(s.flag());
    p.frame();
}

// The condition is tested before the first frame, so one that already holds costs no time. The
// default timeout of 30 s allows 1800 frames, with a test after each.
void playUntil(const ScriptStep& s, Player& p) {
    auto limit = static_cast<long>(s.number("timeout") * 60.0);
    std::string why = check(s.condition(), p.world, p.tail, p.controls);
    for (long n = 0; n < limit && !why.empty(); ++n) {
        // A stop ends the wait without recording a failure.
        if (!p.frame()) return;
        why = check(s.condition(), p.world, p.tail, p.controls);
    }
    // Reports the reason from the last test, which is what was still wrong when time ran out.
    if (!why.empty()) p.fail(s, "timed out: " + why);
}

void playNote(const ScriptStep& s, Player&) {
    engine::Log::info(s.text());
}

// Tests the condition once, as things stand after the previous step, and runs no frame. Use
// "until" for something that needs time to come true.
void playExpect(const ScriptStep& s, Player& p) {
    if (auto why = check(s.condition(), p.world, p.tail, p.controls); !why.empty()) p.fail(s, why);
}

// The helpers from here to stick() build rows for kSteps. A duration runs from 0 to one day, and
// def counts only when the field is not required.
FieldRule seconds(std::string_view name, bool required, double def = 0) {
    return {name, FieldType::Number, required, 0, kMaxSeconds, def, "seconds"};
}
FieldRule text(std::string_view name) {
    return {name, FieldType::Text};
}
// These fields are optional throughout, so each use has to give a sensible default.
FieldRule number(std::string_view name, double min, double max, double def) {
    return {name, FieldType::Number, false, min, max, def};
}
// Way points on the ground, [x, z], passed in order before the target.
FieldRule via() {
    return {"via", FieldType::Points, false};
}
// Key or pad button names.
FieldRule names(std::string_view name, bool required, std::string (*known)(const std::string&) = nullptr) {
    return {name, FieldType::Texts, required, 0, 0, 0, {}, known};
}
// The maximum of 1 is what marks the point as a stick, limiting each coordinate to -1 to 1. An
// absent stick reads as [0, 0], at rest.
FieldRule stick(std::string_view name) {
    return {name, FieldType::Point, false, -1, 1};
}

}  // namespace

// The step kinds. Each field's type, range and default are checked and filled in by the parser.
const std::vector<StepKind> kSteps = {
    {"wait", false, {seconds("", true)}, {}, playWait},
    {"frames", false, {{"", FieldType::Integer, true, 0, kMaxFrames, 0, "frames"}}, {}, playFrames},
    {"press", false, {text("")}, {}, playPress},
    {"key", false, {text("")}, {names("holding", false)}, playKey},
    {"hold", true, {names("keys", true), seconds("seconds", false, 1)}, {}, playHold},
    {"type", false, {text("")}, {}, playType},
    {"pad", false, {{"", FieldType::Text, true, 0, 0, 0, {}, knownPadButton}}, {}, playPad},
    {"padHold",
     true,
     {stick("leftStick"), stick("rightStick"), number("leftTrigger", 0, 1, 0),
      number("rightTrigger", 0, 1, 0), names("buttons", false, knownPadButton), seconds("seconds", false, 1)},
     {},
     playPadHold},
    {"padConnected", false, {{"", FieldType::Bool}}, {}, playPadConnected},
    {"drag",
     true,
     {{"finger", FieldType::Integer, false, 0, 9, 0},
      {"from", FieldType::Point},
      {"to", FieldType::Point},
      seconds("seconds", false, 0.25)},
     {},
     playDrag},
    {"walk",
     true,
     {text("object"), text("to"), number("within", 0, kMaxDistance, 0.5), seconds("timeout", false, 30),
      via(), number("viaWithin", 0, kMaxDistance, 0.6)},
     {},
     playWalk},
    {"drive",
     true,
     {text("controls"), number("throttle", 0, 1, 0), number("steering", -1, 1, 0), number("brake", 0, 1, 0),
      seconds("seconds", false, 1)},
     {},
     playDrive},
    {"driveTo",
     true,
     {text("car"), text("controls"), text("to"), number("within", 0, kMaxDistance, 3),
      number("throttle", 0, 1, 1), seconds("timeout", false, 60), via(),
      number("viaWithin", 0, kMaxDistance, 4), number("maxSpeed", 0, kMaxDistance, kMaxDistance)},
     {},
     playDriveTo},
    {"select", true, {text("list"), {"index", FieldType::Integer, true, 0, 99, 0}}, {}, playSelect},
    {"popup", false, {{"", FieldType::Integer, true, 0, 99, 0, "button"}}, {}, playPopup},
    {"closeAd", false, {{"", FieldType::True}}, {}, playCloseAd},
    {"minimise", false, {{"", FieldType::Bool}}, {}, playMinimise},
    {"until", false, {{"", FieldType::Condition}}, {seconds("timeout", false, 30)}, playUntil},
    {"expect", false, {{"", FieldType::Condition}}, {}, playExpect},
    {"note", false, {text("")}, {}, playNote},
};

namespace {

std::string typeWanted(const FieldRule& f) {
    switch (f.type) {
        case FieldType::Text:
            return "a non-empty text";
        case FieldType::Number:
            return "a number";
        case FieldType::Integer:
            return "a whole number";
        case FieldType::Bool:
            return "true or false";
        case FieldType::True:
            return "true";
        case FieldType::Point:
            return "[x, y]";
        case FieldType::Condition:
            return "a condition";
        case FieldType::Points:
            return "an array of [x, z] points";
        case FieldType::Texts:
            return "an array of names";
    }
    return "?";
}

// Quotes a value in a message in at most 60 characters: 57 of its own and three dots when it is
// longer.
std::string describe(const json& v) {
    std::string s = v.dump();
    return s.size() > 60 ? s.substr(0, 57) + "..." : s;
}

std::string range(const FieldRule& f) {
    auto num = [](double d) {
        // Whole bounds are printed without a decimal part, giving "0 to 86400 seconds" and not
        // "86400.0". The size test keeps the conversion to an integer exact.
        json j = d == std::floor(d) && std::fabs(d) < 1e15 ? json(static_cast<long long>(d)) : json(d);
        return j.dump();
    };
    return num(f.min) + " to " + num(f.max) + (f.unit.empty() ? "" : " " + std::string(f.unit));
}

// Reads one field into out; false with why.
bool readField(const FieldRule& f, const json& v, Value& out, std::string& why) {
    // Leaving the switch by break means the value has the wrong type and gets the common message
    // at the end. A value of the right type that is not acceptable sets its own reason and returns
    // at once.
    switch (f.type) {
        case FieldType::Text:
            if (!isText(v)) break;
            if (f.known) why = f.known(v.get<std::string>());
            // This works only if why is empty on entry, since a rule without a known function
            // leaves it alone. The callers keep to that by returning at the first failure.
            if (!why.empty()) return false;
            out = v.get<std::string>();
            return true;
        case FieldType::Number: {
            if (!v.is_number()) break;
            double d = v.get<double>();
            if (!std::isfinite(d) || d < f.min || d > f.max) {
                why = describe(v) + " is out of range (" + range(f) + ")";
                return false;
            }
            out = d;
            return true;
        }
        case FieldType::Integer: {
            // A number written with a decimal point is refused even when it is whole: 3 is
            // accepted, 3.0 is not.
            if (!v.is_number_integer()) break;
            // Unsigned values have their own branch so that one above the signed 64-bit range is
            // compared as it is and does not wrap to a negative. They skip the test against min,
            // which suits the Integer rows, as their ranges start at 0.
            bool fits = v.is_number_unsigned()
                            ? double(v.get<uint64_t>()) <= f.max
                            : v.get<int64_t>() >= int64_t(f.min) && double(v.get<int64_t>()) <= f.max;
            if (!fits) {
                why = describe(v) + " is out of range (" + range(f) + ")";
                return false;
            }
            // Fits a long of any platform, because the largest maximum among the rows is
            // kMaxFrames.
            out = static_cast<long>(v.get<int64_t>());
            return true;
        }
        case FieldType::Bool:
            if (!v.is_boolean()) break;
            out = v.get<bool>();
            return true;
        case FieldType::True:
            if (!v.is_boolean() || !v.get<bool>()) break;
            out = true;
            return true;
        case FieldType::Point: {
            if (!v.is_array() || v.size() != 2) break;
            Point p{};
            double limit = f.max > 0 ? f.max : kMaxScreen;  // a stick's [x, y] is within 1
            for (size_t i = 0; i < 2; ++i) {
                if (!v[i].is_number()) {
                    why = "expected [x, y], got " + describe(v);
                    return false;
                }
                double d = v[i].get<double>();
                if (!std::isfinite(d) || std::fabs(d) > limit) {
                    if (f.max > 0) {
                        why = describe(v) + " is out of range (each within " +
                              json(static_cast<long>(limit)).dump() + ")";
                        return false;
                    }
                    why =
                        describe(v) + " is out of range (coordinates within " + json(kMaxScreen).dump() + ")";
                    return false;
                }
                p[i] = static_cast<float>(d);
            }
            out = p;
            return true;
        }
        case FieldType::Condition: {
            Condition c;
            // Nesting is counted from 0 for each condition field, and the condition's own message
            // becomes the field's reason.
            if (!parseCondition(v, c, 0, why)) return false;
            out = std::move(c);
            return true;
        }
        case FieldType::Points: {
            // An empty array is accepted and means the same as leaving the field out: go straight
            // to the target.
            if (!v.is_array()) break;
            if (v.size() > kMaxVia) {
                why = "more than " + std::to_string(kMaxVia) + " points";
                return false;
            }
            Points points;
            for (size_t i = 0; i < v.size(); ++i) {
                const json& q = v[i];
                // The type tests come first because get<double>() throws on anything that is not a
                // number.
                bool ok = q.is_array() && q.size() == 2 && q[0].is_number() && q[1].is_number() &&
                          std::isfinite(q[0].get<double>()) && std::isfinite(q[1].get<double>()) &&
                          std::fabs(q[0].get<double>()) <= kMaxDistance &&
                          std::fabs(q[1].get<double>()) <= kMaxDistance;
                if (!ok) {
                    why = "[" + std::to_string(i) + "]: expected [x, z] within " +
                          std::to_string(long(kMaxDistance)) + ", got " + describe(q);
                    return false;
                }
                points.push_back({q[0].get<float>(), q[1].get<float>()});
            }
            out = std::move(points);
            return true;
        }
        case FieldType::Texts: {
            if (!v.is_array()) break;
            if (v.size() > kMaxTexts) {
                why = "more than " + std::to_string(kMaxTexts) + " names";
                return false;
            }
            Texts names;
            for (size_t i = 0; i < v.size(); ++i) {
                if (!isText(v[i])) {
                    why = "[" + std::to_string(i) + "]: expected a name, got " + describe(v[i]);
                    return false;
                }
                // Names are checked one at a time so that the message can give the position of the
                // first unknown one.
                if (f.known) why = f.known(v[i].get<std::string>());
                if (!why.empty()) {
                    why = "[" + std::to_string(i) + "]: " + why;
                    return false;
                }
                names.push_back(v[i].get<std::string>());
            }
            out = std::move(names);
            return true;
        }
    }
    why = "expected " + typeWanted(f) + ", got " + describe(v);
    return false;
}

// Fills `step` from the fields of one level (the step's value object, or the step itself for
// `beside` keys). prefix names the field in messages.
bool readFields(const std::vector<FieldRule>& rules, const json& holder, const std::string& prefix,
                ScriptStep& step, std::string& why) {
    // Goes through the rules and not through the keys present, so every rule ends up with a value
    // or an error. Unknown keys are not noticed here; parseStep has refused them before.
    for (auto& f : rules) {
        // Builds the name shown in messages: "wait" for a step's own value, "walk.within" for a
        // field of an object, and plain "timeout" for a key beside the step's name.
        std::string name = f.name.empty()   ? prefix
                           : prefix.empty() ? std::string(f.name)
                                            : prefix + "." + std::string(f.name);
        const json* v =
            f.name.empty() ? &holder : (holder.contains(f.name) ? &holder[std::string(f.name)] : nullptr);
        Value value;
        if (!v) {
            if (f.required) {
                why = name + ": missing (" + typeWanted(f) + ")";
                return false;
            }
            // The stored type must match what the getter asks for. The last branch stores a double
            // and so serves Number; an optional field of a type not listed here needs a branch of
            // its own.
            if (f.type == FieldType::Integer)
                value = static_cast<long>(f.def);
            else if (f.type == FieldType::Points)
                value = Points{};
            else if (f.type == FieldType::Texts)
                value = Texts{};
            else if (f.type == FieldType::Point)
                value = Point{0, 0};
            else
                value = f.def;
        } else if (!readField(f, *v, value, why)) {
            why = name + ": " + why;
            return false;
        }
        step.values.emplace_back(f.name, std::move(value));
    }
    return true;
}

// Works in two passes over the keys: the first finds the one that names the kind, the second
// checks that the others may stand beside it. Only then are values read, so a misplaced key is
// reported before a bad value.
bool parseStep(const json& s, size_t index, ScriptStep& step, std::string& why) {
    if (!s.is_object() || s.empty()) {
        why = "a step is an object naming one kind of step";
        return false;
    }
    const StepKind* kind = nullptr;
    for (auto& item : s.items()) {
        auto row = std::find_if(kSteps.begin(), kSteps.end(),
                                [&](const StepKind& k) { return k.name == item.key(); });
        // A key that is no kind may still be a beside key such as "timeout". That cannot be judged
        // until the kind is known, so it is passed over for now.
        if (row == kSteps.end()) continue;
        if (kind) {
            why = "one step has one kind, not both \"" + std::string(kind->name) + "\" and \"" + item.key() +
                  "\"";
            return false;
        }
        kind = &*row;
    }
    if (!kind) {
        why = "unknown step \"" + s.begin().key() + "\"";
        return false;
    }
    // In {"until": {...}, "timeout": 5} the second key is accepted because the until row lists it;
    // next to "wait" it would be refused.
    for (auto& item : s.items()) {
        if (item.key() == kind->name) continue;
        bool known = std::any_of(kind->beside.begin(), kind->beside.end(),
                                 [&](const FieldRule& f) { return f.name == item.key(); });
        if (!known) {
            why = "\"" + item.key() + "\" does not belong to a \"" + std::string(kind->name) + "\" step";
            return false;
        }
    }
    step.kind = kind;
    step.index = index;
    // The key is sure to be there, having named the kind. That matters because operator[] on a
    // constant JSON object must not be given a missing key.
    const json& value = s[std::string(kind->name)];
    std::string name(kind->name);
    if (kind->object) {
        if (!value.is_object()) {
            why = name + ": expected an object of fields, got " + describe(value);
            return false;
        }
        // Unknown fields are errors, so a misspelt optional field is reported instead of silently
        // taking its default.
        for (auto& item : value.items()) {
            bool known = std::any_of(kind->fields.begin(), kind->fields.end(),
                                     [&](const FieldRule& f) { return f.name == item.key(); });
            if (!known) {
                why = name + ": unknown field \"" + item.key() + "\"";
                return false;
            }
        }
        if (!readFields(kind->fields, value, name, step, why)) return false;
    } else if (!readFields(kind->fields, value, name, step, why)) {
        return false;
    }
    // The beside keys are read from the step itself, with no prefix, and are added after the
    // fields.
    return readFields(kind->beside, s, "", step, why);
}

}  // namespace

// Constructor and destructor are defined here because this is where ScriptStep is a complete type,
// which the container of steps needs to create and destroy its elements.
Script::Script() = default;
Script::~Script() = default;

std::vector<std::string> Script::stepKinds() {
    std::vector<std::string> out;
    for (auto& k : kSteps) out.emplace_back(k.name);
    return out;
}

// All or nothing: the first bad step gives null and a message with its position, so a script never
// starts playing only to meet a malformed step halfway.
std::unique_ptr<Script> Script::parse(const json& doc, const std::string& label, std::string& error) {
    if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array()) {
        error = label + ": a script is an object with an array \"steps\"";
        return nullptr;
    }
    for (auto& item : doc.items())
        if (item.key() != "steps") {
            error = label + ": unknown key \"" + item.key() + "\" (a script holds only \"steps\")";
            return nullptr;
        }
    auto script = std::make_unique<Script>();
    script->label_ = label;
    const json& steps = doc["steps"];
    script->steps_.reserve(steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        ScriptStep step;
        std::string why;
        if (!parseStep(steps[i], i, step, why)) {
            error = label + ": steps[" + std::to_string(i) + "]: " + why;
            return nullptr;
        }
        script->steps_.push_back(std::move(step));
    }
    return script;
}

// The file name doubles as the script's label, so parse errors and later step failures both point
// at the file.
std::unique_ptr<Script> Script::load(const std::string& file, std::string& error) {
    auto text = engine::readDataFile(file, engine::limits::kScriptFileBytes, error);
    if (!text) return nullptr;
    auto doc = engine::parseJsonText(*text, file, error);
    if (!doc) return nullptr;
    return parse(*doc, file, error);
}

// The shorter overloads each build the layer their caller did not bring (gate, feed, controls) as
// a local and pass it on. Those locals last exactly as long as the run.
ScriptResult Script::run(engine::World& world, bool (*stop)()) const {
    FrontEndGate gate(world);
    return run(gate, stop);
}

ScriptResult Script::run(FrontEndGate& gate, bool (*stop)()) const {
    Feed feed(gate);
    return run(feed, stop);
}

ScriptResult Script::run(Feed& feed, bool (*stop)()) const {
    Controls controls(feed);
    return run(feed, controls, stop);
}

// Uses the feed the controls were built on, so that both drive the same world; the gate is not
// needed for that.
ScriptResult Script::run(FrontEndGate&, Controls& controls, bool (*stop)()) const {
    return run(controls.feed(), controls, stop);
}

// Plays the steps in order on one Player. The script itself is not changed, so it can be run
// again.
ScriptResult Script::run(Feed& feed, Controls& controls, bool (*stop)()) const {
    ScriptResult result;
    Player player(feed, controls, label_, stop, result);
    // The sink refers to the local player, so it must be removed before this function returns. It
    // is installed before the first step so that lines logged during any step can be found.
    int sink = engine::Log::addSink([&player](const engine::LogLine& l) {
        std::lock_guard lock(player.tail.mutex);
        player.tail.lines.push_back(l.text);
    });
    for (const ScriptStep& step : steps_) {
        if (player.stopped()) break;
        // Counts steps that were started, including those that fail or are cut short.
        ++result.steps;
        step.kind->play(step, player);
    }
    // stopped() must be evaluated before result.quit, because it may set quit itself. Asking again
    // here also catches a stop or a quit that came after the last step's final frame.
    result.interrupted = player.stopped() && !result.quit;
    engine::Log::removeSink(sink);
    return result;
}

}  // namespace app
