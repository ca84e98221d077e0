#include "app/Runner.h"

#include <csignal>
#include <iostream>

#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/Script.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace app {

namespace {
volatile std::sig_atomic_t gStop = 0;
extern "C" void onStopSignal(int) { gStop = 1; }
}  // namespace

void installStopSignals() {
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
}

bool stopRequested() { return gStop != 0; }

std::filesystem::path findScenesDir(const Options& options, const std::filesystem::path& exe) {
    if (!options.scenesDir.empty()) return options.scenesDir;
    std::error_code ec;
    auto installed = exe.parent_path().parent_path() / "share" / "nanaday" / "scenes";
    if (std::filesystem::exists(installed / "build.json", ec)) return installed;
    return NANADAY_SCENES_DIR;
}

engine::NetworkReachability networkFromOption(const std::string& value) {
    using engine::NetworkReachability;
    if (value == "none") return NetworkReachability::NotReachable;
    if (value == "mobile") return NetworkReachability::ViaCarrierDataNetwork;
    if (value == "wifi") return NetworkReachability::ViaLocalAreaNetwork;
    return engine::anyNetworkInterfaceUp() ? NetworkReachability::ViaLocalAreaNetwork : NetworkReachability::NotReachable;
}

int runHeadless(const Options& options, const std::filesystem::path& exe) {
    auto host = headlessHost(options);
    std::unique_ptr<Script> script;
    if (!options.script.empty()) {
        std::string error;
        script = Script::load(options.script, error);
        if (!script) {
            engine::Log::error(error);
            return 2;
        }
        host->defaultPopupAnswer = std::nullopt;  // the script answers popups
    }
    std::unique_ptr<engine::World> started = startWorld(options, exe, std::move(host), true);
    if (!started) return 1;
    engine::World& world = *started;
    // As in the window: no game time passes while a full-screen ad is open.
    FrontEndGate gate(world);
    if (script) {
        ScriptResult r = script->run(gate);
        // Tells whoever watches the log (a test about to interrupt us) that the steps are behind us.
        if (options.frames)
            engine::Log::info("Script " + options.script + ": steps done; running " + std::to_string(*options.frames) +
                              " more frames");
        for (long i = 0; options.frames && i < *options.frames && !stopRequested(); ++i)
            gate.frame(1.0f / 60.0f);
        world.settings().flush();
        for (auto& f : r.failures) engine::Log::error(f);
        engine::Log::info("Script " + options.script + ": " + std::to_string(r.steps) + " steps, " +
                          (r.ok ? "all held" : std::to_string(r.failures.size()) + " failed") + " (" +
                          std::to_string(world.frameCount()) + " frames, " +
                          std::to_string(static_cast<long>(world.unscaledTime())) + " s of play)");
        return r.ok ? 0 : 1;
    }
    long frames = options.frames.value_or(600);
    for (long i = 0; i < frames && !stopRequested(); ++i) gate.frame(1.0f / 60.0f);
    std::string held = gate.heldFrames()
                           ? " (" + std::to_string(gate.heldFrames()) + " of them held by a full-screen ad)"
                           : "";
    engine::Log::info("Ran " + std::to_string(frames) + " frames" + held + "; scene \"" +
                      world.activeSceneName() + "\"");
    world.settings().flush();
    return 0;
}

}  // namespace app
