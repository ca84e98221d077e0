// Sound benchmarks. Targets on the project machine: mixing 32 voices costs at most 2 % of one core
// per second of audio (core_% below), with no allocation on the audio side; synthesising the
// whole sound bank at start-up takes at most 200 ms.

#include <benchmark/benchmark.h>

#include "app/audio/Mixer.h"
#include "app/audio/SoundBank.h"
#include "bench/CountingAllocator.h"
#include "platform/Log.h"

using namespace app::audio;

namespace {

const SoundBank& bank() {
    static const SoundBank b;
    return b;
}

// 32 voices of the game's own sounds, as many loops as one-shots, at pitches from 0.8 to 1.9,
// across the three buses and the stereo field; rendered in the device's 512-frame blocks.
void Mix32Voices(benchmark::State& state) {
    engine::Log::setEchoToStderr(false);
    Mixer mixer;
    const char* names[] = {"CarEngine", "Washing", "Television", "BusIdle",
                           "DayMusic",  "Water",   "Sting",      "LevelComplete"};
    for (uint32_t v = 1; v <= 32; ++v) {
        MixCommand c;
        c.kind = MixCommand::Kind::Start;
        c.voice = v;
        c.sound = bank().find(names[v % 8]);
        c.loop = true;  // they keep playing however long the benchmark runs
        c.pitch = 0.8f + 0.035f * float(v);
        c.pan = float(int(v % 5) - 2) * 0.4f;
        c.bus = uint8_t(v % 3);
        c.gain = 0.1f;
        mixer.post(c);
    }
    std::vector<float> out(2 * 512);
    mixer.render(out.data(), 512);
    uint64_t allocations = bench::allocationCount();
    for (auto _ : state) {
        mixer.render(out.data(), 512);
        benchmark::DoNotOptimize(out.data());
    }
    if (bench::allocationCount() != allocations) state.SkipWithError("the mixer allocated while rendering");
    if (mixer.activeVoices() != 32) state.SkipWithError("not 32 voices");
    double audioSeconds = double(state.iterations()) * 512 / kSampleRate;
    // Time spent per second of audio, as a percentage of one core.
    state.counters["core_%"] =
        benchmark::Counter(audioSeconds / 100, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(Mix32Voices)->MinTime(1.0);

void SynthesiseTheSoundBank(benchmark::State& state) {
    engine::Log::setEchoToStderr(false);
    for (auto _ : state) {
        SoundBank b;
        benchmark::DoNotOptimize(b.find("DayMusic"));
    }
}
BENCHMARK(SynthesiseTheSoundBank)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
