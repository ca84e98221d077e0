/*
 * Writes a replay of a run as a stream of events: what the front end does to the game, what the
 * host answers, and the frames in between. prepare() wraps the host and hooks the first scene,
 * begin() writes the header and then the events held back until that moment, and attach() makes
 * the recorder the feed's listener. finish() closes the stream with a digest of the world. The log
 * counter is armed around frames and actions and disarmed between them, so its count and hash
 * cover what the game logs, not the front end's own lines.
 */
#include "app/Recorder.h"

#include <cstring>

#include "app/StateReport.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Ui.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"

namespace app {

namespace {

int64_t micros(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// The front end's host, with every answer the game gets from it reported to the recorder.
class RecordingHost : public engine::Host {
public:
    // Owns the wrapped host but only refers to the recorder, which must outlive it. Clock, network
    // and popup answers are written each time they are asked for; platform, package, ads and
    // screen size pass straight through, because begin() puts them in the header.
    RecordingHost(std::unique_ptr<engine::Host> inner, Recorder& recorder)
        : inner_(std::move(inner)), recorder_(recorder) {}

    std::filesystem::path saveDirectory() const override { return inner_->saveDirectory(); }
    engine::NetworkReachability reachability() const override {
        auto answer = inner_->reachability();
        recorder_.networkAnswered(answer);
        return answer;
    }
    void openUrl(const std::string& address) override {
        recorder_.gameLog().outside([&] { inner_->openUrl(address); });
    }
    std::string packageIdentifier() const override { return inner_->packageIdentifier(); }
    engine::RuntimePlatform platform() const override { return inner_->platform(); }
    int screenWidth() const override { return inner_->screenWidth(); }
    int screenHeight() const override { return inner_->screenHeight(); }
    std::chrono::system_clock::time_point now() const override {
        auto answer = inner_->now();
        recorder_.clockAnswered(answer);
        return answer;
    }
    engine::AdsNetworkConfig adsConfig() const override { return inner_->adsConfig(); }
    std::optional<int> popupAnswer(engine::PopupKind kind) override {
        auto answer = inner_->popupAnswer(kind);
        recorder_.popupAnswered(answer);
        return answer;
    }
    bool isHeadless() const override { return inner_->isHeadless(); }

private:
    std::unique_ptr<engine::Host> inner_;
    Recorder& recorder_;
};

}  // namespace

// ---------------------------------------------------------------- the game's log

GameLogCounter::GameLogCounter() : thread_(std::this_thread::get_id()) {
    sink_ = engine::Log::addSink([this](const engine::LogLine& line) {
        // Lines from threads other than the one that built the counter are left out: their order
        // depends on timing, and the hash depends on order.
        if (!armed_ || std::this_thread::get_id() != thread_) return;
        std::lock_guard lock(mutex_);
        ++lines_;
        hash_.word(static_cast<uint64_t>(line.level));
        hash_.text(line.text);
    });
}

GameLogCounter::~GameLogCounter() {
    // The sink captures this, so it must be gone before the members it writes to.
    engine::Log::removeSink(sink_);
}

uint64_t GameLogCounter::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

uint64_t GameLogCounter::hash() const {
    std::lock_guard lock(mutex_);
    return hash_.value();
}

// ---------------------------------------------------------------- recorder

std::unique_ptr<Recorder> Recorder::create(const std::filesystem::path& file, std::string& error) {
    auto writer = ReplayWriter::create(file, error);
    if (!writer) return nullptr;
    auto r = std::unique_ptr<Recorder>(new Recorder);
    r->writer_ = std::move(writer);
    // Base for the times written by clockAnswered(). It is set here, not in begin(), because the
    // game may ask for the time before the first scene.
    r->header_.clockMicros = micros(std::chrono::system_clock::now());
    return r;
}

// The world is gone by now (a recorder outlives it), and its load hook with it.
Recorder::~Recorder() {
    engine::Input::setInjectionObserver(nullptr);
    // A run that never reached finish() leaves no file behind. The path is copied first, because
    // the writer is destroyed before the removal, and the error code keeps a failed removal from
    // throwing out of the destructor.
    if (!finished_) {
        std::filesystem::path file = writer_->path();
        writer_.reset();
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
}

std::unique_ptr<engine::Host> Recorder::prepare(std::unique_ptr<engine::Host> host, WorldSetup& setup,
                                                const std::string& frontEnd,
                                                const std::filesystem::path& scenesDir) {
    frontEnd_ = frontEnd;
    scenesDir_ = scenesDir;
    header_.deterministicLoads = setup.deterministic;
    // The hook already in place is kept and runs before begin(), so settings it changes are in the
    // header's copy.
    auto previous = setup.beforeFirstScene;
    setup.beforeFirstScene = [this, previous](engine::World& world, const std::string& scene) {
        if (previous) previous(world, scene);
        begin(world, scene);
    };
    auto wrapped = std::make_unique<RecordingHost>(std::move(host), *this);
    // A plain pointer only: ownership of the wrapper goes to the caller.
    host_ = wrapped.get();
    return wrapped;
}

void Recorder::begin(engine::World& world, const std::string& scene) {
    world_ = &world;
    engine::Host& h = world.host();
    header_.version = NANADAY_VERSION;
    header_.scenes = scenesFingerprint(scenesDir_);
    header_.frontEnd = frontEnd_;
    header_.scene = scene;
    header_.screenWidth = screenWidth_ = h.screenWidth();
    header_.screenHeight = screenHeight_ = h.screenHeight();
    header_.platform = h.platform();
    header_.package = h.packageIdentifier();
    header_.hostHeadless = h.isHeadless();
    header_.ads = h.adsConfig();
    header_.checkpointFrames = kCheckpointFrames;
    header_.settings.clear();
    for (auto& [k, v] : world.settings().values()) header_.settings[k] = v;
    writer_->header(header_);
    begun_ = true;
    // Events from before the header, such as a clock answer given while the world was being built,
    // go in now in their original order, ahead of any live event.
    for (auto& e : early_) writer_->event(e);
    early_.clear();
    engine::Input::setInjectionObserver([this](const engine::InputEvent& e) { write(fromInputEvent(e)); });
    // Without deterministic loads, the moment a load becomes ready varies from run to run, so it
    // is recorded. The hook returns done unchanged and so does not affect the load.
    if (!header_.deterministicLoads)
        world.setLoadReadyHook([this](bool done) {
            if (done) write(ReplayEvent{ReplayTag::LoadReady});
            return done;
        });
    log_.arm(true);  // the first scene's load is the game's
}

void Recorder::attach(Feed& feed) {
    log_.arm(false);
    feed.setListener(this);
}

void Recorder::write(const ReplayEvent& e) {
    if (begun_)
        writer_->event(e);
    else
        early_.push_back(e);
}

void Recorder::action(ReplayTag tag, uint64_t a, uint64_t b) {
    ReplayEvent e;
    e.tag = tag;
    e.n[0] = a;
    e.n[1] = b;
    write(e);
}

// The object's address: 0 for the scene or 1 for the survivors of scene loads, then the child
// positions down to it. Defined in the file the first time it is used. Steering names the same
// object every frame: the last address of an object is kept while the object lives there.
uint64_t Recorder::target(const engine::SceneObject& object) {
    // The cache is keyed by a raw pointer, which a later object could reuse, and an object can
    // also move in the tree. A hit therefore counts only if the Ref still gives this object and
    // walking the stored address leads back to it: {0, 2, 1} means the scene root's child 2, then
    // its child 1.
    if (auto it = targetCache_.find(&object);
        it != targetCache_.end() && it->second.object.get() == &object) {
        const auto& a = it->second.address;
        const engine::SceneObject* o = a[0] == 1 ? &world_->persistentRoot() : &world_->sceneRoot();
        for (size_t i = 1; o && i < a.size(); ++i) o = o->child(a[i]);
        if (o == &object) return it->second.id;
    }
    address_.clear();
    const engine::SceneObject* o = &object;
    for (;; o = o->parent()) {
        address_.push_back(static_cast<uint32_t>(o->siblingIndex()));
        if (!o->parent()) break;
    }
    bool survivor = false;
    for (auto& root : world_->persistentRoot().children()) survivor = survivor || root.get() == o;
    address_.push_back(survivor ? 1u : 0u);
    std::reverse(address_.begin(), address_.end());
    // Ids count up from 0 in order of first use. They belong to the address, not the object, so a
    // new object at a known address gets the old id and no second definition. Callers ask for the
    // id before writing their own event, which puts the definition ahead of its first use.
    auto [it, added] = targets_.try_emplace(address_, targets_.size());
    if (added) {
        ReplayEvent e(ReplayTag::Target);
        e.n[0] = it->second;
        e.address = address_;
        e.text = object.path();
        write(e);
    }
    targetCache_[&object] = {engine::Ref<engine::SceneObject>(const_cast<engine::SceneObject*>(&object)),
                             it->second, address_};
    return it->second;
}

void Recorder::pressing(engine::Button& button) {
    action(ReplayTag::Press, target(button.sceneObject()));
    // Armed after the event so that what the game logs in response is counted, until acted()
    // disarms it.
    log_.arm(true);
}

void Recorder::choosing(engine::Dropdown& list, int index) {
    // A negative index is stored as 0; cast directly, it would become a huge unsigned number.
    action(ReplayTag::Choose, target(list.sceneObject()), static_cast<uint64_t>(std::max(index, 0)));
    log_.arm(true);
}

void Recorder::stickDragged(engine::Joystick& stick, engine::Vec2 offset) {
    ReplayEvent e{ReplayTag::Stick};
    e.n[0] = target(stick.sceneObject());
    e.f[0] = offset.x;
    e.f[1] = offset.y;
    write(e);
}

void Recorder::stickReleased(engine::Joystick& stick) {
    action(ReplayTag::StickRelease, target(stick.sceneObject()));
}

void Recorder::carControlsSet(engine::CarControls& controls, float steering, float throttle, float brake) {
    ReplayEvent e{ReplayTag::Car};
    e.n[0] = target(controls.sceneObject());
    e.f[0] = steering;
    e.f[1] = throttle;
    e.f[2] = brake;
    write(e);
}

void Recorder::carControlsReleased(engine::CarControls& controls) {
    action(ReplayTag::CarRelease, target(controls.sceneObject()));
}

void Recorder::walkerSteered(engine::WalkingBody& body, engine::Vec2 input) {
    ReplayEvent e{ReplayTag::Walk};
    e.n[0] = target(body.sceneObject());
    e.f[0] = input.x;
    e.f[1] = input.y;
    write(e);
}

void Recorder::answeringPopup(int button, uint64_t id) {
    action(ReplayTag::Popup, static_cast<uint64_t>(std::max(button, 0)), id);
    log_.arm(true);
}

void Recorder::closingAd(bool rewardEarned) {
    action(ReplayTag::CloseAd, rewardEarned ? 1 : 0);
    log_.arm(true);
}

void Recorder::clickingAd() {
    action(ReplayTag::ClickAd);
    log_.arm(true);
}

void Recorder::volumesSet(int master, int music) {
    // Repeated calls with the same pair write nothing, so this can be called every frame.
    if (volumes_ == std::pair(master, music)) return;
    volumes_ = std::pair(master, music);
    action(ReplayTag::Volumes, static_cast<uint64_t>(std::max(master, 0)),
           static_cast<uint64_t>(std::max(music, 0)));
}

void Recorder::minimising(bool minimised) {
    action(ReplayTag::Minimise, minimised ? 1 : 0);
    log_.arm(true);
}

void Recorder::asking(const std::string& title, const std::string& message,
                      const std::vector<std::string>& buttons) {
    ReplayEvent e{ReplayTag::Ask};
    nlohmann::json q = nlohmann::json::array({title, message});
    for (auto& b : buttons) q.push_back(b);
    // The event has one text field, so the question is packed as a JSON array: title, message,
    // then the buttons in order.
    e.text = q.dump();
    write(e);
    log_.arm(true);
}

void Recorder::frontEndAnswering(bool running) {
    if (running) {
        // There is one slot for the saved state, so calls must come in pairs and not nest: a
        // second true before the false would save the disarmed state and lose the first.
        armedBeforeFrontEnd_ = log_.armed();
        log_.arm(false);
    } else {
        log_.arm(armedBeforeFrontEnd_);
    }
}

void Recorder::acted() {
    log_.arm(false);
}

void Recorder::frameBegins(float realDelta) {
    if (world_) {
        engine::Host& h = world_->host();
        // A size change is written ahead of the frame that first sees it; the starting size is in
        // the header.
        if (h.screenWidth() != screenWidth_ || h.screenHeight() != screenHeight_) {
            screenWidth_ = h.screenWidth();
            screenHeight_ = h.screenHeight();
            action(ReplayTag::Screen, static_cast<uint64_t>(std::max(screenWidth_, 0)),
                   static_cast<uint64_t>(std::max(screenHeight_, 0)));
        }
    }
    uint32_t bits;
    std::memcpy(&bits, &realDelta, 4);
    ReplayEvent e;
    // Deltas are compared by their bits, not as floats, so FrameAgain, which carries no number,
    // stands for exactly the same value.
    if (haveDelta_ && bits == lastDelta_) {
        e.tag = ReplayTag::FrameAgain;
    } else {
        e.tag = ReplayTag::Frame;
        e.f[0] = realDelta;
    }
    haveDelta_ = true;
    lastDelta_ = bits;
    write(e);
    ++frames_;
    log_.arm(true);
}

void Recorder::frameEnded(bool ran) {
    log_.arm(false);
    // The frame was already written and counted in frameBegins(), so Held marks it afterwards as
    // one that did not run.
    if (!ran) write(ReplayEvent{ReplayTag::Held});
    if (world_ && frames_ % kCheckpointFrames == 0) {
        ReplayEvent e{ReplayTag::Checkpoint};
        e.n[0] = frames_;
        e.n[1] = engine::quickDigest(*world_);
        e.n[2] = log_.lines();
        e.n[3] = log_.hash();
        write(e);
    }
}

void Recorder::networkAnswered(engine::NetworkReachability answer) {
    action(ReplayTag::Network, static_cast<uint64_t>(answer));
}

void Recorder::clockAnswered(std::chrono::system_clock::time_point answer) {
    // Stored as an offset in microseconds: an answer 2.5 seconds after create() gives 2500000. An
    // earlier time is negative and wraps in the unsigned field, to be read back as signed.
    action(ReplayTag::Clock, static_cast<uint64_t>(micros(answer) - header_.clockMicros));
}

void Recorder::popupAnswered(std::optional<int> answer) {
    // No answer is stored as -1, widened with its sign, which keeps it apart from button 0.
    action(ReplayTag::HostPopup, static_cast<uint64_t>(static_cast<int64_t>(answer ? *answer : -1)));
}

bool Recorder::finish(engine::World& world, std::string& error) {
    engine::Input::setInjectionObserver(nullptr);
    world.setLoadReadyHook(nullptr);
    // Disarmed before the digest is taken, so nothing logged from here on changes the final count
    // and hash.
    log_.arm(false);
    ReplayEvent end{ReplayTag::End};
    end.n[0] = frames_;
    end.n[1] = gameDigest(world).value;
    end.n[2] = log_.lines();
    end.n[3] = log_.hash();
    // If no first scene was ever reached, begin() has not written the header, and End still needs
    // one before it.
    if (!begun_) writer_->header(header_);
    // Set before the writer's result is known, so the destructor keeps the file even when
    // finishing fails.
    finished_ = true;
    return writer_->finish(end, error);
}

}  // namespace app
