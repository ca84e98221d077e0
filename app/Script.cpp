#include "app/Script.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <set>

#include "app/FrontEndGate.h"
#include "app/UiInput.h"
#include "platform/AdsSdk.h"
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

constexpr float kFrame = 1.0f / 60.0f;

const std::set<std::string> kSteps = {"wait",    "frames",   "press", "key",     "type",
                                      "drag",    "walk",     "drive", "driveTo", "popup",
                                      "closeAd", "minimise", "until", "expect",  "timeout"};

bool validCondition(const json& c, std::string& error) {
    if (!c.is_object() || c.empty()) {
        error = "a condition must be an object";
        return false;
    }
    for (auto& [k, v] : c.items()) {
        if (k == "active" || k == "inactive" || k == "scene" || k == "log") {
            if (!v.is_string()) return error = "\"" + k + "\" takes a text", false;
        } else if (k == "adOpen") {
            if (!v.is_boolean()) return error = "\"adOpen\" takes true or false", false;
        } else if (k == "text") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_string())
                return error = "\"text\" takes [path, value]", false;
        } else if (k == "setting") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_number_integer())
                return error = "\"setting\" takes [key, integer]", false;
        } else if (k == "countdownAtLeast") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_number())
                return error = "\"countdownAtLeast\" takes [path, seconds]", false;
        } else if (k == "all") {
            if (!v.is_array()) return error = "\"all\" takes an array", false;
            for (auto& sub : v)
                if (!validCondition(sub, error)) return false;
        } else {
            return error = "unknown condition \"" + k + "\"", false;
        }
    }
    return true;
}

struct LogTail {
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Why the condition does not hold, or empty when it does.
std::string check(const json& c, engine::World& world, LogTail& log) {
    for (auto& [k, v] : c.items()) {
        if (k == "active" || k == "inactive") {
            engine::SceneObject* o = world.findByPath(v.get<std::string>());
            bool want = k == "active";
            if (!o) return "no object " + v.get<std::string>();
            if (o->activeInHierarchy() != want) return v.get<std::string>() + " is " + (want ? "inactive" : "active");
        } else if (k == "text") {
            engine::SceneObject* o = world.findByPath(v[0].get<std::string>());
            auto* t = o ? o->getComponent<engine::Text>() : nullptr;
            if (!t) return "no text at " + v[0].get<std::string>();
            if (t->text != v[1].get<std::string>()) return v[0].get<std::string>() + " shows \"" + t->text + "\"";
        } else if (k == "adOpen") {
            auto* ads = world.findModule<engine::AdsTestNetwork>();
            bool open = ads && ads->anyAdOpen();
            if (open != v.get<bool>()) return open ? "a full-screen ad is open" : "no full-screen ad is open";
        } else if (k == "scene") {
            if (world.activeSceneName() != v.get<std::string>()) return "the scene is \"" + world.activeSceneName() + "\"";
        } else if (k == "log") {
            std::lock_guard lock(log.mutex);
            bool found = false;
            for (auto& l : log.lines) found = found || l == v.get<std::string>();
            if (!found) return "no log line \"" + v.get<std::string>() + "\"";
        } else if (k == "setting") {
            int have = world.settings().getInt(v[0].get<std::string>());
            if (have != v[1].get<int>()) return v[0].get<std::string>() + " is " + std::to_string(have);
        } else if (k == "countdownAtLeast") {
            // A countdown label reading "minutes:seconds".
            engine::SceneObject* o = world.findByPath(v[0].get<std::string>());
            auto* t = o ? o->getComponent<engine::Text>() : nullptr;
            if (!t) return "no text at " + v[0].get<std::string>();
            int minutes = 0, seconds = 0;
            if (std::sscanf(t->text.c_str(), "%d:%d", &minutes, &seconds) != 2)
                return v[0].get<std::string>() + " shows \"" + t->text + "\", not a countdown";
            if (minutes * 60 + seconds < v[1].get<double>())
                return v[0].get<std::string>() + " shows " + t->text + ", less than " + std::to_string(v[1].get<double>()) + " s";
        } else if (k == "all") {
            for (auto& sub : v)
                if (auto why = check(sub, world, log); !why.empty()) return why;
        }
    }
    return "";
}

engine::Vec2 vec2(const json& j) { return {j[0].get<float>(), j[1].get<float>()}; }

}  // namespace

