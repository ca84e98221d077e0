/*
 * Plays a loaded recording back through a Feed and judges whether the world follows it. runReplay
 * loads the file, turns away a mismatch, builds the world around a ReplayHost and then loops:
 * gather moves the observations behind an action into `seen`, apply performs the action, and
 * checkSeen looks for observations left over. The host, the load hook and the frame check draw on
 * that one `seen`, so gather has to run before the action it serves, and once before the world
 * starts. A mismatch is latched by diverge while playing goes on, and it decides the exit status
 * at the end.
 */
#include "app/Replay.h"

#include <algorithm>
#include <deque>

#include "app/Feed.h"
#include "app/FrontEndGate.h"
#include "app/GameWorld.h"
#include "app/Recorder.h"
#include "app/ReplayFile.h"
#include "app/Runner.h"
#include "app/StateReport.h"
#include "app/UiInput.h"
#include "app/audio/GameAudio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/StoredSettings.h"
#include "platform/Ui.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

namespace app {

namespace {

// What the recorded run saw while one action ran: the observations that follow it in the file.
struct Seen {
    // The queues are emptied from the front as the game asks. An entry left after the action means
    // the recorded game asked more often; a question at an empty queue means it asked less.
    std::deque<uint64_t> network;
    std::deque<int64_t> clock;
    // A negative entry stands for a host that gave no answer; 0 and up is the answer itself.
    std::deque<int64_t> popup;
    int loadsTaken = 0;
    // Stays false unless a Held observation follows the action; frame() compares it with what the
    // feed did.
    bool held = false;
    std::optional<ReplayEvent> checkpoint;
};

// Where an object stands in the tree: address[0] picks the root (1 is the persistent one, anything
// else the scene's), and the rest are child indices from there. The path supplies the name
// expected at the end of the walk.
struct Target {
    std::vector<uint32_t> address;
    std::string path;
};

// Declared ahead because ReplayHost keeps a reference to it. The host's members that call into it
// are defined below Replayer, where the type is complete.
class Replayer;

// The recording's host as the game saw it: its identity and screen from the header, and its
// answers, in the order they were given.
class ReplayHost : public engine::Host {
public:
    // Keeps references to the header and the replayer, so the ReplayFile and the Replayer both
    // have to outlive the host.
    ReplayHost(const ReplayHeader& h, std::filesystem::path saveDir, Replayer& replayer)
        : header_(h),
          saveDir_(std::move(saveDir)),
          replayer_(replayer),
          width(h.screenWidth),
          height(h.screenHeight) {}

    std::filesystem::path saveDirectory() const override { return saveDir_; }
    engine::NetworkReachability reachability() const override;
    // Nothing leaves a replay; what the game asked to open is in the log, as in the recording.
    void openUrl(const std::string& address) override;
    std::string packageIdentifier() const override { return header_.package; }
    engine::RuntimePlatform platform() const override { return header_.platform; }
    int screenWidth() const override { return width; }
    int screenHeight() const override { return height; }
    std::chrono::system_clock::time_point now() const override;
    engine::AdsNetworkConfig adsConfig() const override { return header_.ads; }
    std::optional<int> popupAnswer(engine::PopupKind kind) override;
    bool isHeadless() const override { return header_.hostHeadless; }

private:
    const ReplayHeader& header_;
    std::filesystem::path saveDir_;
    Replayer& replayer_;

public:
    // Public because Replayer::apply writes them on a Screen event; the game reads them through
    // screenWidth and screenHeight.
    int width, height;
};

// The state of one playback: the observations pending for the current action, the targets defined
// so far, the time played, counts for the summary and the first difference. The host's questions
// arrive from inside the calls that apply makes, or from startWorld for the opening batch.
class Replayer {
public:
    Replayer(const ReplayFile& file, std::string label) : file_(file), label_(std::move(label)) {}

    const ReplayHeader& header() const { return file_.header(); }
    Seen seen;
    GameLogCounter log;
    // Not owned: runReplay takes the address before it moves the host into startWorld.
    ReplayHost* host = nullptr;
    audio::GameAudio* sound = nullptr;  // the replay's mix, when it makes one

