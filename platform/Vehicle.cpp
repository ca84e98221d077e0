/*
 * Puts a Bullet raycast vehicle on an object's rigid body and moves a camera behind a car. Before
 * a physics step the controller builds its vehicle state if there is none for the current chassis,
 * mixes the inputs, sets the wheel forces and runs the vehicle update, which casts its rays
 * through a caster that can answer from remembered hits. Suspension, friction and wheel layout are
 * read only at that build; motor, brake, steering and top speed at each step. The state borrows
 * raw pointers from the physics, so it is dropped on disable or when the body or the physics goes.
 */
#include "platform/Vehicle.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/FieldCodecs.h"
#include "platform/Input.h"
#include "platform/PhysicsBullet.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/World.h"

namespace engine {

namespace physics_detail {

// Wheel rays see what a car can stand on: static solids, the ground and other bodies; never
// trigger volumes, detection objects or the car itself.
//
// A parked car casts the same four rays every tick into a broadphase that holds the house and the
// town. A ray that hit one of the world's still parts (a static solid or the ground) is answered
// again from that hit's plane while it starts and ends within kReuse of where it was cast, the
// still parts have not changed (Impl::stillRevision) and no body's box reaches into the ray's box.
struct WheelRaycaster : btVehicleRaycaster {
    // Reuse does not refresh the stored endpoints, so slow creep adds up against the ray as it was
    // cast and ends in a real cast once an endpoint has moved more than this.
    static constexpr btScalar kReuse = btScalar(1e-3);

    struct Cached {
        btVector3 from, to, point, normal;
        btRigidBody* hit = nullptr;
        uint64_t stillRevision = 0;
        bool valid = false;
    };

    btDynamicsWorld* world = nullptr;
    const Impl* physics = nullptr;
    const btCollisionObject* self = nullptr;
    std::array<Cached, 4> cache;
    size_t next = 0;  // the wheel whose ray comes next in this step

    static bool near(const btVector3& a, const btVector3& b) { return (a - b).length2() <= kReuse * kReuse; }

    bool bodyReaches(const btVector3& from, const btVector3& to) const {
        btVector3 lo = from, hi = from;
        lo.setMin(to);
        hi.setMax(to);
        for (const auto& [seq, b] : physics->bodies) {
            const btRigidBody* o = b->body.get();
            if (!o || o == self || !b->inWorld) continue;
            const btBroadphaseProxy* h = o->getBroadphaseHandle();
            // A body in the world without a proxy has no box to test, so it counts as in the way
            // and forces a real cast.
            if (!h || TestAabbAgainstAabb2(lo, hi, h->m_aabbMin, h->m_aabbMax)) return true;
        }
        return false;
    }

    // The ray against the cached hit's plane; false when it no longer stands.
    bool reuse(const Cached& c, const btVector3& from, const btVector3& to,
               btVehicleRaycasterResult& result) const {
        if (!c.valid || !physics || c.stillRevision != physics->stillRevision) return false;
        if (!near(c.from, from) || !near(c.to, to)) return false;
        // Negative when the ray runs into the front of the plane. Near zero or positive means it
        // runs along the surface or comes from behind; refusing these also keeps the division
        // below away from zero.
        btScalar along = c.normal.dot(to - from);
        if (along > btScalar(-1e-6)) return false;
        // With normal (0, 1, 0), a plane at y 0 and a ray from y 0.5 to y -0.15, this is -0.5 /
        // -0.65, about 0.77 of the way down.
        btScalar f = c.normal.dot(c.point - from) / along;
        if (f < 0 || f > 1 || bodyReaches(from, to)) return false;
        result.m_hitPointInWorld = from.lerp(to, f);
        result.m_hitNormalInWorld = c.normal;
        result.m_distFraction = f;
        return true;
    }

