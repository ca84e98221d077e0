// Physics costs: a fixed tick with many idle trigger volumes and one moving body, and one box
// overlap query among many colliders.
#include <benchmark/benchmark.h>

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
