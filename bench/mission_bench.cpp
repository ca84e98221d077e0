// Mission costs. BM_CountdownFrame: one frame of the mission controller's countdown with its
// display (at most 300 ns, no heap allocation while the displayed text does not change).
// BM_MissionFrame/<level>: one whole frame of the real mission scene in that level, settled (ten
// seconds after the level started, the player standing), with the heap allocations per frame and
// the median and 99th percentile of the single frames' times. Goals: p50 at most 5 µs in every
// level and no allocation in a steady frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/CountingAllocator.h"
#include "cutscenes/TimelineController.h"
#include "game/RegisterAll.h"
#include "mission/GameManager.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/World.h"

using namespace engine;

namespace {

struct Setup {
    Setup() {
        Log::setEchoToStderr(false);
        game::registerAll();
    }
} setup;

void BM_CountdownFrame(benchmark::State& state) {
    World world;
    auto& timerObject = world.createObject("Timer");
    auto& timer = timerObject.addComponent<Text>();
    auto& win = world.createObject("Win");
    win.setActive(false);
    auto& button = world.createObject("ActionBtn");  // the scene contract's: it takes the opening cutscene
    button.addComponent<game::TimelineController>();
    auto& o = world.createObject("GameManager");
    o.setActive(false);
    auto& gm = o.addComponent<game::GameManager>();
    gm.timertxt = Ref<Text>(&timer);
    gm.GameWinPanel = win.ref();
    gm.ActionBtn = button.ref();
    o.setActive(true);
    world.frame(0.0f);       // start
    gm.Timer = 1e5f;         // far from the time-out
    world.frame(1.0f / 60);  // each update below counts down by this frame's time
    uint64_t allocs = bench::allocationCount();
    uint64_t unchanged = 0;
    std::string last = timer.text;
    for (auto _ : state) {
        gm.update();  // the controller's frame: count down by the frame time, format, compare
        if (timer.text == last)
            ++unchanged;
        else
            last = timer.text;
    }
    // `last` copies the text when it changes (about once a second of game time): those copies are
    // the benchmark's, not the controller's, and they fit the string's buffer after the first.
    state.counters["allocs"] = benchmark::Counter(double(bench::allocationCount() - allocs));
    state.counters["frames_with_same_text"] = benchmark::Counter(double(unchanged));
}
BENCHMARK(BM_CountdownFrame);

void BM_MissionFrame(benchmark::State& state) {
    const int level = int(state.range(0));
    World::Options options;
    options.assetsRoot = NANADAY_SCENES_DIR;
    World world(std::move(options));
    world.settings().setInt("CurentLevel", level);
    if (!world.loadSceneNow("GamePlay")) {
        state.SkipWithError("the mission scene did not load");
        return;
    }
    constexpr float kFrame = 1.0f / 60.0f;
    world.runFrames(600, kFrame);  // the opening cutscene and the first steps settle
    game::GameManager* gm = game::GameManager::instance.get();
    if (!gm || world.timeScale() != 1.0f) {
        state.SkipWithError("the level did not settle");
        return;
    }
    gm->Timer = 1e7f;  // the countdown never runs out while we measure

    std::vector<float> samples(size_t(1) << 21);
    size_t taken = 0;
    uint64_t allocs = bench::allocationCount();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        world.frame(kFrame);
        auto t1 = std::chrono::steady_clock::now();
        if (taken < samples.size())
            samples[taken++] = std::chrono::duration<float, std::micro>(t1 - t0).count();
    }
    state.counters["allocs"] =
        benchmark::Counter(double(bench::allocationCount() - allocs) / double(state.iterations()));
    std::sort(samples.begin(), samples.begin() + long(taken));
    if (taken) {
        state.counters["p50_us"] = samples[taken / 2];
        state.counters["p99_us"] = samples[std::min(taken - 1, taken * 99 / 100)];
    }
}
BENCHMARK(BM_MissionFrame)->DenseRange(0, 14)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
