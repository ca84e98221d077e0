#pragma once
// Animation state machines. A controller asset (kind "controller", scenes/assets/controller/*.json)
// declares parameters (bool, int, float, one-shot trigger), states with their lengths in seconds
// and transitions on parameter conditions; an Animator runs one on the base layer. Its current
// state's normalized time (0 at the start, 1 at the end of the first play, growing past 1) advances
// with scaled time in the animation step of the frame. Asset format: docs/physics.md.

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace engine {

enum class AnimatorParameterType { Bool, Int, Float, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultValue = 0;
};

struct AnimatorCondition {
    enum class Mode { True, False, Greater, Less, Equals, NotEqual, Trigger };
    int parameter = -1;
    Mode mode = Mode::True;
    float value = 0;
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;
    // A state whose clip depends on a float parameter: its length by the parameter's value
    // (rounded to the nearest whole number); values not listed use `length`.
    int lengthParameter = -1;
    std::map<int, float> lengthsByValue;
};

struct AnimatorTransition {
    int from = -1;  // -1: from any state
    int to = 0;
    float exitTime = -1;  // >= 0: only once the normalized time reached it
    std::vector<AnimatorCondition> conditions;
};

struct AnimatorController {
    static constexpr const char* assetKind = "controller";
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    int defaultState = 0;

    int parameterIndex(std::string_view name) const;
    int stateIndex(std::string_view name) const;
    // Null with a message naming the entry and field ("transitions[2].to: no state \"Jump\"").
    static std::shared_ptr<const AnimatorController> parse(const nlohmann::json& doc, std::string& error);
};

class Animator : public Component {
public:
    const AnimatorController* controller() const { return controller_.get(); }
    void setController(std::shared_ptr<const AnimatorController> c);
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }

    // Parameters by name. An unknown name logs one warning per animator and name.
    void setBool(std::string_view name, bool v);
    bool getBool(std::string_view name);
    void setInteger(std::string_view name, int v);
    int getInteger(std::string_view name);
    void setFloat(std::string_view name, float v);
    float getFloat(std::string_view name);
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);

    // Base layer.
    void play(std::string_view state, float normalizedTime = 0);
    void restartState();  // the current state again from normalized time 0
    float normalizedTime() const;
    float currentStateLength() const;
    std::string currentStateName() const;
    bool isInState(std::string_view state) const;

    void advance(float dt);

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    static void reflect();

    // Scene bindings.
    void Play(const std::string& state) { play(state); }
    void SetTrigger(const std::string& name) { setTrigger(name); }
    void ResetTrigger(const std::string& name) { resetTrigger(name); }
    void Restart() { restartState(); }

private:
    void ensureInitialised();
    int param(std::string_view name);
    bool conditionHolds(const AnimatorCondition& c) const;

    Asset<AnimatorController> asset_;
    std::shared_ptr<const AnimatorController> controller_;
    float speed_ = 1.0f;
    std::vector<float> values_;
    int state_ = -1;
    double elapsed_ = 0;
    bool initialised_ = false;
    std::set<std::string, std::less<>> warned_;
};

// Advances the enabled animators in the order they were enabled.
class AnimationModule : public WorldModule {
public:
    explicit AnimationModule(World&) {}
    void advance(float dt) override;
    void add(Animator& a);
    void remove(Animator& a);

private:
    std::vector<Animator*> animators_;
    bool iterating_ = false;
    bool holes_ = false;
};

// Registers the "controller" asset kind.
void registerAnimatorAssets();

}  // namespace engine
