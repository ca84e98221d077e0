/*
 * Turns a controller document into a read-only state machine and runs it for the enabled
 * animators. Parsing resolves names to indices, so evaluating transitions needs no name lookup. An
 * Animator copies the parameter defaults into values_, one float per controller parameter in the
 * same order, and the setters change them there. AnimationModule::advance then moves each
 * registered animator's elapsed_ forward and takes at most one transition per animator and call.
 * Initialisation is lazy: setters, play and advance trigger it, while the const getters report
 * only what is already set up.
 */
#include "platform/Animator.h"

#include "platform/DataFile.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/SceneObject.h"

namespace engine {

// Returns -1 for an unknown name, which parse uses to find duplicates and dangling references. The
// index is also the slot in Animator::values_, so the order of parameters must not change once an
// animator uses the controller.
int AnimatorController::parameterIndex(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return int(i);
    return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return int(i);
    return -1;
}

namespace {
// Carries a finished message out of the nested loops of parse, which turns it into its error text.
struct ParseError {
    std::string text;
};

// The result refers into j, so it is valid only while the document lives. The where text is the
// path of the enclosing entry and leads the message, as in: states[0]: missing "name".
const nlohmann::json& member(const nlohmann::json& j, const char* key, const std::string& where) {
    if (!j.is_object() || !j.contains(key)) throw ParseError{where + ": missing \"" + key + "\""};
    return j[key];
}

std::string text(const nlohmann::json& j, const char* key, const std::string& where) {
    const auto& v = member(j, key, where);
    if (!v.is_string()) throw ParseError{where + "." + key + ": expected a text"};
    return v.get<std::string>();
}

float number(const nlohmann::json& j, const std::string& where) {
    // Booleans count as numbers here so that a bool parameter can declare its default as true,
    // stored as 1.
    if (j.is_boolean()) return j.get<bool>() ? 1.0f : 0.0f;
    float f = 0;
    if (!j.is_number()) throw ParseError{where + ": expected a number"};
    if (!jsonToFloat(j, f)) throw ParseError{where + ": the number " + j.dump() + " is out of range"};
    return f;
}
}  // namespace

// Sections are read in order of dependency: parameters first, then states, which may name
// parameters in lengthBy, then transitions, which name both. Since the states are complete by
// then, a transition may point to a state listed after its source. On a ParseError the half-built
// controller is dropped and the caller gets null with the text; on success error is left
// untouched.
std::shared_ptr<const AnimatorController> AnimatorController::parse(const nlohmann::json& doc,
                                                                    std::string& error) {
    auto c = std::make_shared<AnimatorController>();
    try {
        if (!doc.is_object())
            throw ParseError{"expected an object with \"parameters\", \"states\" and \"transitions\""};
        if (doc.contains("parameters")) {
            const auto& ps = doc["parameters"];
            if (!ps.is_array()) throw ParseError{"parameters: expected an array"};
            for (size_t i = 0; i < ps.size(); ++i) {
                std::string w = "parameters[" + std::to_string(i) + "]";
                AnimatorParameter p;
                p.name = text(ps[i], "name", w);
                std::string t = text(ps[i], "type", w);
                if (t == "bool")
                    p.type = AnimatorParameterType::Bool;
                else if (t == "int")
                    p.type = AnimatorParameterType::Int;
                else if (t == "float")
                    p.type = AnimatorParameterType::Float;
                else if (t == "trigger")
                    p.type = AnimatorParameterType::Trigger;
                else
                    throw ParseError{w + ".type: \"" + t + "\" is not bool, int, float or trigger"};
                if (ps[i].contains("default")) p.defaultValue = number(ps[i]["default"], w + ".default");
                // Runs before push_back, otherwise the parameter would find itself and count as a
                // duplicate.
                if (c->parameterIndex(p.name) >= 0)
                    throw ParseError{w + ".name: parameter \"" + p.name + "\" is declared twice"};
                c->parameters.push_back(p);
            }
        }
        const auto& ss = member(doc, "states", "controller");
        // An empty list is refused because defaultState stays 0 when the document names none, and
        // index 0 must then exist.
        if (!ss.is_array() || ss.empty()) throw ParseError{"states: expected an array of at least one state"};
        for (size_t i = 0; i < ss.size(); ++i) {
            std::string w = "states[" + std::to_string(i) + "]";
            AnimatorState s;
            s.name = text(ss[i], "name", w);
            if (c->stateIndex(s.name) >= 0)
                throw ParseError{w + ".name: state \"" + s.name + "\" is declared twice"};
            if (ss[i].contains("length")) s.length = number(ss[i]["length"], w + ".length");
            // The negated comparison also refuses NaN, which a plain "length <= 0" would let
            // through. Lengths above 0 keep the division in normalizedTime defined.
            if (!(s.length > 0)) throw ParseError{w + ".length: must be above 0"};
            if (ss[i].contains("lengthBy")) {
                const auto& lb = ss[i]["lengthBy"];
                std::string pn = text(lb, "parameter", w + ".lengthBy");
                s.lengthParameter = c->parameterIndex(pn);
                if (s.lengthParameter < 0)
                    throw ParseError{w + ".lengthBy.parameter: no parameter \"" + pn + "\""};
                const auto& ls = member(lb, "lengths", w + ".lengthBy");
                if (!ls.is_object())
                    throw ParseError{w + ".lengthBy.lengths: expected an object of value: length"};
                for (auto& [k, v] : ls.items()) {
                    std::string lw = w + ".lengthBy.lengths." + k;
                    int key = 0;
                    try {
                        size_t used = 0;
                        key = std::stoi(k, &used);
                        // stoi stops at the first character that does not fit: "3x" gives 3 with
                        // used at 1, while the key has size 2, so it is refused. Text without
                        // digits, or a value too large for int, makes stoi throw and ends in the
                        // same message.
                        if (used != k.size()) throw std::invalid_argument(k);
                    } catch (const std::exception&) {
                        throw ParseError{lw + ": the key must be a whole number"};
                    }
                    float len = number(v, lw);
                    if (!(len > 0)) throw ParseError{lw + ": must be above 0"};
                    s.lengthsByValue[key] = len;
                }
            }
            c->states.push_back(s);
        }
        if (doc.contains("defaultState")) {
            std::string d = doc["defaultState"].is_string() ? doc["defaultState"].get<std::string>() : "";
            c->defaultState = c->stateIndex(d);
            if (c->defaultState < 0) throw ParseError{"defaultState: no state \"" + d + "\""};
        }
        if (doc.contains("transitions")) {
            const auto& ts = doc["transitions"];
            if (!ts.is_array()) throw ParseError{"transitions: expected an array"};
            for (size_t i = 0; i < ts.size(); ++i) {
                std::string w = "transitions[" + std::to_string(i) + "]";
                AnimatorTransition t;
                std::string from = text(ts[i], "from", w);
                // For "Any" the source stays -1, which advance matches against every state except
                // the target.
                if (from != "Any") {
                    t.from = c->stateIndex(from);
                    if (t.from < 0) throw ParseError{w + ".from: no state \"" + from + "\""};
                }
                std::string to = text(ts[i], "to", w);
                t.to = c->stateIndex(to);
                if (t.to < 0) throw ParseError{w + ".to: no state \"" + to + "\""};
                if (ts[i].contains("exitTime")) t.exitTime = number(ts[i]["exitTime"], w + ".exitTime");
                if (ts[i].contains("conditions")) {
                    const auto& cs = ts[i]["conditions"];
                    if (!cs.is_array()) throw ParseError{w + ".conditions: expected an array"};
                    for (size_t k = 0; k < cs.size(); ++k) {
                        std::string cw = w + ".conditions[" + std::to_string(k) + "]";
                        AnimatorCondition cond;
                        std::string pn = text(cs[k], "parameter", cw);
                        cond.parameter = c->parameterIndex(pn);
                        if (cond.parameter < 0)
                            throw ParseError{cw + ".parameter: no parameter \"" + pn + "\""};
                        auto type = c->parameters[size_t(cond.parameter)].type;
                        // Without a mode, a trigger parameter tests for being set and the others
                        // test for true. That default fails the fit check below for int and float,
                        // so numeric conditions have to name their mode.
                        std::string mode = cs[k].contains("mode")                   ? text(cs[k], "mode", cw)
                                           : type == AnimatorParameterType::Trigger ? "trigger"
                                                                                    : "true";
                        using M = AnimatorCondition::Mode;
                        static const std::map<std::string, M> modes = {
                            {"true", M::True},      {"false", M::False},   {"greater", M::Greater},
                            {"less", M::Less},      {"equals", M::Equals}, {"notEqual", M::NotEqual},
                            {"trigger", M::Trigger}};
                        auto mit = modes.find(mode);
                        if (mit == modes.end())
                            throw ParseError{cw + ".mode: \"" + mode + "\" is not a condition mode"};
                        cond.mode = mit->second;
                        // Parameter and mode must both be flag-like or both numeric: "greater" on
                        // a bool is refused, and so is "true" on a float. A bool may use mode
                        // "trigger", which tests like "true"; advance does not reset it, since
                        // that goes by the parameter's type.
                        bool isFlag =
                            type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
                        bool flagMode =
                            cond.mode == M::True || cond.mode == M::False || cond.mode == M::Trigger;
                        if (isFlag != flagMode)
                            throw ParseError{cw + ".mode: \"" + mode + "\" does not fit parameter \"" + pn +
                                             "\""};
                        // A comparison needs its operand, so a missing "value" is an error here.
                        // Flag modes ignore the field.
                        if (!flagMode) cond.value = number(member(cs[k], "value", cw), cw + ".value");
                        t.conditions.push_back(cond);
                    }
                }
                c->transitions.push_back(std::move(t));
            }
        }
    } catch (const ParseError& e) {
        error = e.text;
        return nullptr;
    }
    return c;
}

void registerAnimatorAssets() {
    AssetDB::registerKind(
        "controller", [](const nlohmann::json& doc, const std::string&, std::string& error) {
            // The database stores assets of all kinds as pointers to const void. The cast keeps
            // shared ownership and the right deleter, and a null from a failed parse stays null.
            return std::static_pointer_cast<const void>(AnimatorController::parse(doc, error));
        });
}

// ---------------------------------------------------------------- the animator

void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    // Clearing the flag makes the next step rebuild everything: parameters return to their
    // defaults and the default state starts from 0. Passing null falls back to the controller held
    // by asset_. Names already warned about stay silenced.
    controller_ = std::move(c);
    initialised_ = false;
    ensureInitialised();
}

