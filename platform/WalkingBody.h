#pragma once
// The player's walking body: a capsule with a rigid body, moved by the walking joystick (or a
// script, or the keyboard axes) at a speed set in the scene. Solid colliders stop it and it slides
// along them. While its body is kinematic it leaves the object alone (the car entry moves it).

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Reflection.h"

namespace engine {

class Joystick;
class SceneObject;

class WalkingBody : public Component {
public:
    float speed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    // Script input, x right and y forward, kept until changed (headless runner, tests).
    void setMoveInput(Vec2 input) { moveInput_ = input; }
    Vec2 moveInput() const { return moveInput_; }
    void setJoystick(Joystick* j);
    // Joystick + script input + "Horizontal"/"Vertical", cut to length 1.
    Vec2 combinedInput() const;

    void awake() override;
    void fixedUpdate() override;
    static void reflect();

private:
    float speed_ = 3.0f;
    float turnSpeed_ = 720.0f;  // degrees per second towards the walking direction; 0: no turning
    Ref<Joystick> joystick_;
    Ref<SceneObject> view_;  // walking directions are relative to its heading when set
    Vec2 moveInput_{0, 0};
};

}  // namespace engine