    // ---- the host's questions
    engine::NetworkReachability network() {
        if (!seen.network.empty()) {
            lastNetwork_ = static_cast<engine::NetworkReachability>(seen.network.front());
            seen.network.pop_front();
        } else {
            // With no recorded answer left, the last one given is repeated so that the game can
            // carry on. Before the first answer that is ViaLocalAreaNetwork.
            diverge("the game asked the host for the network more often than in the recording");
        }
        return lastNetwork_;
    }
    // Recorded entries are microseconds counted from the header's clock: a header of 1000000 and
    // an entry of 250 give 1000250. With the queue empty, the time is the sum of the frames played
    // so far, which keeps the replay independent of the machine's clock.
    std::chrono::system_clock::time_point clock() {
        int64_t at = elapsedMicros_;
        if (!seen.clock.empty()) {
            at = seen.clock.front();
            seen.clock.pop_front();
        } else {
            diverge("the game asked the host for the time more often than in the recording");
        }
        return std::chrono::system_clock::time_point(std::chrono::microseconds(header().clockMicros + at));
    }
    std::optional<int> popupAnswer() {
        if (seen.popup.empty()) {
            diverge("the game opened a popup the recording did not have");
            return std::nullopt;
        }
        int64_t a = seen.popup.front();
        seen.popup.pop_front();
        return a < 0 ? std::nullopt : std::optional<int>(static_cast<int>(a));
    }
    // The world's load hook. It ignores whether the load is done and goes by the recording: with
    // two loads recorded for an action it says yes twice, then no until the next gather.
    bool loadTaken(bool) {
        if (seen.loadsTaken == 0) return false;
        --seen.loadsTaken;
        return true;
    }

    // ---- playing
    // Moves the observations after the current action into `seen`.
    void gather(ReplayFile::Cursor& cursor) {
        // Starts from nothing, so that what the previous action left over cannot answer a question
        // of this one.
        seen = Seen{};
        ReplayEvent o;
        // Looks before it takes: the event that ends the run of observations is the next action
        // and has to stay for the loop in runReplay.
        while (cursor.peek(o) && isObservation(o.tag)) {
            cursor.next(o);
            switch (o.tag) {
                case ReplayTag::Network:
                    seen.network.push_back(o.n[0]);
                    break;
                case ReplayTag::Clock:
                    seen.clock.push_back(o.signedAt(0));
                    break;
                case ReplayTag::HostPopup:
                    seen.popup.push_back(o.signedAt(0));
                    break;
                case ReplayTag::LoadReady:
                    ++seen.loadsTaken;
                    break;
                case ReplayTag::Held:
                    seen.held = true;
                    break;
                case ReplayTag::Checkpoint:
                    seen.checkpoint = o;
                    break;
                default:
                    break;
            }
        }
    }

    // After an action: what the recording saw and the replay did not.
    void checkSeen(const char* during) {
        // The opposite case, a question without a recorded answer, was noted by network(), clock()
        // or popupAnswer() when it was asked.
        if (!seen.network.empty() || !seen.clock.empty() || !seen.popup.empty())
            diverge(std::string("the recorded game asked its host more during ") + during +
                    " than the replay did");
        if (seen.loadsTaken)
            diverge(std::string("the recording took a background load during ") + during +
                    ", the replay had none waiting");
    }