// Runs its body once until setController clears the flag. asset_ therefore has to be filled in
// before the first use, because a later change to it is not picked up by itself.
void Animator::ensureInitialised() {
    if (initialised_) return;
    initialised_ = true;
    // A controller set from code takes precedence over the one from the scene.
    if (!controller_) controller_ = asset_.ptr;
    values_.clear();
    state_ = -1;
    elapsed_ = 0;
    if (!controller_) return;
    // Triggers start unset even if the document gives them a default.
    for (auto& p : controller_->parameters)
        values_.push_back(p.type == AnimatorParameterType::Trigger ? 0 : p.defaultValue);
    state_ = controller_->defaultState;
}

// Common entry of the setters and getters: an index of 0 or more is a valid slot in values_, and
// -1 makes setters do nothing and getters return zero or false. The set insert succeeds only for a
// new name, which limits the warning to the first use.
int Animator::param(std::string_view name) {
    ensureInitialised();
    int i = controller_ ? controller_->parameterIndex(name) : -1;
    if (i < 0 && warned_.insert(std::string(name)).second)
        Log::warning("Animator on object \"" + sceneObject().path() + "\": parameter \"" + std::string(name) +
                     "\" does not exist");
    return i;
}

// The parameter's declared type is not checked; a setter writes its value as a float whatever the
// type.
void Animator::setBool(std::string_view n, bool v) {
    if (int i = param(n); i >= 0) values_[size_t(i)] = v ? 1.0f : 0.0f;
}
bool Animator::getBool(std::string_view n) {
    int i = param(n);
    return i >= 0 && values_[size_t(i)] != 0;
}
// Floats hold whole numbers exactly up to 16777216; 16777217 is stored as 16777216.
void Animator::setInteger(std::string_view n, int v) {
    if (int i = param(n); i >= 0) values_[size_t(i)] = float(v);
}
int Animator::getInteger(std::string_view n) {
    int i = param(n);
    // The cast drops the fraction, so 2.9 reads as 2, whereas currentStateLength rounds the same
    // value to 3.
    return i >= 0 ? int(values_[size_t(i)]) : 0;
}
void Animator::setFloat(std::string_view n, float v) {
    if (int i = param(n); i >= 0) values_[size_t(i)] = v;
}
float Animator::getFloat(std::string_view n) {
    int i = param(n);
    return i >= 0 ? values_[size_t(i)] : 0.0f;
}
void Animator::setTrigger(std::string_view n) {
    if (int i = param(n); i >= 0) values_[size_t(i)] = 1;
}
void Animator::resetTrigger(std::string_view n) {
    if (int i = param(n); i >= 0) values_[size_t(i)] = 0;
}

