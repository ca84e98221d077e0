// Physics costs: a fixed tick with many idle trigger volumes and one moving body, the same world
// stepped by Bullet alone (the floor of that tick: goal at most 1.5 times it), and one box overlap
// query among many colliders.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "bench/CountingAllocator.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/World.h"

using namespace engine;

namespace {

// n trigger volumes on a grid (2 units apart), away from the mover's path.
void addVolumes(World& world, int n) {
    int side = 1;
    while (side * side < n) ++side;
    for (int i = 0; i < n; ++i) {
        auto& o = world.createObject("V");
        o.transform().setPosition({float(i % side) * 2.0f, 0, 10.0f + float(i / side) * 2.0f});
        auto& b = o.addComponent<BoxCollider>();
        b.setSize({1, 1, 1});
        b.setTrigger(true);
    }
}

void BM_FixedTick(benchmark::State& state) {
    Log::setEchoToStderr(false);
    World world;
    world.createObject("Ground").addComponent<GroundPlane>();
    addVolumes(world, int(state.range(0)));
    auto& mover = world.createObject("Mover");
    mover.transform().setPosition({0, 1, -5});
    mover.addComponent<CapsuleCollider>();
    auto& rb = mover.addComponent<RigidBody>();
    rb.setFreezeRotation(true);
    PhysicsWorld& physics = world.module<PhysicsWorld>();
    physics.fixedStep(0.02f);  // build everything once
    float dir = 1;
    size_t allocs = bench::allocationCount();
    for (auto _ : state) {
        // Walk back and forth below the grid of volumes.
        if (mover.transform().position().x > 20) dir = -1;
        if (mover.transform().position().x < -20) dir = 1;
        rb.setVelocity({3 * dir, rb.velocity().y, 0});
        physics.fixedStep(0.02f);
    }
    state.counters["allocs/tick"] = double(bench::allocationCount() - allocs) / double(state.iterations());
    state.counters["colliders"] = double(physics.colliderCount());
}
BENCHMARK(BM_FixedTick)->Arg(1)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// BM_FixedTick's world written straight against Bullet, as a program without our engine would:
// the ground, n static trigger boxes that only pair with moving detection objects, a capsule body
// walking back and forth with its detection object following it, one step per tick.
void BM_RawBulletTick(benchmark::State& state) {
    constexpr int kStatic = 1 << 6, kBody = 1 << 7, kDetectStatic = 1 << 8, kDetectMoving = 1 << 9;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);

    btStaticPlaneShape groundShape(btVector3(0, 1, 0), 0);
    btRigidBody ground(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &groundShape));
    world.addRigidBody(&ground, kStatic, kBody);

    const int n = int(state.range(0));
    int side = 1;
    while (side * side < n) ++side;
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> volumes;
    for (int i = 0; i < n; ++i) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(&box);
        o->setWorldTransform(
            btTransform(btQuaternion::getIdentity(),
                        btVector3(float(i % side) * 2.0f, 0, 10.0f + float(i / side) * 2.0f)));
        o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_STATIC_OBJECT);
        world.addCollisionObject(o.get(), kDetectStatic, kDetectMoving);
        o->forceActivationState(ISLAND_SLEEPING);
        world.updateSingleAabb(o.get());
        volumes.push_back(std::move(o));
    }

    btCapsuleShape capsule(0.5f, 1.0f);
    btVector3 inertia(0, 0, 0);
    capsule.calculateLocalInertia(1, inertia);
    btRigidBody mover(btRigidBody::btRigidBodyConstructionInfo(1, nullptr, &capsule, inertia));
    mover.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, 1, -5)));
    mover.setAngularFactor(0);
    mover.forceActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(&mover, kBody, kStatic | kBody);
    btCollisionObject detector;
    detector.setCollisionShape(&capsule);
    detector.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                               btCollisionObject::CF_KINEMATIC_OBJECT);
    world.addCollisionObject(&detector, kDetectMoving, kDetectStatic | kDetectMoving);
    detector.forceActivationState(DISABLE_DEACTIVATION);

    const btScalar dt = 0.02f;
    world.stepSimulation(dt, 0, dt);
    float dir = 1;
    for (auto _ : state) {
        btVector3 at = mover.getWorldTransform().getOrigin();
        if (at.x() > 20) dir = -1;
        if (at.x() < -20) dir = 1;
        mover.setLinearVelocity(btVector3(3 * dir, mover.getLinearVelocity().y(), 0));
        detector.setWorldTransform(mover.getWorldTransform());
        world.stepSimulation(dt, 0, dt);
        benchmark::DoNotOptimize(mover.getWorldTransform().getOrigin().x());
    }
    world.removeCollisionObject(&detector);
    world.removeRigidBody(&mover);
    for (auto& o : volumes) world.removeCollisionObject(o.get());
    world.removeRigidBody(&ground);
}
BENCHMARK(BM_RawBulletTick)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_OverlapBox(benchmark::State& state) {
    Log::setEchoToStderr(false);
    World world;
    addVolumes(world, int(state.range(0)));
    PhysicsWorld& physics = world.module<PhysicsWorld>();
    physics.fixedStep(0.02f);
    int side = 1;
    while (side * side < state.range(0)) ++side;
    size_t hits = 0;
    int k = 0;
    for (auto _ : state) {
        // A 3 x 1 x 3 box (the door finder's size) at a different spot each time.
        Vec3 at{float(k % side) * 2.0f, 0, 10.0f + float((k / side) % side) * 2.0f};
        k = (k + 37) % int(state.range(0));
        auto found = physics.overlapBox(at, {1.5f, 0.5f, 1.5f});
        hits += found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["hits/query"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_OverlapBox)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