    // Performs one recorded action. The log counter is armed around presses, choices, popups, ads,
    // minimising, questions and frames, while injected input and steering go uncounted. Arming it
    // elsewhere than the recorder does would change the line count and hash, and the checkpoints
    // would no longer agree.
    void apply(const ReplayEvent& e, Feed& feed) {
        engine::World& world = feed.world();
        if (auto input = toInputEvent(e)) {
            ++inputs_;
            engine::Input::inject(*input);
            return;
        }
        switch (e.tag) {
            case ReplayTag::Frame:
                // Kept for FrameAgain, which carries no time of its own: 600 frames of equal
                // length can be one Frame and 599 FrameAgain.
                lastDelta_ = e.f[0];
                frame(feed);
                return;
            case ReplayTag::FrameAgain:
                frame(feed);
                return;
            case ReplayTag::Target:
                // An id is a position in this list. The loader has checked that ids come as 0, 1,
                // 2 and so on, so appending puts target 3 at index 3.
                targets_.push_back({e.address, e.text});
                return;
            case ReplayTag::Press:
                // When the button is not found, component has already noted the difference and the
                // action is skipped. The cases below work the same way.
                if (auto* b = component<engine::Button>(world, e.n[0], "pressed", "button")) {
                    ++presses_;
                    log.arm(true);
                    feed.press(*b);
                    log.arm(false);
                }
                return;
            case ReplayTag::Choose:
                if (auto* d = component<engine::Dropdown>(world, e.n[0], "chose from", "drop-down list")) {
                    ++presses_;
                    log.arm(true);
                    feed.choose(*d, static_cast<int>(e.n[1]));
                    log.arm(false);
                }
                return;
            case ReplayTag::Stick:
                if (auto* s = component<engine::Joystick>(world, e.n[0], "dragged", "joystick")) {
                    ++steering_;
                    feed.dragStick(*s, {e.f[0], e.f[1]});
                }
                return;
            case ReplayTag::StickRelease:
                if (auto* s = component<engine::Joystick>(world, e.n[0], "let go of", "joystick")) {
                    ++steering_;
                    feed.releaseStick(*s);
                }
                return;
            case ReplayTag::Car:
                if (auto* c = component<engine::CarControls>(world, e.n[0], "steered", "car controls")) {
                    ++steering_;
                    feed.setCarControls(*c, e.f[0], e.f[1], e.f[2]);
                }
                return;
            case ReplayTag::CarRelease:
                if (auto* c = component<engine::CarControls>(world, e.n[0], "let go of", "car controls")) {
                    ++steering_;
                    feed.releaseCarControls(*c);
                }
                return;
            case ReplayTag::Walk:
                if (auto* w = component<engine::WalkingBody>(world, e.n[0], "walked", "walking body")) {
                    ++steering_;
                    feed.steerWalker(*w, {e.f[0], e.f[1]});
                }
                return;
            case ReplayTag::Popup:
                ++popups_;
                log.arm(true);
                feed.answerPopup(static_cast<int>(e.n[0]), e.n[1]);
                log.arm(false);
                return;
            case ReplayTag::CloseAd:
                ++adCloses_;
                log.arm(true);
                feed.closeAd(e.n[0] != 0);
                log.arm(false);
                return;
            case ReplayTag::ClickAd:
                ++presses_;
                log.arm(true);
                feed.clickAd();
                log.arm(false);
                return;
            case ReplayTag::Minimise:
                ++minimises_;
                log.arm(true);
                feed.setMinimised(e.n[0] != 0);
                log.arm(false);
                return;
            case ReplayTag::Ask: {
                // The front end's own code that answers it is not the game's: only the question.
                auto q = nlohmann::json::parse(e.text, nullptr, false);
                // The text is a JSON array of strings: the title, the message, then the buttons.
                // ["Quit?", "Sure?", "Yes", "No"] has two buttons, and an array of two strings has
                // none. Parsing is told not to throw, so unreadable text yields a value that fails
                // is_array.
                if (!q.is_array() || q.size() < 2 ||
                    !std::all_of(q.begin(), q.end(), [](auto& v) { return v.is_string(); })) {
                    diverge("a question in the recording is not readable");
                    return;
                }
                std::vector<std::string> buttons(q.begin() + 2, q.end());
                log.arm(true);
                feed.ask(q[0].get<std::string>(), q[1].get<std::string>(), std::move(buttons), nullptr);
                log.arm(false);
                return;
            }
            case ReplayTag::Volumes:
                // Volumes are recorded in hundredths, so 80 becomes 0.8. Without a mix of its own
                // the replay passes over them.
                if (sound) sound->setPlayerVolumes(float(e.n[0]) / 100.0f, float(e.n[1]) / 100.0f);
                return;
            case ReplayTag::Screen:
                host->width = static_cast<int>(e.n[0]);
                host->height = static_cast<int>(e.n[1]);
                return;
            default:
                return;  // observations are gathered with their action
        }
    }

