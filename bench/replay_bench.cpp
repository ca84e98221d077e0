// Costs of recording and replaying, on the real mission scene (level 1, settled as in
// BM_MissionFrame, the player walking).
// BM_MissionFrameFed/<recorded>: one whole front-end frame through the feed, the walking input
//   changed every frame (a script's walk, the hardest case for the recorder), without (0) and
//   with (1) a recorder attached: the difference is what recording costs a frame.
// BM_RecorderFrame: the recorder's own work for such a frame alone (the frame, the steering, the
//   screen check, a checkpoint every Recorder::kCheckpointFrames frames), without the world's
//   frame. Goal: at most 1 % of a headless frame.
// BM_MissionFrameControls/<recorded>: the window's way: the pad's left stick turned a little every
//   frame and the mouse moved (position and movement, as SDL reports it) through the player's
//   controls, which move the on-screen joystick, then the frame; without (0) and with (1) a
//   recorder.
// BM_RecorderControlsFrame: the recorder's own work for such a frame: the two mouse events, the
//   joystick's move, the frame, a checkpoint every Recorder::kCheckpointFrames frames.
// BM_QuickDigest, BM_Digest: the checkpoint's digest and the full digest of that world.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "app/Controls.h"
#include "app/Feed.h"
#include "app/FrontEndGate.h"
#include "app/Recorder.h"
#include "app/StateReport.h"
#include "game/RegisterAll.h"
#include "mission/GameManager.h"
#include "platform/Digest.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

using namespace engine;

namespace {

struct Setup {
    Setup() {
        Log::setEchoToStderr(false);
        game::registerAll();
    }
} setup;

constexpr float kFrame = 1.0f / 60.0f;

std::filesystem::path scratch() {
    return std::filesystem::temp_directory_path() /
           ("nanaday-replay-bench-" + std::to_string(getpid()) + ".rep");
}

// The mission scene in level 1, settled, optionally recorded from its start.
struct Mission {
    std::unique_ptr<app::Recorder> recorder;
    std::unique_ptr<World> world;
    std::unique_ptr<app::FrontEndGate> gate;
    std::unique_ptr<app::Feed> feed;
    WalkingBody* walker = nullptr;

    explicit Mission(bool recorded) {
        World::Options options;
        options.assetsRoot = NANADAY_SCENES_DIR;
        std::unique_ptr<Host> host = std::make_unique<HeadlessHost>();
        app::WorldSetup ws;
        std::string error;
        if (recorded) {
            recorder = app::Recorder::create(scratch(), error);
            host = recorder->prepare(std::move(host), ws, "headless", NANADAY_SCENES_DIR);
        }
        options.host = std::move(host);
        world = std::make_unique<World>(std::move(options));
        world->settings().setInt("CurentLevel", 1);
        if (ws.beforeFirstScene) ws.beforeFirstScene(*world, "GamePlay");
        if (!world->loadSceneNow("GamePlay")) return;
        gate = std::make_unique<app::FrontEndGate>(*world);
        feed = std::make_unique<app::Feed>(*gate);
        if (recorder) recorder->attach(*feed);
        for (int i = 0; i < 600; ++i) feed->frame(kFrame);
        if (auto* gm = game::GameManager::instance.get()) gm->Timer = 1e7f;
        if (SceneObject* p = world->find("Player")) walker = p->getComponent<WalkingBody>();
    }
    ~Mission() {
        std::error_code ec;
        if (recorder) std::filesystem::remove(recorder->path(), ec);
    }
    bool ok() const { return feed && walker && world->timeScale() == 1.0f; }
};

// A new walking input every frame.
std::vector<Vec2> walkInCircles() {
    std::vector<Vec2> v;
    for (int i = 0; i < 628; ++i) v.emplace_back(std::cos(float(i) * 0.01f), std::sin(float(i) * 0.01f));
    return v;
}

void BM_MissionFrameFed(benchmark::State& state) {
    Mission m(state.range(0) != 0);
    if (!m.ok()) {
        state.SkipWithError("the level did not settle");
        return;
    }
    const auto circle = walkInCircles();
    uint64_t n = 0;
    for (auto _ : state) {
        m.feed->steerWalker(*m.walker, circle[n++ % circle.size()]);
        m.feed->frame(kFrame);
    }
}
BENCHMARK(BM_MissionFrameFed)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RecorderFrame(benchmark::State& state) {
    Mission m(true);
    if (!m.ok()) {
        state.SkipWithError("the level did not settle");
        return;
    }
    const auto circle = walkInCircles();
    uint64_t n = 0;
    for (auto _ : state) {
        m.recorder->walkerSteered(*m.walker, circle[n++ % circle.size()]);
        m.recorder->frameBegins(kFrame);
        m.recorder->frameEnded(true);
    }
}
BENCHMARK(BM_RecorderFrame)->Unit(benchmark::kNanosecond);

void BM_MissionFrameControls(benchmark::State& state) {
    Mission m(state.range(0) != 0);
    if (!m.ok()) {
        state.SkipWithError("the level did not settle");
        return;
    }
    app::Controls controls(*m.feed);
    controls.padConnected(0, "Bench pad");
    const auto circle = walkInCircles();
    uint64_t n = 0;
    for (auto _ : state) {
        Vec2 d = circle[n++ % circle.size()];
        controls.padAxis(app::PadAxis::LeftX, d.x);
        controls.padAxis(app::PadAxis::LeftY, d.y);
        Input::setMousePosition({640 + 100 * d.x, 360 + 100 * d.y});
        Input::moveMouse({d.x, d.y});
        controls.beforeFrame(kFrame);
        m.feed->frame(kFrame);
    }
    Input::reset();
}
BENCHMARK(BM_MissionFrameControls)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_RecorderControlsFrame(benchmark::State& state) {
    Mission m(true);
    SceneObject* knob = m.world ? m.world->findByPath("HUD/JoystickBase/Joystick") : nullptr;
    Joystick* stick = knob ? knob->getComponent<Joystick>() : nullptr;
    if (!m.ok() || !stick) {
        state.SkipWithError("the level did not settle");
        return;
    }
    const auto circle = walkInCircles();
    uint64_t n = 0;
    InputEvent position, move;
    position.kind = InputEvent::Kind::MousePosition;
    move.kind = InputEvent::Kind::MouseMove;
    for (auto _ : state) {
        Vec2 d = circle[n++ % circle.size()];
        position.position = {640 + 100 * d.x, 360 + 100 * d.y};
        move.position = d;
        Input::inject(position);
        Input::inject(move);
        m.recorder->stickDragged(*stick, d);
        m.recorder->frameBegins(kFrame);
        m.recorder->frameEnded(true);
    }
    Input::reset();
}
BENCHMARK(BM_RecorderControlsFrame)->Unit(benchmark::kNanosecond);

void BM_QuickDigest(benchmark::State& state) {
    Mission m(false);
    if (!m.ok()) {
        state.SkipWithError("the level did not settle");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(quickDigest(*m.world));
}
BENCHMARK(BM_QuickDigest)->Unit(benchmark::kMicrosecond);

void BM_Digest(benchmark::State& state) {
    Mission m(false);
    if (!m.ok()) {
        state.SkipWithError("the level did not settle");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(app::gameDigest(*m.world).value);
}
BENCHMARK(BM_Digest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
