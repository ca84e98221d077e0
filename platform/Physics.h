#pragma once
// Physics: box, capsule and sphere colliders (each a trigger or solid, each enabled or not), rigid
// bodies with velocity and a kinematic flag, a static ground plane, trigger contacts and the box
// overlap query. The physics engine behind it stays in Physics.cpp; no header of it leaks here.
//
// Trigger contacts, on every fixed tick (see docs/physics.md for the whole contract):
//   - a pair of colliders is in contact when at least one is a trigger, at least one belongs to a
//     rigid body (its own object's or an ancestor's), they do not belong to the same body or
//     object, and their shapes overlap at the poses they had when the step began;
//   - the step collects the pairs; after it the reports go out: all exits, then all enters, then
//     all stays, each group in the order of the pair (lower collider sequence, higher sequence);
//   - one pair's report goes to the live components of the lower collider's object, then of the
//     higher collider's object, then of the object carrying each side's rigid body when that is
//     another object; each receives the other side's collider;
//   - a collider that is disabled, deactivated or destroyed (or whose rigid body is disabled)
//     leaves its contacts silently (no exit);
//     enabled again while overlapping, it reports a new enter; an object whose destruction is
//     pending gets no further reports.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"
#include "platform/Reflection.h"
#include "platform/World.h"

namespace engine {

class RigidBody;
class PhysicsWorld;

namespace physics_detail {
struct Proxy;
struct Body;
struct Impl;
}  // namespace physics_detail

enum class ColliderShape { Box, Capsule, Sphere };
// The capsule's long axis in the collider's local space.
enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };
template <>
struct EnumRange<CapsuleDirection> : EnumRangeOf<CapsuleDirection::X, CapsuleDirection::Z> {};

class Collider : public Component {
public:
    Collider();
    Collider(const Collider& other);  // a copy gets its own creation sequence
    ~Collider() override;

    virtual ColliderShape shape() const = 0;

    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool on) {
        isTrigger_ = on;
        edited();
    }
    const Vec3& center() const { return center_; }
    void setCenter(const Vec3& c) {
        center_ = c;
        edited();
    }

    // The rigid body on this object or the nearest ancestor, while both take part in physics.
    RigidBody* attachedRigidBody() const;
    // Creation order of colliders: the tie-breaker of every ordering physics makes.
    uint64_t sequence() const { return sequence_; }
    // Whether the physics world holds this collider now (enabled and active in the hierarchy).
    bool registered() const { return proxy_ != nullptr; }

    void onEnable() override;
    void onDisable() override;

    // Text naming the collider for log lines: scene, object path and type.
    std::string describe() const;

protected:
    template <class T>
    static void reflectCommon(Reflect<T>& r) {
        r.template field<bool>("isTrigger", &T::isTrigger_).template field<Vec3>("center", &T::center_);
    }

    // Every setter: the revision moves on (physics rebuilds the shape) and, while physics holds the
    // collider, its object is queued for the next sync.
    void edited() {
        ++revision_;
        if (proxy_) sceneObject().poseChanged();
    }

    bool isTrigger_ = false;
    Vec3 center_{0, 0, 0};
    uint32_t revision_ = 0;

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Impl;
    uint64_t sequence_;
    physics_detail::Proxy* proxy_ = nullptr;
};

class BoxCollider : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Box; }
    const Vec3& size() const { return size_; }
    void setSize(const Vec3& s) {
        size_ = s;
        edited();
    }
    // The size physics uses: a component that is not positive becomes its magnitude, or 0.001
    // when zero (warned once per collider).
    Vec3 effectiveSize() const;
    static void reflect();

private:
    Vec3 size_{1, 1, 1};
    mutable bool warned_ = false;
};

class CapsuleCollider : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Capsule; }
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        edited();
    }
    float height() const { return height_; }
    void setHeight(float h) {
        height_ = h;
        edited();
    }
    CapsuleDirection direction() const { return direction_; }
    void setDirection(CapsuleDirection d) {
        direction_ = d;
        edited();
    }
    // Radius clamped to at least 0.001; a height below the diameter becomes the diameter (a
    // sphere). Each problem is warned once per collider.
    float effectiveRadius() const;
    float effectiveHeight() const;
    static void reflect();

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleDirection direction_ = CapsuleDirection::Y;
    mutable bool warnedRadius_ = false;
    mutable bool warnedHeight_ = false;
};

