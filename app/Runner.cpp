/*
 * Runs the game without a window and holds the process-level helpers around such a run: signals,
 * standard streams, paths and exit codes. A headless run either hands over to a replay or builds a
 * host, a world on it, a gate and a feed, then pushes frames through the feed from a script or a
 * plain count. Signals only set a shared flag, which the frame loops poll, so an interrupted run
 * still finishes its recording, mix and progress. The feed and the sound refer to the world, so it
 * is created before them and outlives them.
 */
#include "app/Runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "app/Controls.h"
#include "app/Feed.h"
#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/Recorder.h"
#include "app/Replay.h"
#include "app/Script.h"
#include "app/StateReport.h"
#include "app/audio/GameAudio.h"
#include "platform/Log.h"
#include "platform/World.h"

namespace app {

namespace {
volatile std::sig_atomic_t gStop = 0;
// Keeps the first signal only, so a later one does not change the exit status. Setting a flag is
// about all a signal handler may do.
extern "C" void onStopSignal(int signal) {
    if (gStop == 0) gStop = signal;
}
}  // namespace

void installProcessSignals() {
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    // Interrupted reads and writes resume instead of failing with EINTR, so a stop is noticed only
    // where stopRequested is polled.
    stop.sa_flags = SA_RESTART;
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &stop, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Writing to a closed pipe then fails with EPIPE instead of killing the process before
    // progress is saved.
    sigaction(SIGPIPE, &ignore, nullptr);
}

// Must run before other files are opened: open returns the lowest free descriptor, so with 2
// closed a recording could become descriptor 2 and receive error output. Going upwards, the open
// usually lands on fd itself and needs no dup2.
void guardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

bool stopRequested() {
    return gStop != 0;
}
int stopSignal() {
    return gStop;
}

// An explicit option wins unchecked. Otherwise /opt/game/bin/nanaday gives
// /opt/game/share/nanaday/scenes.
std::filesystem::path findScenesDir(const Options& options, const std::filesystem::path& exe) {
    if (!options.scenesDir.empty()) return options.scenesDir;
    return exe.parent_path().parent_path() / "share" / "nanaday" / "scenes";
}

std::filesystem::path executablePath(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && self.is_absolute()) return self;
    return std::filesystem::absolute(argv0 ? argv0 : "nanaday", ec);
}

// Any other value, the empty one included, asks the machine, and an interface that is up then
// counts as a local network, never as a carrier one.
engine::NetworkReachability networkFromOption(const std::string& value) {
    using engine::NetworkReachability;
    if (value == "none") return NetworkReachability::NotReachable;
    if (value == "mobile") return NetworkReachability::ViaCarrierDataNetwork;
    if (value == "wifi") return NetworkReachability::ViaLocalAreaNetwork;
    return engine::anyNetworkInterfaceUp() ? NetworkReachability::ViaLocalAreaNetwork
                                           : NetworkReachability::NotReachable;
}

// Unsaved progress replaces even a failing status, so this must come last.
int finishRun(engine::World& world, int status) {
    world.settings().flush();
    if (world.settings().unsaved()) {
        engine::Log::error("Progress of this run was not saved: " + world.settings().writeProblem());
        return kExitUnsaved;
    }
    return status;
}

// The shell's convention: SIGINT (2) gives 130, SIGTERM (15) gives 143, whatever status the run
// had.
int exitStatus(int status) {
    if (int s = stopSignal()) return 128 + s;
    return status;
}

