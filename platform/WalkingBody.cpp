/*
 * Turns joystick, script and keyboard input into a horizontal velocity on the object's rigid body
 * at each fixed tick. The body is prepared once in awake; fixedUpdate then turns the combined
 * input by the view's yaw, writes the velocity and swings the object towards its walking
 * direction.
 */
#include "platform/WalkingBody.h"

#include <cmath>

#include "platform/FieldCodecs.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace engine {

void WalkingBody::setJoystick(Joystick* j) {
    joystick_ = Ref<Joystick>(j);
}

Vec2 WalkingBody::combinedInput() const {
    Vec2 in = moveInput_ + Vec2(Input::getAxis("Horizontal"), Input::getAxis("Vertical"));
    if (Joystick* j = joystick_.get()) in += j->direction();
    float len = glm::length(in);
    // Shorter input passes unchanged, so a half-pushed stick walks at half speed, while (1, 1)
    // becomes about (0.71, 0.71).
    return len > 1 ? in / len : in;
}

void WalkingBody::awake() {
    // A walker slides along walls and does not tip over.
    if (auto* rb = sceneObject().getComponent<RigidBody>()) {
        rb->setFreezeRotation(true);
        rb->setFriction(0);
    }
}

void WalkingBody::fixedUpdate() {
    auto* rb = sceneObject().getComponent<RigidBody>();
    if (!rb || rb->isKinematic() || !rb->isActiveAndEnabled()) return;
    Vec2 in = combinedInput();
    Vec3 dir(in.x, 0, in.y);
    if (SceneObject* v = view_.get()) {
        float yaw = v->transform().eulerAngles().y;
        dir = quatFromEuler({0, yaw, 0}) * dir;
    }
    Vec3 vel = rb->velocity();
    // The vertical speed is handed back as read, so gravity and falling go on while walking.
    rb->setVelocity({dir.x * speed_, vel.y, dir.z * speed_});
    if (turnSpeed_ > 0 && glm::length(dir) > 1e-3f) {
        Transform& t = transform();
        Quat want = lookRotation(glm::normalize(dir));
        // With 720 degrees per second and a tick of 0.02 s the turn is at most 14.4 degrees.
        t.setRotation(rotateTowards(t.rotation(), want, turnSpeed_ * World::get().fixedDeltaTime()));
    }
}

void WalkingBody::reflect() {
    Reflect<WalkingBody>("WalkingBody")
        .field("speed", &WalkingBody::speed_)
        .field("turnSpeed", &WalkingBody::turnSpeed_)
        .field("joystick", &WalkingBody::joystick_)
        .field("view", &WalkingBody::view_);
}

}  // namespace engine