std::unique_ptr<Script> Script::parse(const json& doc, const std::string& label, std::string& error) {
    if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array()) {
        error = label + ": a script is an object with an array \"steps\"";
        return nullptr;
    }
    auto script = std::make_unique<Script>();
    script->label_ = label;
    for (size_t i = 0; i < doc["steps"].size(); ++i) {
        const json& s = doc["steps"][i];
        std::string at = label + ": steps[" + std::to_string(i) + "]: ";
        if (!s.is_object() || s.empty()) {
            error = at + "a step is an object";
            return nullptr;
        }
        for (auto& [k, v] : s.items())
            if (!kSteps.count(k)) {
                error = at + "unknown step \"" + k + "\"";
                return nullptr;
            }
        std::string why;
        if ((s.contains("wait") && !s["wait"].is_number()) ||
            (s.contains("frames") && !s["frames"].is_number_integer()) ||
            (s.contains("press") && !s["press"].is_string()) ||
            (s.contains("key") && !s["key"].is_string()) || (s.contains("type") && !s["type"].is_string()) ||
            (s.contains("popup") && !s["popup"].is_number_integer()) ||
            (s.contains("minimise") && !s["minimise"].is_boolean())) {
            error = at + "wrong value type";
            return nullptr;
        }
        if (s.contains("drag")) {
            const json& d = s["drag"];
            if (!d.is_object() || !d.contains("from") || !d.contains("to") || !d["from"].is_array() ||
                d["from"].size() != 2 || !d["to"].is_array() || d["to"].size() != 2) {
                error = at + "\"drag\" needs \"from\" and \"to\" as [x, y]";
                return nullptr;
            }
        }
        if (s.contains("walk") && (!s["walk"].is_object() || !s["walk"].contains("object") || !s["walk"].contains("to"))) {
            error = at + "\"walk\" needs \"object\" and \"to\"";
            return nullptr;
        }
        if (s.contains("driveTo") && (!s["driveTo"].is_object() || !s["driveTo"].contains("car") ||
                                      !s["driveTo"].contains("controls") || !s["driveTo"].contains("to"))) {
            error = at + "\"driveTo\" needs \"car\", \"controls\" and \"to\"";
            return nullptr;
        }
        if (s.contains("drive") && (!s["drive"].is_object() || !s["drive"].contains("controls"))) {
            error = at + "\"drive\" needs \"controls\"";
            return nullptr;
        }
        for (const char* c : {"until", "expect"})
            if (s.contains(c) && !validCondition(s[c], why)) {
                error = at + why;
                return nullptr;
            }
        script->steps_.push_back(s);
    }
    return script;
}

std::unique_ptr<Script> Script::load(const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = file + ": cannot be read";
        return nullptr;
    }
    json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = file + ": not valid JSON";
        return nullptr;
    }
    return parse(doc, file, error);
}

ScriptResult Script::run(engine::World& world) const {
    FrontEndGate gate(world);
    return run(gate);
}