    // Bullet's vehicle update calls this for its wheels in order. A null return means no ground
    // under the wheel, and result is then left as it was.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        Cached* slot = next < cache.size() ? &cache[next] : nullptr;
        ++next;
        if (slot && reuse(*slot, from, to, result)) return slot->hit;
        struct Callback : btCollisionWorld::ClosestRayResultCallback {
            const btCollisionObject* self;
            Callback(const btVector3& f, const btVector3& t, const btCollisionObject* s)
                : ClosestRayResultCallback(f, t), self(s) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                if (o == self || !o->hasContactResponse()) return false;
                int k = o->getUserIndex();
                return k == kStaticSolid || k == kGroundObject || k == kBodyObject;
            }
        } cb(from, to, self);
        world->rayTest(from, to, cb);
        // Cleared before the hit is looked at, so that a miss or a hit on a moving body does not
        // leave the earlier plane in the slot.
        if (slot) slot->valid = false;
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (!body) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        int kind = body->getUserIndex();
        // Bodies are not remembered, since stillRevision speaks only for the still parts and a
        // body can move away under the wheel.
        if (slot && physics && (kind == kStaticSolid || kind == kGroundObject)) {
            Cached c{from, to, result.m_hitPointInWorld, result.m_hitNormalInWorld};
            c.hit = const_cast<btRigidBody*>(body);
            c.stillRevision = physics->stillRevision;
            c.valid = true;
            *slot = c;
        }
        return const_cast<btRigidBody*>(body);
    }
};

// Members are destroyed in reverse order, so the vehicle goes before the raycaster it points to.
// The vehicle is not added to the world as an action, so dropping this state needs no call into
// Bullet's world.
struct VehicleState {
    btDynamicsWorld* world = nullptr;
    btRigidBody* chassis = nullptr;
    RigidBody* rb = nullptr;
    WheelRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> vehicle;
};

}  // namespace physics_detail

using namespace physics_detail;

VehicleController::VehicleController() = default;

// Copies the settings only: inputs, applied values and vehicle state start empty, so the copy
// builds a vehicle on its own chassis at its first step.
VehicleController::VehicleController(const VehicleController& o)
    : Component(o),
      canControl_(o.canControl_),
      motorForce_(o.motorForce_),
      brakeForce_(o.brakeForce_),
      maxSteerAngle_(o.maxSteerAngle_),
      wheelRadius_(o.wheelRadius_),
      suspensionRestLength_(o.suspensionRestLength_),
      suspensionStiffness_(o.suspensionStiffness_),
      wheelFriction_(o.wheelFriction_),
      maxSpeed_(o.maxSpeed_),
      wheelPositions_(o.wheelPositions_),
      controls_(o.controls_) {}

VehicleController::~VehicleController() {
    dropVehicle();
}

void VehicleController::setInput(float throttle, float steering, float brake) {
    inputThrottle_ = std::clamp(throttle, -1.0f, 1.0f);
    inputSteering_ = std::clamp(steering, -1.0f, 1.0f);
    inputBrake_ = std::clamp(brake, 0.0f, 1.0f);
}

void VehicleController::setControls(CarControls* c) {
    controls_ = Ref<CarControls>(c);
}

float VehicleController::speed() const {
    auto* rb = sceneObject().getComponent<RigidBody>();
    return rb ? glm::length(rb->velocity()) : 0.0f;
}

int VehicleController::wheelsOnGround() const {
    if (!state_ || !state_->vehicle) return 0;
    int n = 0;
    for (int i = 0; i < state_->vehicle->getNumWheels(); ++i)
        if (state_->vehicle->getWheelInfo(i).m_raycastInfo.m_isInContact) ++n;
    return n;
}

// Before the vehicle exists the wheel is placed at its connection point lowered by the rest
// length, e.g. y -0.5 with 0.3 gives -0.8 in local space. An index out of range gives the object's
// own position.
Vec3 VehicleController::wheelPosition(int index) const {
    if (state_ && state_->vehicle && index >= 0 && index < state_->vehicle->getNumWheels())
        return fromBt(state_->vehicle->getWheelInfo(index).m_worldTransform.getOrigin());
    auto w = wheelPositions_.size() == 4 ? wheelPositions_ : defaultWheels();
    if (index < 0 || index >= 4) return transform().position();
    return transform().transformPoint(w[size_t(index)] - Vec3(0, suspensionRestLength_, 0));
}