class SphereCollider : public Collider {
public:
    ColliderShape shape() const override { return ColliderShape::Sphere; }
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        edited();
    }
    float effectiveRadius() const;
    static void reflect();

private:
    float radius_ = 0.5f;
    mutable bool warned_ = false;
};

// A body simulated by physics. Dynamic bodies move the object; kinematic ones follow it. Its shape
// is made of the solid colliders on its object and descendants (down to another rigid body).
class RigidBody : public Component {
public:
    RigidBody() = default;
    RigidBody(const RigidBody& other);
    ~RigidBody() override;

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;
    void setAngularVelocity(const Vec3& w);
    void addForce(const Vec3& force);

    bool isKinematic() const { return isKinematic_; }
    void setKinematic(bool on);
    float mass() const { return mass_; }
    void setMass(float m);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool on);
    float friction() const { return friction_; }
    void setFriction(float f);
    float drag() const { return drag_; }
    void setDrag(float d);
    // Where the body balances, in the object's local space (unscaled). The origin by default; a
    // body whose colliders sit off its origin (a car whose origin is its driver's door) sets it
    // to their middle, or it tips over its own edge. A scene input, read when the body is built.
    const Vec3& centerOfMass() const { return centerOfMass_; }
    void setCenterOfMass(const Vec3& c);

    void onEnable() override;
    void onDisable() override;
    static void reflect();

private:
    friend class PhysicsWorld;
    friend struct physics_detail::Impl;
    void changed();

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    float friction_ = 0.5f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    bool freezeRotation_ = false;
    Vec3 centerOfMass_{0, 0, 0};
    Vec3 pendingVelocity_{0, 0, 0};
    Vec3 pendingAngular_{0, 0, 0};
    physics_detail::Body* body_ = nullptr;
};

// An endless solid floor at the object's world height (normal up). Not a collider: it gives no
// trigger contacts and overlap queries do not return it; bodies and wheels stand on it.
class GroundPlane : public Component {
public:
    void onEnable() override;
    void onDisable() override;
    static void reflect();

private:
    friend class PhysicsWorld;
    bool registered_ = false;
};

struct RaycastHit {
    Collider* collider = nullptr;  // null when the ground plane was hit
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};
    float distance = 0;
};

class VehicleController;

// The physics module of a world: world.module<PhysicsWorld>().
class PhysicsWorld : public WorldModule {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    void fixedStep(float dt) override;
    void sceneUnloaded() override;

    // Colliders overlapping a box in world axes (or rotated by `rotation`), every layer, triggers
    // included, in creation order. Poses are those of the last physics step; colliders enabled
    // since then are placed at their present pose.
    std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& halfExtents,
                                      const Quat& rotation = Quat(1, 0, 0, 0));
    // The same into `out` (cleared first): a caller that keeps its vector asks again without
    // taking anything from the heap.
    void overlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                    std::vector<Collider*>& out);
    // Closest solid hit along a ray (triggers ignored unless asked for). Colliders on `passThrough`
    // and its descendants are not hit: a character looking out past its own body.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                 bool includeTriggers = false, const SceneObject* passThrough = nullptr);

    void setGravity(const Vec3& g);
    Vec3 gravity() const;
    uint64_t tickCount() const;
    size_t colliderCount() const;
    // Pairs in contact after the last step.
    size_t contactCount() const;
    bool inContact(const Collider& a, const Collider& b) const;

    // Registration, called by the components.
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addBody(RigidBody& b);
    void removeBody(RigidBody& b);
    void bodyChanged(RigidBody& b);
    void addGround(GroundPlane& g);
    void removeGround(GroundPlane& g);
    void addVehicle(VehicleController& v);
    void removeVehicle(VehicleController& v);

    physics_detail::Impl& impl() { return *impl_; }

private:
    std::unique_ptr<physics_detail::Impl> impl_;
};

// Static view of the running world's physics, for game code.
struct Physics {
    static std::vector<Collider*> overlapBox(const Vec3& center, const Vec3& halfExtents,
                                             const Quat& rotation = Quat(1, 0, 0, 0)) {
        return World::get().module<PhysicsWorld>().overlapBox(center, halfExtents, rotation);
    }
    static bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit) {
        return World::get().module<PhysicsWorld>().raycast(origin, direction, maxDistance, hit);
    }
};

}  // namespace engine
