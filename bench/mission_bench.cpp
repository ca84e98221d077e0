// One frame of the mission controller's countdown with its display. Target: at most 300 ns, and no
// heap allocation in a frame whose displayed text does not change.

#include <benchmark/benchmark.h>

#include "bench/CountingAllocator.h"
#include "mission/GameManager.h"
#include "game/RegisterAll.h"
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
    auto& o = world.createObject("GameManager");
    o.setActive(false);
    auto& gm = o.addComponent<game::GameManager>();
    gm.timertxt = Ref<Text>(&timer);
    gm.GameWinPanel = win.ref();
    o.setActive(true);
    world.frame(0.0f);  // start
    gm.Timer = 1e5f;           // far from the time-out
    world.frame(1.0f / 60);    // each update below counts down by this frame's time
    uint64_t allocs = bench::allocationCount();
    uint64_t unchanged = 0;
    std::string last = timer.text;
    for (auto _ : state) {
        gm.update();  // the controller's frame: count down by the frame time, format, compare
        if (timer.text == last) ++unchanged;
        else last = timer.text;
    }
    // `last` copies the text when it changes (about once a second of game time): those copies are
    // the benchmark's, not the controller's, and they fit the string's buffer after the first.
    state.counters["allocs"] = benchmark::Counter(double(bench::allocationCount() - allocs));
    state.counters["frames_with_same_text"] = benchmark::Counter(double(unchanged));
}
BENCHMARK(BM_CountdownFrame);

}  // namespace

BENCHMARK_MAIN();