// Order matters: prePhysicsStep steers the first two and drives the last two. Without a box the
// half sizes (0.9, 0.5, 2.0) give x 0.75, y -0.5 and z 1.4, so the front left wheel is at (-0.75,
// -0.5, 1.4).
std::vector<Vec3> VehicleController::defaultWheels() const {
    Vec3 c(0, 0, 0), h(0.9f, 0.5f, 2.0f);
    if (auto* box = sceneObject().getComponent<BoxCollider>()) {
        c = box->center();
        h = box->effectiveSize() * 0.5f;
    }
    float x = std::max(h.x - 0.15f, 0.1f), y = c.y - h.y, z = h.z * 0.7f;
    return {{c.x - x, y, c.z + z}, {c.x + x, y, c.z + z}, {c.x - x, y, c.z - z}, {c.x + x, y, c.z - z}};
}

void VehicleController::dropVehicle() {
    state_.reset();
}

void VehicleController::bodyGone(RigidBody& body) {
    if (state_ && state_->rb == &body) dropVehicle();
}

void VehicleController::physicsGone() {
    state_.reset();
}

// With no registered body, or a kinematic one, the vehicle is dropped and the applied values keep
// their last state; a later step builds it anew.
void VehicleController::prePhysicsStep(Impl& m, float dt) {
    auto* rb = sceneObject().getComponent<RigidBody>();
    auto it = rb ? m.bodyOf.find(rb) : m.bodyOf.end();
    if (it == m.bodyOf.end() || rb->isKinematic()) {
        dropVehicle();
        return;
    }
    btRigidBody* chassis = it->second->body.get();
    if (!state_ || state_->chassis != chassis) {
        dropVehicle();
        state_ = std::make_unique<VehicleState>();
        state_->world = m.dynamics.get();
        state_->chassis = chassis;
        state_->rb = rb;
        state_->raycaster.world = m.dynamics.get();
        state_->raycaster.physics = &m;
        state_->raycaster.self = chassis;
        state_->tuning.m_suspensionStiffness = suspensionStiffness_;
        state_->tuning.m_suspensionDamping = 2.3f;
        state_->tuning.m_suspensionCompression = 4.4f;
        state_->tuning.m_frictionSlip = wheelFriction_;
        state_->vehicle = std::make_unique<btRaycastVehicle>(state_->tuning, chassis, &state_->raycaster);
        state_->vehicle->setCoordinateSystem(0, 1, 2);
        auto wheels = wheelPositions_.size() == 4 ? wheelPositions_ : defaultWheels();
        for (int i = 0; i < 4; ++i) {
            // Connection points are in the chassis's space, which sits at the centre of mass.
            Vec3 at = wheels[size_t(i)] - rb->centerOfMass();
            auto& w = state_->vehicle->addWheel(toBt(at), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                                suspensionRestLength_, wheelRadius_, state_->tuning, i < 2);
            // Shrinks the height at which side forces act on the chassis, so that cornering tips
            // the car less.
            w.m_rollInfluence = 0.1f;
        }
    }
    float throttle = 0, steering = 0, brake = 0;
    if (canControl_) {
        throttle = inputThrottle_ + Input::getAxis("Vertical");
        steering = inputSteering_ + Input::getAxis("Horizontal");
        brake = inputBrake_;
        if (CarControls* c = controls_.get()) {
            throttle += c->throttle();
            steering += c->steering();
            brake += c->brake();
        }
        throttle = std::clamp(throttle, -1.0f, 1.0f);
        steering = std::clamp(steering, -1.0f, 1.0f);
        brake = std::clamp(brake, 0.0f, 1.0f);
    } else {
        brake = 1.0f;
    }
    // Speed in any direction counts, so at maxSpeed_ the motor stops pushing in reverse as well as
    // forwards.
    float v = glm::length(rb->velocity());
    float force = v < maxSpeed_ ? throttle * motorForce_ : 0.0f;
    btRaycastVehicle& veh = *state_->vehicle;
    for (int i = 0; i < 4; ++i) {
        veh.applyEngineForce(i >= 2 ? force : 0.0f, i);
        // A controlled car with the throttle at exactly 0 gets 2 percent of the brake force as
        // rolling drag, 1.6 for a force of 80.
        veh.setBrake(brake * brakeForce_ + (throttle == 0 && canControl_ ? brakeForce_ * 0.02f : 0.0f), i);
        if (i < 2) veh.setSteeringValue(steering * glm::radians(maxSteerAngle_), i);
    }
    // Run before the step rather than as a world action (which comes after integration): the
    // suspension then balances gravity within the step and a car at rest reads a speed of 0.
    state_->raycaster.next = 0;
    veh.updateVehicle(dt);
    appliedThrottle_ = throttle;
    appliedSteering_ = steering;
    appliedBrake_ = brake;
}

