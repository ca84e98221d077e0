#pragma once
// The world runs the frame loop of the engine contract and owns the loaded scene, the objects that
// survive scene loads, the schedulers for delayed calls and timed sequences, the engine modules
// (physics, animation, ...), the stored settings, the assets and the host.
//
// One frame:
//   1. fixed ticks: for every whole 0.02 s of accumulated scaled time, fixed updates, then each
//      module's fixed step (physics step and its trigger reports);
//   2. starts that are due;  3. updates;  4. delayed calls and timed sequences that are due;
//   5. modules advance (animators, cutscene players, tweens), then late updates;
//   6. end of frame: destroyed objects go, a requested scene load replaces the scene.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <queue>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/Assets.h"
#include "platform/Component.h"
#include "platform/Host.h"
#include "platform/SceneFile.h"
#include "platform/SceneObject.h"
#include "platform/StoredSettings.h"

namespace engine {

// A background scene load. progress() is 0 to 0.9 while loading and 1 once the new scene is active.
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    bool isDone() const { return done_.load(); }
    float progress() const { return progress_.load(); }
    bool failed() const { return failed_.load(); }
    const std::string& sceneName() const { return scene_; }

private:
    friend class World;
    std::string scene_;
    std::atomic<bool> done_{false};
    std::atomic<bool> failed_{false};
    std::atomic<float> progress_{0.0f};
};

// An engine module with hooks into the frame. Modules are created on first use by World::module<T>().
class WorldModule {
public:
    virtual ~WorldModule() = default;
    virtual void beginFrame(float /*unscaledDt*/) {}  // before the fixed ticks (input, queued actions)
    virtual void fixedStep(float /*dt*/) {}           // after the fixed updates of a tick
    virtual void advance(float /*dt*/) {}             // step 5, before late updates; dt is scaled
    virtual void endOfFrame() {}                      // step 6, before destruction
    virtual void sceneUnloaded() {}                   // after the old scene's objects went
};

class SceneFileLoad;

class World {
public:
    // Where background loads run: on a loader thread, or on the main thread in steps at the
    // frames' ends (for hosts without threads, such as a browser page). Deterministic worlds
    // finish either kind at the first frame boundary, so both give the same frames.
    enum class BackgroundLoads { Thread, Frames };
#ifdef __EMSCRIPTEN__
    static constexpr BackgroundLoads kDefaultBackgroundLoads = BackgroundLoads::Frames;
#else
    static constexpr BackgroundLoads kDefaultBackgroundLoads = BackgroundLoads::Thread;
#endif

    struct Options {
        std::filesystem::path assetsRoot;
        bool deterministic = true;  // background loads finish at a fixed frame boundary
        BackgroundLoads backgroundLoads = kDefaultBackgroundLoads;
        std::unique_ptr<Host> host;
        bool openSettings = false;  // read stored settings from the host's save directory (the game does;
                                    // tests keep them in memory)
    };

    World();
    explicit World(Options options);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world that game code runs in (the last one created that still lives).
    static World* current();
    static World& get();