int runHeadless(const Options& options, const std::filesystem::path& exe) {
    if (!options.replay.empty()) return runReplay(options, exe);
    std::unique_ptr<Script> script;
    if (!options.script.empty()) {
        std::string error;
        script = Script::load(options.script, error);
        if (!script) {
            engine::Log::error(error);
            return 2;
        }
    }
    std::unique_ptr<Recorder> recorder;
    if (!options.record.empty()) {
        std::string error;
        recorder = Recorder::create(options.record, error);
        if (!recorder) {
            engine::Log::error(error);
            return 2;
        }
    }
    auto headless = headlessHost(options);
    if (script) headless->defaultPopupAnswer = std::nullopt;  // the script answers popups
    // Leaves headless null, so settings on the headless host must be made before this.
    std::unique_ptr<engine::Host> host = std::move(headless);
    WorldSetup setup;
    // Must precede startWorld, which takes both the returned host and the setup; what the run sees
    // during the first scene's load belongs in the recording too.
    if (recorder) host = recorder->prepare(std::move(host), setup, "headless", findScenesDir(options, exe));
    std::unique_ptr<engine::World> started = startWorld(options, exe, std::move(host), setup);
    if (!started) return 1;
    engine::World& world = *started;
    // As in the window: no game time passes while a full-screen ad is open.
    FrontEndGate gate(world);
    Feed feed(gate);
    // Attached before anything is fed, so the recording has the first action.
    if (recorder) recorder->attach(feed);
    std::unique_ptr<audio::GameAudio> sound;
    if (!options.audioOut.empty()) {
        std::string error;
        sound = std::make_unique<audio::GameAudio>(world, findScenesDir(options, exe));
        if (!sound->renderTo(options.audioOut, error)) {
            engine::Log::error("--audio-out: " + error);
            return 2;
        }
        gate.setFrameObserver([&sound](float dt, bool held) { sound->afterFrame(dt, held); });
    }
    // The mix is complete when the run ends; a file that could not be written fails the run.
    auto soundWritten = [&sound] {
        std::string error;
        if (!sound || sound->finish(error)) return true;
        engine::Log::error("--audio-out: " + error);
        return false;
    };
    // The end of every headless run: the recording, the mix, and what --digest and --world-state ask for.
    auto finish = [&](int status) {
        // An earlier failure status is kept; a failure here only turns 0 into 1.
        std::string error;
        if (recorder && !recorder->finish(world, error)) {
            engine::Log::error(error);
            status = status ? status : 1;
        }
        if (!soundWritten() || !reportState(world, options.digest, options.worldState))
            status = status ? status : 1;
        return finishRun(world, status);
    };
    // The player's options (options.json beside the progress, and the overlay a script opens)
    // reach the mix as they do in a window.
    std::optional<Controls> controls;
    if (script || sound) controls.emplace(feed);
    if (sound)
        controls->setOptionsApplier([&sound](const PlayerOptions& o) {
            // Percent to a factor: 80 becomes 0.8.
            sound->setPlayerVolumes(float(o.masterVolume) / 100.0f, float(o.musicVolume) / 100.0f);
        });
    if (script) {
        ScriptResult r = script->run(feed, *controls, stopRequested);
        // Tells whoever watches the log (a test about to interrupt us) that the steps are behind us.
        if (options.frames && !r.interrupted && !r.quit)
            engine::Log::info("Script " + options.script + ": steps done; running " +
                              std::to_string(*options.frames) + " more frames");
        // Extra frames run only when a count was given; the default of 600 below does not apply to
        // scripts.
        for (long i = 0;
             !r.interrupted && !r.quit && options.frames && i < *options.frames && !stopRequested(); ++i)
            feed.frame(1.0f / 60.0f);
        for (auto& f : r.failures) engine::Log::error(f);
        std::string outcome = r.ok ? "all held" : std::to_string(r.failures.size()) + " failed";
        if (r.interrupted) outcome += "; stopped by a signal";
        if (r.quit) outcome += "; the player quit";
        engine::Log::info("Script " + options.script + ": " + std::to_string(r.steps) + " steps, " + outcome +
                          " (" + std::to_string(world.frameCount()) + " frames, " +
                          std::to_string(static_cast<long>(world.unscaledTime())) + " s of play)");
        // A player quitting still counts as success if every step held; an interruption does not.
        return finish(r.ok && !r.interrupted ? 0 : 1);
    }
    // 600 frames of 1/60 s are 10 s of game time, however long they take to run.
    long frames = options.frames.value_or(600);
    long ran = 0;
    for (; ran < frames && !stopRequested(); ++ran) feed.frame(1.0f / 60.0f);
    // Held frames are included in ran, since each was fed even though the world stood still.
    std::string held = gate.heldFrames()
                           ? " (" + std::to_string(gate.heldFrames()) + " of them held by a full-screen ad)"
                           : "";
    engine::Log::info("Ran " + std::to_string(ran) + " frames" + held + "; scene \"" +
                      world.activeSceneName() + "\"" + (stopRequested() ? " (stopped by a signal)" : ""));
    return finish(0);
}

}  // namespace app