ScriptResult Script::run(FrontEndGate& gate) const {
    engine::World& world = gate.world();
    ScriptResult result;
    LogTail tail;
    int sink = engine::Log::addSink([&tail](const engine::LogLine& l) {
        std::lock_guard lock(tail.mutex);
        tail.lines.push_back(l.text);
    });
    auto fail = [&](size_t i, const std::string& why) {
        result.ok = false;
        result.failures.push_back(label_ + ": steps[" + std::to_string(i) + "]: " + why);
    };
    // Every frame goes through the gate: while an ad is open or the app is minimised the world
    // stands still, as it does in the window.
    auto frame = [&] { gate.frame(kFrame); };
    auto runFor = [&](double seconds) {
        for (int n = 0; n < static_cast<int>(seconds * 60.0 + 0.5); ++n) frame();
    };
    for (size_t i = 0; i < steps_.size(); ++i) {
        const json& s = steps_[i];
        ++result.steps;
        if (s.contains("wait")) runFor(s["wait"].get<double>());
        if (s.contains("frames"))
            for (int n = 0; n < s["frames"].get<int>(); ++n) frame();
        if (s.contains("press")) {
            engine::SceneObject* o = world.findByPath(s["press"].get<std::string>());
            auto* b = o ? o->getComponent<engine::Button>() : nullptr;
            // A player presses what is on top: a covered button cannot be reached.
            std::string covered = b && b->isPressable() ? whyNotPressable(world, *b) : "";
            if (!b)
                fail(i, "no button at " + s["press"].get<std::string>());
            else if (!covered.empty())
                fail(i, "the button " + s["press"].get<std::string>() + " cannot be pressed: " + covered);
            else if (!b->click())
                fail(i, "the button " + s["press"].get<std::string>() + " cannot be pressed now");
            gate.sync();
            frame();
        }
        if (s.contains("key")) {
            engine::Input::pressKey(s["key"].get<std::string>());
            frame();
            engine::Input::releaseKey(s["key"].get<std::string>());
            frame();
        }
        if (s.contains("type")) {
            engine::Input::typeText(s["type"].get<std::string>());
            frame();
        }
        if (s.contains("drag")) {
            const json& d = s["drag"];
            int finger = d.value("finger", 0);
            engine::Vec2 from = vec2(d["from"]), to = vec2(d["to"]);
            int frames = std::max(1, static_cast<int>(d.value("seconds", 0.25) * 60.0 + 0.5));
            engine::Input::touchDown(finger, from);
            frame();
            for (int n = 1; n <= frames; ++n) {
                engine::Input::touchMove(finger, from + (to - from) * (float(n) / float(frames)));
                frame();
            }
            engine::Input::touchUp(finger);
            frame();
        }
        if (s.contains("walk")) {
            const json& w = s["walk"];
            engine::Ref<engine::SceneObject> who(world.findByPath(w["object"].get<std::string>()));
            engine::Ref<engine::SceneObject> to(world.findByPath(w["to"].get<std::string>()));
            engine::Ref<engine::WalkingBody> body(who ? who->getComponent<engine::WalkingBody>() : nullptr);
            if (!body || !to) {
                fail(i, "walk needs a walking body at " + w["object"].get<std::string>() + " and a target at " +
                            w["to"].get<std::string>());
            } else {
                float within = w.value("within", 0.5f);
                int limit = static_cast<int>(w.value("timeout", 30.0) * 60.0);
                bool arrived = false;
                for (int n = 0; n < limit && !arrived && to && body; ++n) {
                    engine::Vec3 d = to->transform().position() - who->transform().position();
                    d.y = 0;
                    float dist = glm::length(d);
                    arrived = dist <= within;
                    body->setMoveInput(arrived ? engine::Vec2(0) : engine::Vec2(d.x / dist, d.z / dist));
                    frame();
                }
                if (body) body->setMoveInput(engine::Vec2(0));
                if (!arrived) fail(i, w["object"].get<std::string>() + " did not reach " + w["to"].get<std::string>());
            }
        }
        if (s.contains("drive")) {
            const json& d = s["drive"];
            engine::SceneObject* o = world.findByPath(d["controls"].get<std::string>());
            auto* c = o ? o->getComponent<engine::CarControls>() : nullptr;
            if (!c) {
                fail(i, "no car controls at " + d["controls"].get<std::string>());
            } else {
                c->setThrottle(d.value("throttle", 0.0f));
                c->setSteering(d.value("steering", 0.0f));
                c->setBrake(d.value("brake", 0.0f));
                runFor(d.value("seconds", 1.0));
                c->releaseAll();
            }
        }
        if (s.contains("driveTo")) {
            const json& d = s["driveTo"];
            engine::Ref<engine::SceneObject> carObject(world.findByPath(d["car"].get<std::string>()));
            engine::SceneObject* o = world.findByPath(d["controls"].get<std::string>());
            // The target may destroy itself when the car reaches it (a one-shot volume).
            engine::Ref<engine::SceneObject> to(world.findByPath(d["to"].get<std::string>()));
            engine::Ref<engine::CarControls> c(o ? o->getComponent<engine::CarControls>() : nullptr);
            if (!carObject || !c || !to) {
                fail(i, "driveTo needs a car, car controls and a target");
            } else {
                float within = d.value("within", 3.0f);
                float throttle = d.value("throttle", 1.0f);
                int limit = static_cast<int>(d.value("timeout", 60.0) * 60.0);
                bool arrived = false;
                for (int n = 0; n < limit && !arrived; ++n) {
                    if (!to || !carObject || !c) {
                        arrived = !to && carObject && c;
                        break;
                    }
                    engine::Vec3 p = carObject->transform().position();
                    engine::Vec3 goal = to->transform().position() - p;
                    goal.y = 0;
                    arrived = glm::length(goal) <= within;
                    engine::Vec3 f = carObject->transform().forward();
                    f.y = 0;
                    // Signed angle from the car's heading to the goal, positive to the right.
                    float angle = glm::degrees(std::atan2(f.z * goal.x - f.x * goal.z, f.x * goal.x + f.z * goal.z));
                    c->setSteering(std::clamp(angle / 30.0f, -1.0f, 1.0f));
                    c->setThrottle(arrived ? 0.0f : throttle);
                    c->setBrake(arrived ? 1.0f : 0.0f);
                    frame();
                }
                // Park: brake until the car stands (at most five seconds).
                auto* vc = carObject ? carObject->getComponent<engine::VehicleController>() : nullptr;
                for (int n = 0; arrived && c && vc && vc->speed() > 0.3f && n < 300; ++n) {
                    c->setThrottle(0);
                    c->setBrake(1);
                    frame();
                }
                if (c) c->releaseAll();
                if (!arrived) fail(i, d["car"].get<std::string>() + " did not reach " + d["to"].get<std::string>());
            }
        }
        if (s.contains("popup")) {
            auto* popups = world.findModule<engine::PopupModule>();
            if (!popups || !popups->answer(s["popup"].get<int>())) fail(i, "no open popup to answer");
            frame();
        }
        if (s.contains("closeAd")) {
            auto* ads = world.findModule<engine::AdsTestNetwork>();
            if (!ads || !ads->closeAd()) fail(i, "no open ad to close");
            frame();
        }
        if (s.contains("minimise")) {
            gate.setMinimised(s["minimise"].get<bool>());
            frame();
        }
        if (s.contains("until")) {
            int limit = static_cast<int>(s.value("timeout", 30.0) * 60.0);
            std::string why = check(s["until"], world, tail);
            for (int n = 0; n < limit && !why.empty(); ++n) {
                frame();
                why = check(s["until"], world, tail);
            }
            if (!why.empty()) fail(i, "timed out: " + why);
        }
        if (s.contains("expect"))
            if (auto why = check(s["expect"], world, tail); !why.empty()) fail(i, why);
    }
    engine::Log::removeSink(sink);
    return result;
}

}  // namespace app