    // The end: the recorded frames all played; the world's digest and the game's log as recorded.
    void checkEnd(engine::World& world) {
        // End holds the frame count, the digest, the log's lines and the log's hash in n[0] to
        // n[3]; the frame count was checked at load. The digest is compared first, so a world that
        // ended differently is reported as that even when its log differs too.
        const ReplayEvent& end = file_.end();
        uint64_t digest = gameDigest(world).value;
        if (digest != end.n[1])
            diverge("it ended with the digest " + engine::digestHex(digest) + ", the recording with " +
                    engine::digestHex(end.n[1]));
        else if (log.lines() != end.n[2] || log.hash() != end.n[3])
            diverge("the game's log differs from the recording's " + logDifference(end.n[2]));
        report();
    }

    // Writes the first difference as an error line, once, outside the game's log.
    void report() {
        // Kept apart from diverge because diverge can run inside an armed call, where an error
        // line would be counted in the game's log.
        if (!diverged_ || reported_) return;
        reported_ = true;
        engine::Log::error("Replay " + label_ + ": left the recording at frame " +
                           std::to_string(divergedAt_) + ": " + firstDifference_);
    }

    bool diverged() const { return diverged_; }
    uint64_t frames() const { return frames_; }

    std::string summary() const {
        std::string s = std::to_string(frames_) + " frames";
        auto add = [&s](uint64_t n, const char* one, const char* many) {
            // Counts of zero are left out: 1200 frames with a single press read "1200 frames, 1
            // press".
            if (n) s += ", " + std::to_string(n) + " " + (n == 1 ? one : many);
        };
        add(held_, "held", "held");
        add(inputs_, "input", "inputs");
        add(presses_, "press", "presses");
        add(steering_, "steering change", "steering changes");
        add(popups_, "popup answer", "popup answers");
        add(adCloses_, "ad closed", "ads closed");
        add(minimises_, "minimise or restore", "minimises and restores");
        return s;
    }

    // Keeps the first difference and drops later ones, which may merely follow from it. frames_
    // counts completed frames, so a difference met while the third frame runs is told as frame 2,
    // and one found by the comparison after it as frame 3.
    void diverge(const std::string& what) {
        if (diverged_) return;
        diverged_ = true;
        divergedAt_ = frames_;
        firstDifference_ = what;
    }

private:
    void frame(Feed& feed) {
        log.arm(true);
        bool ran = feed.frame(lastDelta_);
        log.arm(false);
        ++frames_;
        // Feeds the fallback in clock(): a delta of 0.5 adds 500000. Held frames count too.
        elapsedMicros_ += static_cast<int64_t>(double(lastDelta_) * 1e6);
        if (!ran) ++held_;
        // The two flags are opposites, so equal values mean disagreement: both true is a world
        // that ran where the recording was held, both false the reverse.
        if (ran == seen.held)
            diverge(ran ? "the world ran a frame that the recording's front end held"
                        : "the front end held a frame in which the recording's world ran");
        // A checkpoint holds the frame count, the quick digest, the log's lines and the log's
        // hash. frames_ has to be advanced before this point, since the checkpoint behind the
        // 600th frame carries 600. The count is tested first, because the state of another frame
        // says nothing useful.
        if (seen.checkpoint) {
            const ReplayEvent& c = *seen.checkpoint;
            if (c.n[0] != frames_)
                diverge("a checkpoint of frame " + std::to_string(c.n[0]) + " came at frame " +
                        std::to_string(frames_));
            else if (engine::quickDigest(feed.world()) != c.n[1])
                diverge("the world's state differs from the recording's checkpoint");
            else if (log.lines() != c.n[2] || log.hash() != c.n[3])
                diverge("the game's log differs from the recording's checkpoint " + logDifference(c.n[2]));
        }
    }