// Jumps straight to a state without testing transitions or using up triggers. An unknown name
// leaves the current state running.
void Animator::play(std::string_view state, float normalizedTime) {
    ensureInitialised();
    int s = controller_ ? controller_->stateIndex(state) : -1;
    if (s < 0) {
        if (warned_.insert("state " + std::string(state)).second)
            Log::warning("Animator on object \"" + sceneObject().path() + "\": state \"" +
                         std::string(state) + "\" does not exist");
        return;
    }
    // The state has to change first, because currentStateLength reads it. Starting a state of
    // length 2 at normalized time 0.5 sets elapsed_ to 1 second.
    state_ = s;
    elapsed_ = double(normalizedTime) * currentStateLength();
}

// Parameters and pending triggers keep their values.
void Animator::restartState() {
    ensureInitialised();
    elapsed_ = 0;
}

// Looked up afresh on each call, so changing the length parameter takes effect in the middle of a
// state. With elapsed_ at 1, a change from length 2 to 4 moves the normalized time from 0.5 back
// to 0.25.
float Animator::currentStateLength() const {
    if (!controller_ || state_ < 0) return 1.0f;
    const AnimatorState& s = controller_->states[size_t(state_)];
    if (s.lengthParameter >= 0 && size_t(s.lengthParameter) < values_.size()) {
        // A parameter value of 1.6 rounds to 2 and picks the length listed under key 2; without
        // that key the state's own length applies.
        auto it = s.lengthsByValue.find(int(std::lround(values_[size_t(s.lengthParameter)])));
        if (it != s.lengthsByValue.end()) return it->second;
    }
    return s.length;
}

