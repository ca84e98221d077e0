// The mission scene as the game loads it: parse, assets (meshes included) and instantiation, and
// one headless frame of a level in it. Targets: a load of at most 30 ms; frames no dearer with
// the house, the town and the people than without them.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "game/RegisterAll.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

namespace {

struct Setup {
    Setup() {
        Log::setEchoToStderr(false);
        game::registerAll();
    }
} setup;

// NANADAY_BENCH_SCENES points at another scenes folder, to compare with an older world.
World::Options options() {
    World::Options o;
    const char* other = std::getenv("NANADAY_BENCH_SCENES");
    o.assetsRoot = other ? other : NANADAY_SCENES_DIR;
    return o;
}

// A fresh world each time, so every asset is read and decoded again.
void BM_LoadMissionScene(benchmark::State& state) {
    for (auto _ : state) {
        World world(options());
        world.settings().setInt("CurentLevel", 1);
        if (!world.loadSceneNow("GamePlay")) state.SkipWithError("GamePlay did not load");
    }
}
BENCHMARK(BM_LoadMissionScene)->Unit(benchmark::kMillisecond);

// One frame of level `range(0)` a few seconds in (headless: 1/60 s, no drawing).
void BM_MissionFrame(benchmark::State& state) {
    World world(options());
    world.settings().setInt("CurentLevel", int(state.range(0)));
    if (!world.loadSceneNow("GamePlay")) state.SkipWithError("GamePlay did not load");
    world.runFrames(300, 1.0f / 60);
    for (auto _ : state) world.frame(1.0f / 60);
}
BENCHMARK(BM_MissionFrame)->Arg(1)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