    // ---- objects
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr);
    SceneObject& sceneRoot() {
        return *sceneRoot_;
    }
    const SceneObject& sceneRoot() const {
        return *sceneRoot_;
    }
    SceneObject& persistentRoot() {
        return *persistentRoot_;
    }
    const SceneObject& persistentRoot() const {
        return *persistentRoot_;
    }
    // Active objects by name, or by path when the name contains '/'.
    SceneObject* find(std::string_view nameOrPath) const;
    // Path from the scene root; inactive objects are found too.
    SceneObject* findByPath(std::string_view path) const;
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        for (auto* root : {sceneRoot_.get(), persistentRoot_.get()})
            for (auto& ch : root->children())
                if (auto* c = ch->template getComponentInChildren<T>(includeInactive)) return c;
        return nullptr;
    }
    template <class T>
    std::vector<T*> findComponents(bool includeInactive = false) const {
        std::vector<T*> out;
        for (auto* root : {sceneRoot_.get(), persistentRoot_.get()})
            for (auto& ch : root->children()) {
                auto v = ch->template getComponentsInChildren<T>(includeInactive);
                out.insert(out.end(), v.begin(), v.end());
            }
        return out;
    }
    // Copy of a template object with its components and children. References inside the template
    // point into the copy. The copy is placed under parent (null: the scene root).
    SceneObject& instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    SceneObject& instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                             SceneObject* parent = nullptr);
    void destroy(SceneObject& object) {
        object.destroy();
    }
    void destroy(Component& component) {
        component.destroy();
    }

    // ---- time
    float deltaTime() const {
        return inFixed_ ? fixedDeltaTime_ : deltaTime_;
    }
    float unscaledDeltaTime() const {
        return unscaledDeltaTime_;
    }
    float fixedDeltaTime() const {
        return fixedDeltaTime_;
    }
    float timeScale() const {
        return timeScale_;
    }
    void setTimeScale(float s) {
        timeScale_ = s < 0 ? 0 : s;
    }
    double time() const {
        return time_;
    }
    double unscaledTime() const {
        return unscaledTime_;
    }
    uint64_t frameCount() const {
        return frameCount_;
    }
    float maximumDeltaTime() const {
        return maximumDeltaTime_;
    }
    void setMaximumDeltaTime(float s) {
        maximumDeltaTime_ = s;
    }
    bool inFixedUpdate() const {
        return inFixed_;
    }

    // ---- the frame
    void frame(float realDeltaSeconds);
    void runFrames(int count, float dt = 1.0f / 60.0f);
    // Frames of dt until at least `seconds` of real time passed.
    void runFor(double seconds, float dt = 1.0f / 60.0f);

    // ---- scenes
    // Requests replace the scene at the end of the frame. False (with an error line) when the name
    // or position is unknown; the current scene then stays.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name);
    // Loads at once (start-up, tests). False when the scene could not be loaded; nothing changes then.
    bool loadSceneNow(const std::string& name);
    const std::string& activeSceneName() const {
        return sceneName_;
    }
    int activeSceneBuildIndex() const;
    // Runs every component's scene contract on the current scene; returns the problems.
    std::vector<std::string> checkScene() const;
    // A world that is not deterministic takes a background load on its loader thread at the first
    // frame end after the thread is done, which depends on timing. When set, this hook decides
    // instead (a recorder notes the answer, a replay gives the recorded one): it is asked at every
    // frame end until the load is taken, with whether the thread is done, and answers whether the
    // load is taken now (true waits for the thread). Deterministic worlds and loads in steps on
    // the main thread never ask.
    void setLoadReadyHook(std::function<bool(bool threadDone)> hook) {
        loadReadyHook_ = std::move(hook);
    }

    // ---- services
    AssetDB& assets() {
        return assets_;
    }
    // The scenes this world has parsed (each is parsed once per run; a load copies it).
    SceneCache& scenes() {
        return scenes_;
    }
    StoredSettings& settings() {
        return settings_;
    }
    const StoredSettings& settings() const {
        return settings_;
    }
    Host& host() {
        return *host_;
    }
    template <class H>
    H& hostAs() {
        return dynamic_cast<H&>(*host_);
    }

    template <class M>
    M& module() {
        auto it = moduleIndex_.find(typeid(M));
        if (it != moduleIndex_.end()) return static_cast<M&>(*modules_[it->second]);
        modules_.push_back(std::make_unique<M>(*this));
        moduleIndex_.emplace(typeid(M), modules_.size() - 1);
        return static_cast<M&>(*modules_.back());
    }
    template <class M>
    M* findModule() const {
        auto it = moduleIndex_.find(typeid(M));
        return it == moduleIndex_.end() ? nullptr : static_cast<M*>(modules_[it->second].get());
    }

    // Objects whose pose changed while colliders ride on them (SceneObject::poseChanged), in the
    // order they changed; physics takes them at its next sync.
    void queuePoseChange(SceneObject& o) {
        movedObjects_.emplace_back(&o);
    }
    std::vector<Ref<SceneObject>>& movedObjects() {
        return movedObjects_;
    }

    // ---- internals used by SceneObject and Component
    void objectActivated(SceneObject& root);
    void objectDeactivated(SceneObject& root);
    void componentAdded(Component& c);
    void componentEnabledChanged(Component& c);
    void requestDestroy(SceneObject& o);
    void requestDestroy(Component& c);
    void scheduleInvoke(Component& c, std::string_view op, float seconds);
    void cancelInvoke(Component& c, std::string_view op, bool all);
    bool isInvoking(const Component& c, std::string_view op) const;
    void startSequence(Component& c, TimedSequence seq);
    void stopSequences(Component& c);
    void adoptScene(std::unique_ptr<SceneObject> stagedRoot, const std::string& name);

    size_t pendingInvokeCount() const {
        return invokes_.size();
    }
    size_t runningSequenceCount() const {
        return sequences_.size();
    }

