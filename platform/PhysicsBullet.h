#pragma once
// Private to the platform library: the physics world's data on the Bullet side. Only platform
// sources include this (Bullet's headers are not on the game's include path).
//
// Layout in Bullet:
//   - every registered collider has a detection object (Proxy). Colliders of no rigid body are
//     static; a solid static one is also the wall bodies collide with (a mass-0 rigid body).
//     Colliders of a rigid body are kinematic detection objects that follow their scene pose.
//   - every registered rigid body (Body) is one Bullet rigid body whose compound shape holds the
//     solid colliders attached to it.
//   - collision filter groups keep the layers apart: bodies meet static solids and other bodies;
//     detection objects of bodies meet every detection object; static ones never meet each other.
//   - the dispatcher skips detection-detection pairs; after the step those pairs are tested with
//     GJK on the broadphase's pair list, which gives the trigger contacts. The test only answers
//     whether the shapes (margins included) overlap: no penetration depth is worked out.

#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Physics.h"

namespace engine::physics_detail {

enum Group : int {
    kDynStatic = 1 << 6,     // static solids and the ground: what bodies and wheels stand on
    kBody = 1 << 7,          // rigid bodies
    kDetectStatic = 1 << 8,  // detection objects of colliders without a body
    kDetectMoving = 1 << 9,  // detection objects of colliders of a body
};

// userIndex of Bullet objects.
constexpr int kDetectOnly = 1;   // trigger, or collider of a body
constexpr int kStaticSolid = 2;  // detection object that is also a wall
constexpr int kBodyObject = 3;
constexpr int kGroundObject = 4;
constexpr int kEmptyBody = 5;  // a body without solid colliders

inline bool isDetection(const btCollisionObject* o) {
    int k = o->getUserIndex();
    return k == kDetectOnly || k == kStaticSolid;
}

inline btVector3 toBt(const Vec3& v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 fromBt(const btVector3& v) {
    return Vec3(float(v.x()), float(v.y()), float(v.z()));
}
inline btQuaternion toBt(const Quat& q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat fromBt(const btQuaternion& q) {
    return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z()));
}

struct ChainLevel {
    const SceneObject* object;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
};

// What the shape was built from; a change rebuilds it.
struct ShapeKey {
    int kind = -1;
    Vec3 dims{0, 0, 0};
    Vec3 center{0, 0, 0};
    Vec3 scale{1, 1, 1};
    bool trigger = false;
    bool operator==(const ShapeKey&) const = default;
};

struct Body;

struct Proxy {
    Collider* collider = nullptr;
    uint64_t seq = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody for static solids
    Body* body = nullptr;                       // the rigid body it belongs to, if any
    bool attachDirty = true;                    // body attachment to be worked out
    bool inWorld = false;
    int group = 0;
    ShapeKey key;
    uint32_t revision = 0;          // the collider's revision the shape was built from
    size_t listIndex = 0;           // position in Impl::list
    bool queued = false;            // already taken by this sync (Impl::takeMoved)
    uint64_t poseRevision = 0;      // Impl::poseClock when the Bullet object's shape or pose was last written
    std::vector<ChainLevel> chain;  // the object's and ancestors' local poses at the last sync
    btTransform pose;               // world pose of the shape
};

struct Body {
    RigidBody* rb = nullptr;
    uint64_t seq = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // shape of a body without solid colliders
    std::unique_ptr<btRigidBody> body;
    std::vector<Proxy*> solids;  // in collider order
    bool dirty = true;           // compound, mass or flags to be rebuilt
    bool inWorld = false;
    Vec3 writtenPosition{0, 0, 0};
    Quat writtenRotation{1, 0, 0, 0};
    bool written = false;
};

struct Ground {
    GroundPlane* plane = nullptr;
    std::unique_ptr<btStaticPlaneShape> shape;
    std::unique_ptr<btRigidBody> body;
};

struct PairKey {
    uint64_t a, b;  // a < b: collider sequences
    auto operator<=>(const PairKey&) const = default;
};

// The answer of one narrow-phase test and the poses it was worked out at: while neither side's
// pose revision moves on, the answer stands and GJK does not run again.
struct PairMemo {
    PairKey key;
    uint64_t revisionA, revisionB;
    bool overlap;
    bool operator<(const PairMemo& o) const { return key < o.key; }
};

struct Impl {
    explicit Impl(World& w);
    ~Impl();

    World& world;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics;

    std::unordered_map<uint64_t, std::unique_ptr<Proxy>> proxies;  // by collider sequence
    std::vector<Proxy*> list;                                      // the same, for the per-tick sweep
    std::vector<Proxy*> pendingAttach;
    std::map<uint64_t, std::unique_ptr<Body>> bodies;  // by registration sequence
    std::unordered_map<const RigidBody*, Body*> bodyOf;
    std::vector<std::unique_ptr<Ground>> grounds;
    std::vector<VehicleController*> vehicles;
    uint64_t bodySeq = 0;
    uint64_t poseClock = 0;  // never repeats, so a pose revision names one pose of one proxy
    // Moves on whenever a collider that is no body's part, or a ground, comes, goes or moves: what
    // a wheel ray found on the world's still parts stands while it does not move on.
    uint64_t stillRevision = 0;
    uint64_t ticks = 0;
    bool attachAllDirty = false;

    std::vector<PairKey> contacts;  // sorted; pairs in contact after the last step
    std::vector<PairKey> scratch;
    // Reused every tick, so a steady tick takes nothing from the heap.
    std::vector<PairKey> exits, enters, stays;
    std::vector<VehicleController*> vehicleScratch;
    std::vector<Proxy*> queryScratch;
    std::vector<Proxy*> movedScratch;          // colliders that may need a sync this tick
    std::vector<PairMemo> memos, memoScratch;  // sorted by key: the last tick's tested pairs

    // GJK for the yes/no overlap tests (no penetration depth is ever asked for).
    btVoronoiSimplexSolver simplex;

    void addProxy(Collider& c);
    void removeProxy(Collider& c);
    void addBody(RigidBody& rb);
    void removeBody(RigidBody& rb);
    void syncTopology();
    void attach(Proxy& p);
    void rebuildBody(Body& b);
    void buildShape(Proxy& p, const Vec3& scale);
    void insertProxy(Proxy& p);
    void extractProxy(Proxy& p);
    void syncPoses();
    void takeMoved();
    void writeBack();
    void collectContacts();
    void deliver();
    bool overlaps(const btCollisionObject& a, const btCollisionObject& b);
    Proxy* find(uint64_t seq) const {
        auto it = proxies.find(seq);
        return it == proxies.end() ? nullptr : it->second.get();
    }
};

}  // namespace engine::physics_detail