float Animator::normalizedTime() const {
    if (!controller_ || state_ < 0) return 0;
    return float(elapsed_ / double(currentStateLength()));
}

std::string Animator::currentStateName() const {
    return controller_ && state_ >= 0 ? controller_->states[size_t(state_)].name : std::string();
}

bool Animator::isInState(std::string_view s) const {
    return controller_ && state_ >= 0 && controller_->states[size_t(state_)].name == s;
}

// Needs an initialised animator, since it indexes values_ directly. Equals and NotEqual compare
// floats exactly: they suit whole numbers, but a value built by adding 0.1 ten times does not
// equal 1.
bool Animator::conditionHolds(const AnimatorCondition& c) const {
    float v = values_[size_t(c.parameter)];
    using M = AnimatorCondition::Mode;
    switch (c.mode) {
        case M::True:
        case M::Trigger:
            return v != 0;
        case M::False:
            return v == 0;
        case M::Greater:
            return v > c.value;
        case M::Less:
            return v < c.value;
        case M::Equals:
            return v == c.value;
        case M::NotEqual:
            return v != c.value;
    }
    return false;
}

// Time is added before the transitions are tested, so an exit time reached in this step counts at
// once. The order of transitions in the document is their priority.
void Animator::advance(float dt) {
    ensureInitialised();
    if (!controller_ || state_ < 0) return;
    elapsed_ += double(dt) * double(speed_);
    // The first transition whose conditions hold is taken; its triggers are used up.
    for (const AnimatorTransition& t : controller_->transitions) {
        if (t.from >= 0 && t.from != state_) continue;
        // Keeps an any-state transition from restarting its own target on each step while its
        // conditions still hold. A transition that names the same state as source and target is
        // allowed.
        if (t.from < 0 && t.to == state_) continue;
        if (t.exitTime >= 0 && normalizedTime() < t.exitTime) continue;
        bool ok = true;
        // An empty list holds, so a transition with only an exit time fires as soon as that time
        // is reached.
        for (auto& c : t.conditions) ok = ok && conditionHolds(c);
        if (!ok) continue;
        // Only triggers named by the taken transition are reset; others stay pending for a later
        // step.
        for (auto& c : t.conditions)
            if (controller_->parameters[size_t(c.parameter)].type == AnimatorParameterType::Trigger)
                values_[size_t(c.parameter)] = 0;
        state_ = t.to;
        // The overshoot is dropped: with length 0.5, exit time 1 and steps of 0.3, the second step
        // reaches 0.6 and the new state starts at 0, not 0.1.
        elapsed_ = 0;
        break;
    }
}

