#pragma once
// Records a run into a replay file (app/ReplayFile.h) at the boundary where the front end feeds
// the game, one recorder for the window and the headless runner alike:
//   - engine::Input's injections, through its observer (keys, characters, mouse, touches);
//   - the front end's Feed (presses, choices, steering, popup answers, ad closes, minimising,
//     every frame with its time, and whether the gate held it);
//   - the host's answers the game asks for (network, clock, popup answers), through a host
//     wrapper, and the screen size before every frame;
//   - in a world that is not deterministic, the frame where each background load was taken;
//   - every few seconds a checkpoint of the world's state and of the game's log, and at the end
//     the full digest, so that a replay can tell whether and where it left the recording.
// The game's log is the lines written on the game thread while the world starts, runs a frame
// or takes a front-end action; lines of the front end itself (a script's notes) are not in it.
//
// Use: create() (the file is made at once, so a bad path fails before anything runs), prepare()
// the host and the world's set-up, attach() the feed once the world runs, finish() at the end.
// The recorder must outlive the world (declare it first): the world's host and load hook call it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "app/Feed.h"
#include "app/GameWorld.h"
#include "app/ReplayFile.h"
#include "platform/Digest.h"
#include "platform/Ref.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

namespace app {

// Counts and hashes the game's log: the lines written on the thread that made it, while it is
// armed. Recorders and replays arm it the same way, so two runs that agree count alike.
class GameLogCounter {
public:
    GameLogCounter();
    ~GameLogCounter();
    GameLogCounter(const GameLogCounter&) = delete;
    GameLogCounter& operator=(const GameLogCounter&) = delete;

    void arm(bool on) { armed_ = on; }
    bool armed() const { return armed_; }
    // Runs fn with the counter off: a host's own lines (what it says when it opens an address)
    // differ between the recorded host and a replay's.
    template <class Fn>
    void outside(Fn&& fn) {
        bool was = armed_;
        armed_ = false;
        fn();
        armed_ = was;
    }
    uint64_t lines() const;
    uint64_t hash() const;

private:
    int sink_ = -1;
    std::thread::id thread_;
    bool armed_ = false;
    mutable std::mutex mutex_;
    uint64_t lines_ = 0;
    engine::StateHash hash_;
};

class Recorder : public FeedListener {
public:
    // A checkpoint every ten seconds of play at 60 frames per second.
    static constexpr long kCheckpointFrames = 600;

    // Null with error naming the file when it cannot be created.
    static std::unique_ptr<Recorder> create(const std::filesystem::path& file, std::string& error);
    ~Recorder() override;

    // Wraps the front end's host (the world must be given the result) and hooks the world's
    // set-up: the header is written when the world is made, before the first scene loads.
    // frontEnd is "window" or "headless".
    std::unique_ptr<engine::Host> prepare(std::unique_ptr<engine::Host> host, WorldSetup& setup,
                                          const std::string& frontEnd,
                                          const std::filesystem::path& scenesDir);
    void attach(Feed& feed);
    // Writes the end (the world's digest) and closes the file; false with why when the recording
    // could not be written. A recorder that never finishes removes its file.
    bool finish(engine::World& world, std::string& error);

    const std::filesystem::path& path() const { return writer_->path(); }
    uint64_t frames() const { return frames_; }

    // FeedListener
    void pressing(engine::Button& button) override;
    void choosing(engine::Dropdown& list, int index) override;
    void stickDragged(engine::Joystick& stick, engine::Vec2 offset) override;
    void stickReleased(engine::Joystick& stick) override;
    void carControlsSet(engine::CarControls& controls, float steering, float throttle, float brake) override;
    void carControlsReleased(engine::CarControls& controls) override;
    void walkerSteered(engine::WalkingBody& body, engine::Vec2 input) override;
    void answeringPopup(int button, uint64_t id) override;
    void closingAd(bool rewardEarned) override;
    void clickingAd() override;
    void volumesSet(int master, int music) override;
    void minimising(bool minimised) override;
    void asking(const std::string& title, const std::string& message,
                const std::vector<std::string>& buttons) override;
    void frontEndAnswering(bool running) override;
    void acted() override;
    void frameBegins(float realDelta) override;
    void frameEnded(bool ran) override;

    // The host wrapper's reports.
    GameLogCounter& gameLog() { return log_; }
    void networkAnswered(engine::NetworkReachability answer);
    void clockAnswered(std::chrono::system_clock::time_point answer);
    void popupAnswered(std::optional<int> answer);

private:
    Recorder() = default;
    void begin(engine::World& world, const std::string& scene);
    void write(const ReplayEvent& e);
    void action(ReplayTag tag, uint64_t a = 0, uint64_t b = 0);
    uint64_t target(const engine::SceneObject& object);

    std::unique_ptr<ReplayWriter> writer_;
    engine::World* world_ = nullptr;
    engine::Host* host_ = nullptr;  // the wrapper the world owns
    ReplayHeader header_;
    bool begun_ = false, finished_ = false;
    std::vector<ReplayEvent> early_;  // what the host answered before the header could be written
    std::string frontEnd_;
    std::filesystem::path scenesDir_;

    uint64_t frames_ = 0;
    bool haveDelta_ = false;
    uint32_t lastDelta_ = 0;
    int screenWidth_ = -1, screenHeight_ = -1;
    std::optional<std::pair<int, int>> volumes_;  // the last told
    std::map<std::vector<uint32_t>, uint64_t> targets_;
    struct Cached {
        engine::Ref<engine::SceneObject> object;
        uint64_t id = 0;
        std::vector<uint32_t> address;
    };
    std::unordered_map<const engine::SceneObject*, Cached> targetCache_;
    std::vector<uint32_t> address_;  // scratch

    GameLogCounter log_;
    bool armedBeforeFrontEnd_ = false;
};

}  // namespace app