    std::string logDifference(uint64_t recordedLines) const {
        uint64_t n = log.lines();
        if (n == recordedLines) return "(as many lines, not the same)";
        return "(" + std::to_string(n) + " lines, the recording's " + std::to_string(recordedLines) + ")";
    }

    // Finds the component a recorded action names. The address 0, 2, 1 leads from the scene root
    // to its child 2 and on to that one's child 1. The result is null, with a difference noted,
    // when the walk breaks off, the name differs or the object has no C.
    template <class C>
    C* component(engine::World& world, uint64_t id, const char* did, const char* what) {
        // The loader has checked that the id is below the number of targets defined so far.
        const Target& t = targets_.at(id);
        const engine::SceneObject* o = t.address.at(0) == 1 ? &world.persistentRoot() : &world.sceneRoot();
        for (size_t i = 1; o && i < t.address.size(); ++i) o = o->child(t.address[i]);
        std::string_view name = t.path;
        // Compares the last part of the path: "Canvas/Menu/Play" expects the name "Play", and a
        // path without a slash is the name itself. This catches a tree whose order changed, where
        // the same indices lead to another object.
        if (auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
        C* c = o && o->name() == name ? o->getComponent<C>() : nullptr;
        if (!c)
            diverge(std::string("the recording ") + did + " the " + what + " " + t.path +
                    ", which this world lacks");
        return c;
    }

    const ReplayFile& file_;
    std::string label_;
    std::vector<Target> targets_;
    engine::NetworkReachability lastNetwork_ = engine::NetworkReachability::ViaLocalAreaNetwork;
    float lastDelta_ = 0;
    int64_t elapsedMicros_ = 0;
    uint64_t frames_ = 0, held_ = 0, inputs_ = 0, presses_ = 0, steering_ = 0, popups_ = 0, adCloses_ = 0,
             minimises_ = 0;
    bool diverged_ = false, reported_ = false;
    uint64_t divergedAt_ = 0;
    std::string firstDifference_;
};

engine::NetworkReachability ReplayHost::reachability() const {
    return replayer_.network();
}
std::chrono::system_clock::time_point ReplayHost::now() const {
    return replayer_.clock();
}
// The kind is not compared; answers are matched by their order alone.
std::optional<int> ReplayHost::popupAnswer(engine::PopupKind) {
    return replayer_.popupAnswer();
}

void ReplayHost::openUrl(const std::string& address) {
    // The recording's host wrote its own lines outside the game's log; so does this one.
    replayer_.log.outside([&] { engine::Log::info("Open URL: " + address + " (a replay opens nothing)"); });
}

}  // namespace

// Returns 2 when the replay is refused or its sound file cannot be opened, and 1 when the world
// does not start. After playing it hands finishRun a 1 if the replay left the recording, was
// stopped or could not write its reports, and otherwise a 0.
int runReplay(const Options& options, const std::filesystem::path& exe) {
    std::string error;
    auto file = ReplayFile::load(options.replay, error);
    if (!file) {
        engine::Log::error("Cannot replay " + error);
        return 2;
    }
    const ReplayHeader& h = file->header();
    const std::string& label = options.replay;
    if (h.version != NANADAY_VERSION) {
        engine::Log::error("Cannot replay " + label + ": it was recorded by nanaday " + h.version +
                           ", and this is nanaday " NANADAY_VERSION);
        return 2;
    }
    std::filesystem::path scenesDir = findScenesDir(options, exe);
    // The fingerprint covers file names and contents, so one changed scene is enough to refuse.
    // Targets are found by child indices, which could lead elsewhere in an edited scene.
    if (scenesFingerprint(scenesDir) != h.scenes) {
        engine::Log::error("Cannot replay " + label + ": it was recorded with other scenes than those in " +
                           scenesDir.string());
        return 2;
    }
    if (!options.saveDir.empty()) {
        // With an error code the test answers false where it would throw otherwise, so a directory
        // that does not exist yet passes.
        std::error_code ec;
        if (std::filesystem::exists(
                std::filesystem::path(options.saveDir) / engine::StoredSettings::kFileName, ec)) {
            engine::Log::error(
                "Cannot replay " + label + " into " + options.saveDir +
                ": it holds stored progress already (a replay starts from the recorded progress and "
                "never overwrites a player's)");
            return 2;
        }
    }

    // Declared before the world so that it is destroyed after it: the world's host and load hook
    // hold references to it.
    Replayer replayer(*file, label);
    auto host = std::make_unique<ReplayHost>(h, options.saveDir, replayer);
    replayer.host = host.get();
    ReplayFile::Cursor cursor = file->events();
    replayer.gather(cursor);  // what the host answered while the world started

    Options start = options;
    // The scene comes from the recording, whatever the command line says; the other options are
    // kept.
    start.scene = h.scene;
    WorldSetup setup;
    setup.deterministic = h.deterministicLoads;
    setup.openSettings = !options.saveDir.empty();
    bool windowPointer = h.frontEnd == "window";
    // The recorded settings go in before the first scene, so that its starting code reads the
    // values the recorded game read. The counter is armed last, which leaves the set-up here out
    // of the game's log.
    setup.beforeFirstScene = [&](engine::World& world, const std::string&) {
        for (auto& [k, v] : h.settings) world.settings().setInt(k, v);
        if (!h.deterministicLoads)
            world.setLoadReadyHook([&replayer](bool done) { return replayer.loadTaken(done); });
        replayer.log.arm(true);
    };
    std::unique_ptr<engine::World> started = startWorld(start, exe, std::move(host), setup);
    // The start is counted up to here; from now on apply and frame arm the counter around single
    // calls.
    replayer.log.arm(false);
    if (!started) return 1;
    engine::World& world = *started;
    replayer.checkSeen("the start");
    replayer.report();
    // As the window does once its world runs: the interface takes the pointer where it lies.
    if (windowPointer)
        engine::Input::setUiHitTest([&world](engine::Vec2 p) { return bool(pointerTarget(world, p)); });

    FrontEndGate gate(world);
    Feed feed(gate);
    std::unique_ptr<audio::GameAudio> sound;
    if (!options.audioOut.empty()) {
        sound = std::make_unique<audio::GameAudio>(world, scenesDir);
        if (!sound->renderTo(options.audioOut, error)) {
            engine::Log::error("--audio-out: " + error);
            return 2;
        }
        gate.setFrameObserver([&sound](float dt, bool held) { sound->afterFrame(dt, held); });
        replayer.sound = sound.get();
    }
    ReplayEvent e;
    // The stop is tested before the next event is taken, so a signal ends the replay between two
    // actions.
    while (!stopRequested() && cursor.next(e)) {
        // The observations stand behind their action in the file, but the game asks for them while
        // the action runs, so they are collected first.
        replayer.gather(cursor);
        replayer.apply(e, feed);
        // The names are string literals, so data() ends in a zero byte as checkSeen needs.
        replayer.checkSeen(replayEventName(e.tag).data());
        replayer.report();
    }
    // From here loads are no longer held to the recording, and the hook's reference to the
    // replayer is dropped.
    world.setLoadReadyHook(nullptr);
    // The test is kept in engine::Input and not in the world, so it has to go before the world it
    // refers to.
    if (windowPointer) engine::Input::setUiHitTest(nullptr);
    // Read once, so that a signal arriving during the closing steps cannot make the outcome text
    // and the exit status disagree.
    bool stopped = stopRequested();
    // A stopped replay has not reached the recorded end, and its digest could differ for that
    // reason alone.
    if (!stopped) replayer.checkEnd(world);
    std::string outcome = stopped               ? "stopped by a signal"
                          : replayer.diverged() ? "it did not end in the recorded state"
                                                : "ended in the recorded state";
    engine::Log::info("Replay " + label + ": " + replayer.summary() + "; " + outcome);
    bool reported = reportState(world, options.digest, options.worldState);
    if (sound && !sound->finish(error)) {
        engine::Log::error("--audio-out: " + error);
        reported = false;
    }
    return finishRun(world, replayer.diverged() || stopped || !reported ? 1 : 0);
}

}  // namespace app
