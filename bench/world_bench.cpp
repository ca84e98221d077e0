// The mission scene as the game loads it: parse, assets (meshes included) and instantiation.
// Target: at most 30 ms. (Its frames are measured by mission_bench's BM_MissionFrame.)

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

}  // namespace

BENCHMARK_MAIN();