// Sets the default state early, because getters such as currentStateName do not initialise and
// would report an empty name.
void Animator::awake() {
    ensureInitialised();
}

void Animator::onEnable() {
    if (World* w = sceneObject().world()) w->module<AnimationModule>().add(*this);
}

// The module keeps a plain pointer, so the animator must be removed here before it is destroyed.
void Animator::onDisable() {
    if (World* w = sceneObject().world())
        if (auto* m = w->findModule<AnimationModule>()) m->remove(*this);
}

void Animator::reflect() {
    // The Play binding passes no start time, so a state played through it begins at 0.
    Reflect<Animator>("Animator")
        .field("controller", &Animator::asset_)
        .field("speed", &Animator::speed_)
        .op("Play", &Animator::Play)
        .op("SetTrigger", &Animator::SetTrigger)
        .op("ResetTrigger", &Animator::ResetTrigger)
        .op("Restart", &Animator::Restart);
}

void AnimationModule::add(Animator& a) {
    // A second entry for the same animator would advance it twice per step.
    if (std::find(animators_.begin(), animators_.end(), &a) == animators_.end()) animators_.push_back(&a);
}

void AnimationModule::remove(Animator& a) {
    auto it = std::find(animators_.begin(), animators_.end(), &a);
    if (it == animators_.end()) return;
    // During a pass the slot is only nulled: erasing would shift the later entries and make the
    // loop skip one. Outside a pass the entry is erased directly.
    if (iterating_) {
        *it = nullptr;
        holes_ = true;
    } else {
        animators_.erase(it);
    }
}

void AnimationModule::advance(float dt) {
    iterating_ = true;
    // The index and the repeated size check allow add to grow the vector during the pass; an
    // animator added then is still advanced in it. A range-based loop would break on reallocation.
    for (size_t i = 0; i < animators_.size(); ++i)
        if (Animator* a = animators_[i]) a->advance(dt);
    iterating_ = false;
    // Compacts the list once the loop has ended, keeping the order of the remaining animators.
    if (holes_) {
        std::erase(animators_, nullptr);
        holes_ = false;
    }
}

}  // namespace engine
