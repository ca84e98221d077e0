// Engine core benchmarks. Targets on the project machine: at most 30 ns per updated component per
// frame and no heap allocation in a steady-state frame; at most 50 ms to parse and instantiate a
// 5,000-object scene; at most 100 ns per delayed call or sequence resume.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/CountingAllocator.h"
#include "platform/FieldCodecs.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"
#include "platform/World.h"

using namespace engine;

namespace {

class Spinner : public Component {
public:
    float angle = 0;
    float speed = 90;
    int fired = 0;
    void update() override { angle += speed * Time::deltaTime(); }
    void Tick() { ++fired; }
    TimedSequence everyFrame() {
        for (;;) {
            ++fired;
            co_await NextFrame{};
        }
    }
    static void reflect() {
        Reflect<Spinner>("Spinner")
            .field("speed", &Spinner::speed)
            .field("angle", &Spinner::angle)
            .op("Tick", &Spinner::Tick);
    }
};

struct Quiet {
    Quiet() {
        Log::setEchoToStderr(false);
        Spinner::reflect();
    }
} quiet;

void BM_FrameUpdate(benchmark::State& state) {
    World world;
    auto n = state.range(0);
    for (int64_t i = 0; i < n; ++i) world.createObject("O").addComponent<Spinner>();
    world.runFrames(3);
    uint64_t allocs = bench::allocationCount();
    for (auto _ : state) world.frame(1.0f / 60);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench::allocationCount() - allocs) / double(state.iterations()));
    state.SetItemsProcessed(state.iterations() * n);  // items_per_second: updated components
}
BENCHMARK(BM_FrameUpdate)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The floor BM_FrameUpdate is measured against: the same objects in the same world, updated by a
// plain loop of one virtual call each (goal: a frame costs at most 1.5 times this).
void BM_PlainVirtualLoop(benchmark::State& state) {
    World world;
    auto n = state.range(0);
    std::vector<Component*> components;
    for (int64_t i = 0; i < n; ++i) components.push_back(&world.createObject("O").addComponent<Spinner>());
    world.runFrames(3);
    for (auto _ : state)
        for (Component* c : components) c->update();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainVirtualLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);

std::string sceneText(int64_t n) {
    Json objects = Json::array();
    int64_t made = 0;
    for (int64_t g = 0; made < n; ++g) {
        Json group = {
            {"name", "Group" + std::to_string(g)}, {"position", {g, 0, 0}}, {"children", Json::array()}};
        ++made;
        for (int k = 0; k < 9 && made < n; ++k, ++made)
            group["children"].push_back(
                {{"name", "Item" + std::to_string(k)},
                 {"tag", "Trigger"},
                 {"position", {0, k, 0}},
                 {"rotation", {0, 90, 0}},
                 {"components", {{{"type", "Spinner"}, {"fields", {{"speed", k * 10}}}}}}});
        objects.push_back(group);
    }
    return Json{{"objects", objects}}.dump();
}

void BM_LoadScene(benchmark::State& state) {
    std::string text = sceneText(state.range(0));
    AssetDB assets;
    for (auto _ : state) {
        auto r = parseSceneText(text, "bench.json", assets);
        if (!r.ok()) state.SkipWithError("scene did not load");
        World world;
        world.adoptScene(std::move(r.root), "Bench");
        benchmark::DoNotOptimize(world.sceneRoot().childCount());
    }
}
BENCHMARK(BM_LoadScene)->Arg(5000)->Unit(benchmark::kMillisecond);

// A scene loaded again: the parsed form (kept by the world's scene cache) copied and adopted.
void BM_LoadSceneCached(benchmark::State& state) {
    World world;
    world.assets().addScene("Bench", sceneText(state.range(0)));
    if (!world.loadSceneNow("Bench")) state.SkipWithError("scene did not load");
    for (auto _ : state) {
        auto r = world.scenes().stage("Bench");
        if (!r.ok()) state.SkipWithError("scene did not load");
        world.adoptScene(std::move(r.root), "Bench");
        benchmark::DoNotOptimize(world.sceneRoot().childCount());
    }
    state.counters["parses"] = world.scenes().parses();
}
BENCHMARK(BM_LoadSceneCached)->Arg(5000)->Unit(benchmark::kMillisecond);

// The same scene text through the JSON library alone: the floor under BM_LoadScene.
void BM_JsonParseOnly(benchmark::State& state) {
    std::string text = sceneText(state.range(0));
    for (auto _ : state) {
        Json doc = Json::parse(text);
        benchmark::DoNotOptimize(doc.size());
    }
}
BENCHMARK(BM_JsonParseOnly)->Arg(5000)->Unit(benchmark::kMillisecond);

// One delayed call scheduled and fired per iteration (1,000 per frame).
void BM_DelayedCall(benchmark::State& state) {
    World world;
    auto& s = world.createObject("O").addComponent<Spinner>();
    world.runFrames(2);
    constexpr int kPerFrame = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kPerFrame; ++i) s.invoke("Tick", 0.0f);
        world.frame(1.0f / 60);
    }
    state.SetItemsProcessed(state.iterations() * kPerFrame);
    benchmark::DoNotOptimize(s.fired);
}
BENCHMARK(BM_DelayedCall)->Unit(benchmark::kMicrosecond);

// 1,000 sequences resumed once per frame.
void BM_SequenceResume(benchmark::State& state) {
    World world;
    constexpr int kSequences = 1000;
    auto& s = world.createObject("O").addComponent<Spinner>();
    s.speed = 0;
    for (int i = 0; i < kSequences; ++i) s.startSequence(s.everyFrame());
    world.runFrames(2);
    uint64_t allocs = bench::allocationCount();
    for (auto _ : state) world.frame(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * kSequences);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(double(bench::allocationCount() - allocs) / double(state.iterations()));
}
BENCHMARK(BM_SequenceResume)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
