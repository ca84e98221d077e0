#pragma once
// The headless runner's input script: what a player does, step by step, and what must hold.
//
//   {"steps": [
//     {"wait": 2.5},                                  seconds of (headless, 60 fps) time
//     {"frames": 10},
//     {"press": "HUD/ActionBtn"},                     click the Button on that object
//     {"key": "1"},                                   press a key for one frame
//     {"key": "tab", "holding": ["left shift"]},      ... with other keys held round it
//     {"hold": {"keys": ["w", "d"], "seconds": 1.5}}, hold keys down
//     {"type": "12"},                                 characters typed in one frame
//     {"pad": "a"},                                   press a gamepad button for one frame
//     {"padHold": {"leftStick": [x, y], "rightStick": [x, y], "leftTrigger": 0, "rightTrigger": 1,
//                  "buttons": ["dpup"], "seconds": 2}},   hold sticks (-1..1, y down), triggers, buttons
//     {"padConnected": false},                        unplug (false) or plug in (true) the gamepad
//     {"drag": {"finger": 0, "from": [x, y], "to": [x, y], "seconds": 0.5}},
//     {"walk": {"object": "Player", "to": "Levels/1/4", "within": 0.5, "timeout": 20,
//               "via": [[x, z], ...], "viaWithin": 0.6}},   way points first (round walls)
//     {"drive": {"controls": "HUD/CarControls", "throttle": 1, "steering": 0, "brake": 0, "seconds": 2}},
//     {"driveTo": {"car": "Car", "controls": "HUD/CarControls", "to": "Levels/9/3", "within": 3,
//                  "throttle": 1, "timeout": 60, "via": [[x, z], ...], "viaWithin": 4, "maxSpeed": 12}},
//                                                     steer the car through its controls to a target
//     {"select": {"list": "UI/Banners", "index": 2}},  choose an entry of a drop-down list
//     {"popup": 0},                                   press a button of the oldest open popup
//     {"closeAd": true},                              close the open full-screen ad
//     {"minimise": true},                             minimise (true) or restore (false) the app
//     {"until": <condition>, "timeout": 30},          run frames until the condition holds
//     {"expect": <condition>},                        the condition must hold now
//     {"note": "text"}                                write the text as a log line
//   ]}
// Conditions: {"active": path}, {"inactive": path}, {"text": [path, value]}, {"scene": name},
// {"log": line}, {"setting": [key, value]}, {"countdownAtLeast": [path, seconds]} (a "m:s" label),
// {"adOpen": true|false}, {"focused": path} (the keyboard and pad focus is shown on it),
// {"optionsOpen": true|false}, {"all": [conditions]}; an object with several of them needs all.
// Keys, typed text, pad buttons and presses go through the front end's controls (app/Controls.h),
// as in the window: a key presses the on-screen button it stands for, moves the focus or walks,
// and reaches the game's own key reading only while the on-screen controls are not covered. The
// first pad step plugs in a gamepad ("Script pad"). Key names are engine::Input's ("e", "escape",
// "return", "tab", "left shift", "f1"); pad buttons are "a", "b", "x", "y", "back", "start",
// "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft", "dpright", ...
// When the player quits (the main menu's "Quit?" answered yes) the run ends there.
// "walk" steers the object's walking body straight at each way point of "via" in turn (passed once
// within "viaWithin"), then at the target's position; "driveTo" steers a car the same way, easing
// off the throttle above "maxSpeed" (units per second).
// Frames run through the front-end gate (app/FrontEndGate.h): while a full-screen ad is open or the
// app is minimised no game time passes, so a script closes the ads the game shows. "press" takes
// what a player could press: a button under a panel, a banner or an open ad is refused.
//
// A step is one of these kinds. Each kind is a row of the step table in Script.cpp: its fields with
// their types, ranges and defaults, and the function that plays it. The parser checks every field
// against the table, so a script that parses always runs; adding a step kind is adding a row.
// Seconds are at most 86,400 (one day of play); frames at most 5,184,000 (the same day).

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace app {

class Controls;
class Feed;
class FrontEndGate;

struct ScriptResult {
    bool ok = true;
    bool interrupted = false;           // a stop was requested while it ran (it ended early)
    bool quit = false;                  // the player quit the game (the steps after it did not run)
    std::vector<std::string> failures;  // each names the step and what was found
    int steps = 0;
};

struct ScriptStep;

class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // Null with error naming the file, the step and the field for an unusable script.
    static std::unique_ptr<Script> parse(const nlohmann::json& doc, const std::string& label,
                                         std::string& error);
    static std::unique_ptr<Script> load(const std::string& file, std::string& error);

    // Runs the steps on the feed's world, 60 frames per second; every action and frame goes
    // through the feed (app/Feed.h), so a recorder sees them. stop (when given) is asked before
    // every frame; once it says yes the run ends at once, marked interrupted.
    ScriptResult run(Feed& feed, bool (*stop)() = nullptr) const;
    // The same with a feed of its own on the gate.
    ScriptResult run(FrontEndGate& gate, bool (*stop)() = nullptr) const;
    // The same through the front end's controls (a run owns its own when none is given); the
    // controls act through the same feed.
    ScriptResult run(Feed& feed, Controls& controls, bool (*stop)() = nullptr) const;
    // Through the controls' own feed.
    ScriptResult run(FrontEndGate& gate, Controls& controls, bool (*stop)() = nullptr) const;
    // The same with a gate of its own.
    ScriptResult run(engine::World& world, bool (*stop)() = nullptr) const;

    // The names of the step kinds, in table order.
    static std::vector<std::string> stepKinds();

private:
    std::vector<ScriptStep> steps_;
    std::string label_;
};

}  // namespace app
