#pragma once
// The car: a raycast vehicle with four wheels (engine force on the rear pair, steering on the
// front pair, brakes on all four) over the rigid body and box collider of its object, and the car
// camera that follows one car. The control flag gates the player's input: while it is clear the
// car takes no input and holds its brakes.

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Reflection.h"

namespace engine {

class CarControls;
class RigidBody;

namespace physics_detail {
struct Impl;
struct VehicleState;
}  // namespace physics_detail

class VehicleController : public Component {
public:
    VehicleController();
    VehicleController(const VehicleController& other);
    ~VehicleController() override;

    // The control flag.
    bool canControl() const { return canControl_; }
    void setCanControl(bool on) { canControl_ = on; }

    // Script input (headless runner, tests): throttle -1..1 (negative drives backwards), steering
    // -1..1 (positive turns right), brake 0..1. Kept until changed; added to the on-screen car
    // controls and to the keyboard axes "Vertical" / "Horizontal".
    void setInput(float throttle, float steering, float brake = 0);
    void setControls(CarControls* controls);

    // Length of the body's velocity, units per second.
    float speed() const;
    // What the last physics step applied.
    float appliedThrottle() const { return appliedThrottle_; }
    float appliedSteering() const { return appliedSteering_; }
    float appliedBrake() const { return appliedBrake_; }
    // Degrees the front wheels turn at full steering.
    float maxSteerAngle() const { return maxSteerAngle_; }
    int wheelCount() const { return 4; }
    int wheelsOnGround() const;
    // World pose of a wheel's centre (front left, front right, rear left, rear right), for drawing.
    Vec3 wheelPosition(int index) const;

    void onEnable() override;
    void onDisable() override;
    static void reflect();

    // Called by the physics world.
    void prePhysicsStep(physics_detail::Impl& physics, float dt);
    void bodyGone(RigidBody& body);
    void physicsGone();

private:
    std::vector<Vec3> defaultWheels() const;
    void dropVehicle();

    bool canControl_ = true;
    float motorForce_ = 2500.0f;
    float brakeForce_ = 80.0f;
    float maxSteerAngle_ = 30.0f;  // degrees
    float wheelRadius_ = 0.35f;
    float suspensionRestLength_ = 0.3f;
    float suspensionStiffness_ = 20.0f;
    float wheelFriction_ = 2.0f;
    float maxSpeed_ = 30.0f;            // units per second; the motor stops pushing above it
    std::vector<Vec3> wheelPositions_;  // local connection points; empty: from the box collider
    Ref<CarControls> controls_;

    float inputThrottle_ = 0, inputSteering_ = 0, inputBrake_ = 0;
    float appliedThrottle_ = 0, appliedSteering_ = 0, appliedBrake_ = 0;
    std::unique_ptr<physics_detail::VehicleState> state_;
};

// Follows a car from behind and above, looking at it. With no car it stays where it is.
class CarCamera : public Component {
public:
    VehicleController* car() const { return car_.get(); }
    void setCar(VehicleController* car) { car_ = Ref<VehicleController>(car); }
    void setTarget(const Vec3& carSpace) { target_ = carSpace; }

    void lateUpdate() override;
    static void reflect();

private:
    Ref<VehicleController> car_;
    float distance_ = 6.0f;
    float height_ = 2.5f;
    float followSpeed_ = 5.0f;  // interpolation rate per second
    float lookHeight_ = 1.0f;
    Vec3 target_{0};  // the point followed, in the car's space (its body's middle, when the origin is not)
};

}  // namespace engine