void VehicleController::onEnable() {
    if (World* w = sceneObject().world()) w->module<PhysicsWorld>().addVehicle(*this);
}

void VehicleController::onDisable() {
    dropVehicle();
    if (World* w = sceneObject().world())
        if (auto* p = w->findModule<PhysicsWorld>()) p->removeVehicle(*this);
}

void VehicleController::reflect() {
    Reflect<VehicleController>("VehicleController")
        .field("canControl", &VehicleController::canControl_)
        .field("motorForce", &VehicleController::motorForce_)
        .field("brakeForce", &VehicleController::brakeForce_)
        .field("maxSteerAngle", &VehicleController::maxSteerAngle_)
        .field("wheelRadius", &VehicleController::wheelRadius_)
        .field("suspensionRestLength", &VehicleController::suspensionRestLength_)
        .field("suspensionStiffness", &VehicleController::suspensionStiffness_)
        .field("wheelFriction", &VehicleController::wheelFriction_)
        .field("maxSpeed", &VehicleController::maxSpeed_)
        .field("wheelPositions", &VehicleController::wheelPositions_)
        .field("controls", &VehicleController::controls_);
}

void CarCamera::lateUpdate() {
    VehicleController* car = car_.get();
    if (!car) return;
    Transform& t = transform();
    const Transform& ct = car->transform();
    Vec3 flatForward = ct.forward();
    flatForward.y = 0;
    // A car pointing straight up or down has no heading once y is removed, and normalizing a zero
    // vector would give NaN.
    if (glm::length(flatForward) < 1e-4f) flatForward = kForward;
    flatForward = glm::normalize(flatForward);
    Vec3 followed = ct.transformPoint(target_);
    Vec3 target = followed - flatForward * distance_ + Vec3(0, height_, 0);
    // A share of the remaining way: 5 per second at 0.02 s moves a tenth of it. The clamp stops
    // the camera from overshooting after long frames.
    float k = std::clamp(followSpeed_ * World::get().deltaTime(), 0.0f, 1.0f);
    t.setPosition(lerpClamped(t.position(), target, k));
    // Measured from the new position, so the view stays on the car while the camera catches up.
    Vec3 look = followed + Vec3(0, lookHeight_, 0) - t.position();
    if (glm::length(look) > 1e-4f) t.setRotation(lookRotation(look));
}

void CarCamera::reflect() {
    Reflect<CarCamera>("CarCamera")
        .field("car", &CarCamera::car_)
        .field("distance", &CarCamera::distance_)
        .field("height", &CarCamera::height_)
        .field("followSpeed", &CarCamera::followSpeed_)
        .field("lookHeight", &CarCamera::lookHeight_)
        .field("target", &CarCamera::target_);
}

}  // namespace engine