private:
    struct Invoke {
        double due;
        uint64_t seq;
        Component* target;
        std::shared_ptr<LifeToken> token;
        const OpInfo* op;
        bool cancelled = false;
        bool operator>(const Invoke& o) const { return due != o.due ? due > o.due : seq > o.seq; }
    };
    struct Sequence {
        TimedSequence::Handle handle;
        Component* owner;
        std::shared_ptr<LifeToken> token;
        bool stopped = false;
        int running = 0;
    };

    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void activateTree(SceneObject& o);
    void deactivateTree(SceneObject& o);
    void runStarts();
    void runInvokes();
    void runSequences();
    void endOfFrame();
    void destroyNow(SceneObject& o);
    void destroyComponentNow(Component& c);
    void compactLists();
    void unloadScene();
    bool beginSceneSwap(const std::string& name, std::shared_ptr<AsyncOperation> op);
    void finishPendingLoad();
    void awakenComponent(Component& c);
    bool resumeSequence(Sequence& s);

    std::unique_ptr<Host> host_;
    AssetDB assets_;
    SceneCache scenes_{assets_};
    StoredSettings settings_;
    bool deterministic_ = true;
    std::function<bool(bool)> loadReadyHook_;
    BackgroundLoads backgroundLoads_ = kDefaultBackgroundLoads;

    std::unique_ptr<SceneObject> sceneRoot_;
    std::unique_ptr<SceneObject> persistentRoot_;
    std::string sceneName_;

    // Live components in enable order, one list per frame hook, each holding only the components
    // whose type overrides that hook. A component that goes leaves a hole (null) until the end of
    // the frame, so the lists never move while a loop runs over them.
    struct HookList {
        std::vector<Component*> items;
        size_t holes = 0;
    };
    HookList hookLists_[3];  // update, fixed update, late update: Component::hookSlot_ order
    void listComponent(Component& c);
    void unlistComponent(Component& c);
    std::vector<Component*> startQueue_;
    std::vector<Component*> startBatch_;
    std::vector<Ref<SceneObject>> destroyQueue_;
    std::vector<Ref<SceneObject>> movedObjects_;
    std::vector<Ref<Component>> destroyComponentQueue_;

    std::vector<Invoke> invokes_;  // min-heap on (due, seq)
    std::vector<Invoke> deferredInvokes_;
    uint64_t invokeSeq_ = 0;
    std::vector<std::unique_ptr<Sequence>> sequences_;
    std::vector<std::unique_ptr<Sequence>> sequencePool_;  // ended entries, reused by startSequence
    size_t sequencesStopped_ = 0;

    std::vector<std::unique_ptr<WorldModule>> modules_;
    std::unordered_map<std::type_index, size_t> moduleIndex_;

    // Scene load requested this frame: staged in the background or by name at the end of the frame.
    std::unique_ptr<SceneFileLoad> pendingLoad_;

    float timeScale_ = 1.0f;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    float fixedDeltaTime_ = 0.02f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    double fixedAccumulator_ = 0.0;
    double time_ = 0.0;
    double unscaledTime_ = 0.0;
    uint64_t frameCount_ = 0;
    bool inFixed_ = false;
    World* previous_ = nullptr;
};

// Static views of the current world for game code.
struct Time {
    static float deltaTime() { return World::get().deltaTime(); }
    static float unscaledDeltaTime() { return World::get().unscaledDeltaTime(); }
    static float fixedDeltaTime() { return World::get().fixedDeltaTime(); }
    static float timeScale() { return World::get().timeScale(); }
    static void setTimeScale(float s) { World::get().setTimeScale(s); }
    static double time() { return World::get().time(); }
    static uint64_t frameCount() { return World::get().frameCount(); }
};

struct SceneManager {
    static bool loadScene(const std::string& name) { return World::get().loadScene(name); }
    static bool loadScene(int index) { return World::get().loadScene(index); }
    static std::shared_ptr<AsyncOperation> loadSceneAsync(const std::string& name) {
        return World::get().loadSceneAsync(name);
    }
    static const std::string& activeSceneName() { return World::get().activeSceneName(); }
    static int activeSceneBuildIndex() { return World::get().activeSceneBuildIndex(); }
};

inline StoredSettings& storedSettings() {
    return World::get().settings();
}

}  // namespace engine
