/*
 * Runs a game world: two object trees (scene and persistent), the component lifecycle, the order
 * of a frame, delayed calls, timed sequences and scene changes. A component is awakened, enabled
 * and queued for its start, and from then on is called through the hook lists that frame walks.
 * Requested destruction and the scene changes of loadScene and loadSceneAsync wait for endOfFrame,
 * so callbacks earlier in the frame do not lose objects under them. Entries that leave a list
 * during the frame become holes or are marked, and are cleared out at its end. Apart from a worker
 * that stages a scene, the work is done on the calling thread.
 */
#include "platform/World.h"

#include <algorithm>
#include <unordered_map>

#include "platform/Contract.h"
#include "platform/Invariant.h"
#include "platform/Log.h"
#include "platform/SceneFile.h"

namespace engine {

namespace {
// Worlds may nest: the constructor keeps the former world in previous_ and the destructor puts it
// back.
World* gCurrent = nullptr;
// Slack in seconds for sums that fall just short of their mark: with a fixed step of 0.02, an
// accumulator of 0.0199999 still gives a tick.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// A requested scene change: by name at the end of the frame, or staged in the background.
class SceneFileLoad {
public:
    std::string name;
    bool async = false;
    // More than one request can wait on the same load; they complete or fail together.
    std::vector<std::shared_ptr<AsyncOperation>> ops;
    std::thread worker;
    // Set after result is filled. It is atomic because the worker writes it while the main thread
    // polls; result itself is read only after the worker is joined.
    std::atomic<bool> finished{false};
    bool readyObserved = false;
    int framesAtReady = 0;
    SceneParseResult result;

    // Main-thread loading in steps, one per frame end: the file's text, then its parse.
    bool stepped = false;
    int stagesDone = 0;
    static constexpr int kStages = 2;
    std::string text, label, stamp;

    // The first call either finishes outright (a cached scene or unreadable text) or only fetches
    // the text; the second call parses it. This spreads the cost over two frame ends.
    void step(SceneCache& scenes, AssetDB& assets) {
        if (stagesDone++ == 0) {
            // A scene parsed before is copied at once.
            if (scenes.has(name)) {
                result = scenes.stage(name);
                finished = true;
                return;
            }
            std::string error;
            // Taken before the text is read, so if the file changes in between, the text is paired
            // with the older stamp.
            stamp = assets.sceneStamp(name);
            auto t = assets.sceneText(name, label, error);
            if (!t) {
                result.errors.push_back(error);
                finished = true;
                return;
            }
            text = std::move(*t);
        } else {
            result = scenes.stage(name, stamp, text, label);
            // The load object lives on through the frames spent at 0.9, so the raw text is
            // released now.
            text = {};
            finished = true;
        }
    }

    // Destroying a joinable std::thread would end the program. Dropping a load therefore blocks
    // until its worker has finished.
    ~SceneFileLoad() {
        if (worker.joinable()) worker.join();
    }
};

World::World() : World(Options{}) {}

World::World(Options o) : deterministic_(o.deterministic), backgroundLoads_(o.backgroundLoads) {
    host_ = o.host ? std::move(o.host) : std::make_unique<HeadlessHost>();
    if (!o.assetsRoot.empty()) {
        std::string err;
        if (!assets_.setRoot(o.assetsRoot, &err)) Log::error(err);
    }
    if (o.openSettings) settings_.open(host_->saveDirectory());
    sceneRoot_ = makeSceneContainer("scene");
    sceneRoot_->world_ = this;
    // The containers are switched on by hand: they have no parent, and activateTree would read a
    // missing parent as inactive.
    sceneRoot_->activeInHierarchy_ = true;
    persistentRoot_ = makeSceneContainer("persistent");
    persistentRoot_->world_ = this;
    persistentRoot_->activeInHierarchy_ = true;
    previous_ = gCurrent;
    gCurrent = this;
}

World::~World() {
    // The load goes first because its worker uses scenes_. Sequences and delayed calls follow,
    // since they point at components that the loop below frees.
    pendingLoad_.reset();
    for (auto& s : sequences_)
        if (s->handle) s->handle.destroy();
    sequences_.clear();
    invokes_.clear();
    // Lifecycle ends for everything: disable, then destroy.
    for (auto* root : {sceneRoot_.get(), persistentRoot_.get()}) {
        while (!root->children_.empty()) destroyNow(*root->children_.back());
    }
    // Flushed after the destroy callbacks, so settings they write are saved too. This world also
    // stays current until they have run, so they can still call World::get.
    settings_.flush();
    if (gCurrent == this) gCurrent = previous_;
}

World* World::current() {
    return gCurrent;
}

World& World::get() {
    invariant(gCurrent != nullptr, "a world is running");
    return *gCurrent;
}

// ---------------------------------------------------------------- objects

SceneObject& World::createObject(std::string name, SceneObject* parent) {
    // Without a parent the object joins the scene tree and goes away when the scene is unloaded.
    return (parent ? *parent : *sceneRoot_).addChild(std::move(name));
}

// Finds inactive objects as well, unlike find. The scene is searched before the persistent tree,
// and a path that resolves to a container itself counts as not found.
SceneObject* World::findByPath(std::string_view path) const {
    if (SceneObject* o = sceneRoot_->find(path)) return o != sceneRoot_.get() ? o : nullptr;
    SceneObject* o = persistentRoot_->find(path);
    return o != persistentRoot_.get() ? o : nullptr;
}

namespace {
// Depth first, so a match deep under the first child wins over a later direct child. An inactive
// object hides its whole subtree.
SceneObject* findActive(const SceneObject& o, std::string_view name) {
    for (auto& ch : o.children()) {
        if (!ch->activeInHierarchy()) continue;
        if (ch->name() == name) return ch.get();
        if (auto* f = findActive(*ch, name)) return f;
    }
    return nullptr;
}
// With firstOnly, out must come in empty: a non-empty out is what tells the outer levels to stop.
void findTagged(const SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out, bool firstOnly) {
    for (auto& ch : o.children()) {
        if (!ch->activeInHierarchy()) continue;
        if (ch->compareTag(tag)) {
            out.push_back(ch.get());
            if (firstOnly) return;
        }
        findTagged(*ch, tag, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}
}  // namespace

SceneObject* World::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        SceneObject* o = findByPath(nameOrPath);
        return o && o->activeInHierarchy() ? o : nullptr;
    }
    if (auto* o = findActive(*sceneRoot_, nameOrPath)) return o;
    return findActive(*persistentRoot_, nameOrPath);
}

SceneObject* World::findWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    findTagged(*sceneRoot_, tag, out, true);
    if (out.empty()) findTagged(*persistentRoot_, tag, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    findTagged(*sceneRoot_, tag, out, false);
    findTagged(*persistentRoot_, tag, out, false);
    return out;
}

SceneObject& World::instantiate(const SceneObject& original, SceneObject* parent) {
    SceneObject& copy =
        instantiate(original, original.transform().position(), original.transform().rotation(), parent);
    // Under a new parent the copy keeps the original's local pose rather than its world pose: a
    // local position of (1, 0, 0) stays (1, 0, 0) relative to the new parent.
    if (parent) {
        copy.transform().setLocalPosition(original.transform().localPosition());
        copy.transform().setLocalRotation(original.transform().localRotation());
    }
    return copy;
}

SceneObject& World::instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                                SceneObject* parent) {
    // Original object to its copy, filled while building and used afterwards to redirect
    // references.
    std::unordered_map<const SceneObject*, SceneObject*> map;
    std::vector<Component*> clones;
    // Build the copy detached from any world, then attach and activate it in one step.
    std::function<std::unique_ptr<SceneObject>(const SceneObject&)> build = [&](const SceneObject& src) {
        auto o = std::make_unique<SceneObject>(src.name());
        o->tag_ = src.tag_;
        o->activeSelf_ = src.activeSelf_;
        o->transform_.setLocalPosition(src.transform_.localPosition());
        o->transform_.setLocalRotation(src.transform_.localRotation());
        o->transform_.setLocalScale(src.transform_.localScale());
        map[&src] = o.get();
        for (auto& c : src.components_) {
            if (c->destroyed_) continue;
            // A component whose type has no clone function is logged and left out; the object and
            // its other components are still copied.
            const TypeInfo* t = c->type_;
            if (!t || !t->clone) {
                Log::error("Cannot copy component " + c->typeName() + " of " + src.path());
                continue;
            }
            auto copy = t->clone(*c);
            copy->object_ = o.get();
            copy->type_ = t;
            clones.push_back(copy.get());
            o->components_.push_back(std::move(copy));
        }
        for (auto& ch : src.children_) {
            auto child = build(*ch);
            child->parent_ = o.get();
            o->children_.push_back(std::move(child));
        }
        return o;
    };
    auto root = build(original);
    root->name_ = original.name_ + "(Clone)";
    // A reference to an object inside the copied tree moves to that object's copy; one that points
    // outside keeps its target.
    RefRemap remap = [&map](SceneObject* o) -> SceneObject* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    // Done after the whole tree is built, as a component may refer to an object copied later than
    // itself, and before activation, so no callback sees a reference into the original.
    for (Component* c : clones)
        for (auto& f : c->type_->fields)
            if (f.remap) f.remap(*c, remap);

    SceneObject* target = parent ? parent : sceneRoot_.get();
    SceneObject& ref = *root;
    root->parent_ = target;
    root->setWorldRecursive(this);
    target->children_.push_back(std::move(root));
    // Set after the parent, because position and rotation are given in world space, and before
    // activation, so that awake already finds the copy in place.
    ref.transform_.setPosition(position);
    ref.transform_.setRotation(rotation);
    if (ref.activeSelf_ && target->activeInHierarchy_) activateTree(ref);
    return ref;
}

// ---------------------------------------------------------------- lifecycle

void World::awakenComponent(Component& c) {
    if (c.awakened_) return;
    // Set before the call, so awake runs once even if it causes this component to be activated
    // again.
    c.awakened_ = true;
    c.awake();
}

void World::enableComponent(Component& c) {
    if (c.live_) return;
    c.live_ = true;
    listComponent(c);
    // A component switched off and on again before its start keeps its place in the queue. One
    // whose turn passed while it was off has slot -1 and is queued afresh.
    if (!c.started_ && c.startSlot_ < 0) {
        c.startSlot_ = static_cast<int>(startQueue_.size());
        startQueue_.push_back(&c);
    }
    c.onEnable();
}

void World::disableComponent(Component& c) {
    if (!c.live_) return;
    c.live_ = false;
    // Taken off the hook lists before the callback, so a component that has been told it is
    // disabled gets no further update in this frame.
    unlistComponent(c);
    c.onDisable();
}

void World::activateTree(SceneObject& top) {
    // Flags first for the whole subtree, so callbacks see the final state; then callbacks in
    // hierarchy order, skipping objects that a callback switched off again.
    std::vector<SceneObject*> order;
    // An object that is newly active is flagged and recorded. One that was active already is only
    // passed through to its children, and an inactive one ends the descent.
    std::function<void(SceneObject&)> mark = [&](SceneObject& o) {
        bool parentActive = o.parent_ && o.parent_->activeInHierarchy_;
        bool now = o.activeSelf_ && parentActive;
        if (!now || o.activeInHierarchy_) {
            if (now)  // already active: its children may still be newly active
                for (auto& ch : o.children_) mark(*ch);
            return;
        }
        o.activeInHierarchy_ = true;
        order.push_back(&o);
        for (auto& ch : o.children_) mark(*ch);
    };
    mark(top);
    for (SceneObject* o : order) {
        Ref<SceneObject> alive(o);
        // Walked by index because a callback may add components and so move the vector's storage.
        // Each component is awakened and enabled before the next one is awakened.
        for (size_t i = 0; i < o->components_.size(); ++i) {
            // Checked again on each round, since the previous callback may have destroyed the
            // object or switched it off.
            if (!alive || !o->activeInHierarchy_) break;
            Component* c = o->components_[i].get();
            if (c->destroyed_) continue;
            awakenComponent(*c);
            if (alive && o->activeInHierarchy_ && c->enabled_ && !c->live_) enableComponent(*c);
        }
    }
}

void World::deactivateTree(SceneObject& top) {
    std::vector<SceneObject*> order;
    // Everything under top that is active goes inactive with it.
    std::function<void(SceneObject&)> collect = [&](SceneObject& o) {
        if (!o.activeInHierarchy_) return;
        o.activeInHierarchy_ = false;
        order.push_back(&o);
        for (auto& ch : o.children_) collect(*ch);
    };
    collect(top);
    for (SceneObject* o : order) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* c = o->components_[i].get();
            if (c->live_) disableComponent(*c);
            // Deactivating an object ends its sequences for good; they do not resume when it is
            // activated again. Disabling just the component, through componentEnabledChanged,
            // leaves them running.
            if (c->sequenceCount_ > 0) stopSequences(*c);
        }
    }
}

void World::objectActivated(SceneObject& o) {
    activateTree(o);
}
void World::objectDeactivated(SceneObject& o) {
    deactivateTree(o);
}

void World::componentAdded(Component& c) {
    SceneObject& o = *c.object_;
    // On an inactive object nothing happens yet: activateTree awakens the component when the
    // object is switched on.
    if (!o.activeInHierarchy_) return;
    awakenComponent(c);
    // The conditions are read after awake, which may have disabled or destroyed the component or
    // switched off its object.
    if (o.activeInHierarchy_ && c.enabled_ && !c.live_ && !c.destroyed_) enableComponent(c);
}

void World::componentEnabledChanged(Component& c) {
    if (!c.object_->activeInHierarchy_ || !c.awakened_ || c.destroyed_) return;
    if (c.enabled_ && !c.live_) enableComponent(c);
    if (!c.enabled_ && c.live_) disableComponent(c);
}

void World::requestDestroy(SceneObject& o) {
    // The flag keeps an object from being queued twice. The two containers cannot be destroyed
    // this way.
    if (o.destroyRequested_ || o.isContainer_) return;
    o.destroyRequested_ = true;
    destroyQueue_.emplace_back(&o);
}

void World::requestDestroy(Component& c) {
    if (c.destroyRequested_) return;
    c.destroyRequested_ = true;
    destroyComponentQueue_.emplace_back(&c);
}

// Works in passes: disable callbacks, destroy callbacks, clean-up of the queues and lists, then
// release of the memory. All destroy callbacks thus run while the whole subtree still exists.
void World::destroyNow(SceneObject& o) {
    if (o.destroyed_) return;
    if (o.activeInHierarchy_) deactivateTree(o);
    std::vector<SceneObject*> all;
    std::function<void(SceneObject&)> collect = [&](SceneObject& x) {
        x.destroyed_ = true;
        all.push_back(&x);
        for (auto& ch : x.children_) collect(*ch);
    };
    collect(o);
    for (SceneObject* x : all) {
        for (size_t i = 0; i < x->components_.size(); ++i) {
            Component* c = x->components_[i].get();
            if (c->sequenceCount_ > 0) stopSequences(*c);
            // A component that was never awakened, for example under an object that was never
            // active, gets no onDestroy.
            if (c->awakened_ && !c->destroyed_) {
                c->destroyed_ = true;
                c->onDestroy();
            }
            c->destroyed_ = true;
        }
    }
    for (SceneObject* x : all)
        for (auto& c : x->components_) {
            // The slot may refer to a batch that runStarts has already swapped out, where the same
            // index in startQueue_ belongs to another component. Comparing the pointer avoids
            // clearing that one.
            if (c->startSlot_ >= 0 && static_cast<size_t>(c->startSlot_) < startQueue_.size() &&
                startQueue_[static_cast<size_t>(c->startSlot_)] == c.get())
                startQueue_[static_cast<size_t>(c->startSlot_)] = nullptr;
            unlistComponent(*c);
        }
    SceneObject* parent = o.parent_;
    // An object without a parent is in no child list, so releasing it is left to its holder.
    if (!parent) return;
    auto& siblings = parent->children_;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == &o) {
            // Moved out first, so the child list is already in order when the destructors run.
            // After the reset, o no longer exists.
            auto doomed = std::move(*it);
            siblings.erase(it);
            doomed.reset();
            break;
        }
}

void World::destroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.live_) disableComponent(c);
    if (c.sequenceCount_ > 0) stopSequences(c);
    // Set before onDestroy, so that a repeated call from inside the callback returns at once.
    c.destroyed_ = true;
    if (c.awakened_) c.onDestroy();
    if (c.startSlot_ >= 0 && static_cast<size_t>(c.startSlot_) < startQueue_.size() &&
        startQueue_[static_cast<size_t>(c.startSlot_)] == &c)
        startQueue_[static_cast<size_t>(c.startSlot_)] = nullptr;
    unlistComponent(c);
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            // Freed at the end of this block, after the list has closed up; c must not be used
            // from then on.
            auto doomed = std::move(*it);
            list.erase(it);
            break;
        }
}

// ---------------------------------------------------------------- the frame

void World::runStarts() {
    // Repeats until the queue stays empty, so a component enabled by another's start is itself
    // started in the same frame. The swap lets start callbacks add to startQueue_ while the batch
    // is walked.
    while (!startQueue_.empty()) {
        startBatch_.swap(startQueue_);
        startQueue_.clear();
        for (size_t i = 0; i < startBatch_.size(); ++i) {
            Component* c = startBatch_[i];
            if (!c) continue;
            // Cleared before the checks, so that a component skipped here because it is off can be
            // queued again when it is enabled.
            c->startSlot_ = -1;
            if (c->live_ && !c->started_ && !c->destroyed_) {
                c->started_ = true;
                c->start();
            }
        }
        startBatch_.clear();
    }
}

void World::frame(float realDelta) {
    if (!(realDelta >= 0)) realDelta = 0;  // also NaN
    // A long stall counts as no more than the maximum: with a limit of 0.1, a pause of 2 s
    // advances the world by 0.1. The unscaled clock uses the limited value too.
    unscaledDeltaTime_ = std::min(realDelta, maximumDeltaTime_);
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    ++frameCount_;
    time_ += deltaTime_;
    unscaledTime_ += unscaledDeltaTime_;
    for (auto& m : modules_) m->beginFrame(unscaledDeltaTime_);

    // 1. fixed ticks
    fixedAccumulator_ += deltaTime_;
    // With a step of 0.02 and a delta of 0.05 this runs twice and carries 0.01 over to the next
    // frame. A timeScale_ of 0 adds nothing, so fixed ticks stop as well.
    while (fixedAccumulator_ + kTimeEpsilon >= fixedDeltaTime_) {
        fixedAccumulator_ -= fixedDeltaTime_;
        inFixed_ = true;
        const std::vector<Component*>& fixed = hookLists_[1].items;
        // The length is read once, so components listed during the walk wait for the next one;
        // those unlisted during it read as null.
        for (size_t i = 0, n = fixed.size(); i < n; ++i) {
            Component* c = fixed[i];
            // Starts run after the fixed ticks, so a new component gets its first fixedUpdate in a
            // frame after the one in which it started.
            if (c && c->started_) c->fixedUpdate();
        }
        // Modules step after the components, so a velocity set in fixedUpdate acts within the same
        // tick.
        for (auto& m : modules_) m->fixedStep(fixedDeltaTime_);
        inFixed_ = false;
    }
    // 2. starts
    runStarts();
    // 3. updates
    {
        const std::vector<Component*>& updating = hookLists_[0].items;
        for (size_t i = 0, n = updating.size(); i < n; ++i) {
            Component* c = updating[i];
            if (c && c->started_) c->update();
        }
    }
    // 4. delayed calls, then timed sequences
    runInvokes();
    runSequences();
    // 5. modules, then late updates
    for (auto& m : modules_) m->advance(deltaTime_);
    {
        const std::vector<Component*>& late = hookLists_[2].items;
        for (size_t i = 0, n = late.size(); i < n; ++i) {
            Component* c = late[i];
            if (c && c->started_) c->lateUpdate();
        }
    }
    // 6. end of frame
    endOfFrame();
}

void World::runFrames(int count, float dt) {
    for (int i = 0; i < count; ++i) frame(dt);
}

void World::runFor(double seconds, float dt) {
    // Measured in unscaled time, so a timeScale_ of 0 does not keep the loop from ending; dt must
    // be above 0. For example, 1 second at 0.25 takes 4 frames.
    double start = unscaledTime_;
    while (unscaledTime_ - start + kTimeEpsilon < seconds) frame(dt);
}

namespace {
// Index 0 is update, 1 fixed update and 2 late update. The walks in frame use these numbers
// directly, so the order must change in both places together.
constexpr uint8_t kHookOfList[3] = {kUpdateHook, kFixedUpdateHook, kLateUpdateHook};
}  // namespace

void World::listComponent(Component& c) {
    // Appending means components are called in the order they were enabled; one that is disabled
    // and enabled again moves to the end.
    for (int k = 0; k < 3; ++k) {
        if (!(c.hooks_ & kHookOfList[k])) continue;
        c.hookSlot_[k] = static_cast<int>(hookLists_[k].items.size());
        hookLists_[k].items.push_back(&c);
    }
}

void World::unlistComponent(Component& c) {
    for (int k = 0; k < 3; ++k) {
        if (c.hookSlot_[k] < 0) continue;
        // Leaves a hole instead of erasing, so the index of a walk in progress stays right. The
        // slot is then -1, which makes a second call harmless.
        hookLists_[k].items[static_cast<size_t>(c.hookSlot_[k])] = nullptr;
        c.hookSlot_[k] = -1;
        ++hookLists_[k].holes;
    }
}

// Closes the holes while keeping the order: [A, null, B] becomes [A, B], and B's slot changes from
// 2 to 1. It moves entries, so it must not run while one of the lists is being walked.
void World::compactLists() {
    for (int k = 0; k < 3; ++k) {
        HookList& list = hookLists_[k];
        if (list.holes == 0) continue;
        size_t w = 0;
        for (size_t r = 0; r < list.items.size(); ++r) {
            Component* c = list.items[r];
            if (!c) continue;
            c->hookSlot_[k] = static_cast<int>(w);
            list.items[w++] = c;
        }
        list.items.resize(w);
        list.holes = 0;
    }
}

void World::endOfFrame() {
    for (auto& m : modules_) m->endOfFrame();
    // Destruction; destroy callbacks may queue more.
    while (!destroyQueue_.empty() || !destroyComponentQueue_.empty()) {
        // The queue is moved out before it is walked, because destroy callbacks may add to it. The
        // outer loop picks those requests up within the same frame end.
        auto objects = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (auto& r : objects)
            if (SceneObject* o = r.get()) destroyNow(*o);
        // Entries are references that are checked when read, so a component already destroyed
        // along with its object is skipped.
        auto comps = std::move(destroyComponentQueue_);
        destroyComponentQueue_.clear();
        for (auto& r : comps)
            if (Component* c = r.get()) destroyComponentNow(*c);
    }
    compactLists();
    if (sequencesStopped_ > 0) {
        // Ended entries go back to the pool; the others keep their order.
        size_t kept = 0;
        for (auto& s : sequences_) {
            // An entry still on the call stack (running above 0) must stay, as resumeSequence will
            // use it after the coroutine returns.
            if (s->stopped && s->running == 0) {
                *s = Sequence{};
                sequencePool_.push_back(std::move(s));
            } else {
                // Before the first ended entry this moves an entry onto itself, which leaves a
                // unique_ptr unchanged.
                sequences_[kept++] = std::move(s);
            }
        }
        sequences_.resize(kept);
        sequencesStopped_ = 0;
    }
    // Last, so that requested destruction in the old scene is finished before the new scene can
    // replace it.
    finishPendingLoad();
}

// ---------------------------------------------------------------- delayed calls

void World::scheduleInvoke(Component& c, std::string_view opName, float seconds) {
    const OpInfo* op = c.type_ ? c.type_->op(opName) : nullptr;
    if (!op) {
        Log::error("Trying to Invoke method: " + c.typeName() + "." + std::string(opName) +
                   " couldn't be called.");
        return;
    }
    if (op->arg != ArgKind::None) {
        Log::error("Cannot invoke " + c.typeName() + "." + op->name + ": it takes an argument");
        return;
    }
    // The due time is in scaled time, so a delay stretches or stands still with timeScale_. The
    // life token lets runInvokes tell that a target is gone without touching it. With std::greater
    // the heap keeps the earliest call in front.
    invokes_.push_back(Invoke{time_ + static_cast<double>(seconds), invokeSeq_++, &c, c.life_, op});
    std::push_heap(invokes_.begin(), invokes_.end(), std::greater<>());
}

// Only marks the entries, because taking them out of the middle would break the heap; runInvokes
// drops them when they fall due.
void World::cancelInvoke(Component& c, std::string_view op, bool all) {
    for (auto& inv : invokes_)
        if (inv.target == &c && inv.token == c.life_ && (all || inv.op->name == op)) inv.cancelled = true;
}

// A call leaves the heap before it runs, so an operation that asks about itself sees only its
// other scheduled calls.
bool World::isInvoking(const Component& c, std::string_view op) const {
    for (auto& inv : invokes_)
        if (!inv.cancelled && inv.target == &c && inv.token == c.life_ && inv.op->name == op) return true;
    return false;
}

void World::runInvokes() {
    uint64_t limit = invokeSeq_;  // calls scheduled now wait for the next frame
    while (!invokes_.empty()) {
        const Invoke& top = invokes_.front();
        if (top.due > time_ + kTimeEpsilon) break;
        std::pop_heap(invokes_.begin(), invokes_.end(), std::greater<>());
        Invoke inv = std::move(invokes_.back());
        invokes_.pop_back();
        // Without this a call that schedules itself with 0 seconds would keep the loop going for
        // ever. If the limit is 7 and call 5 schedules itself again as 7, the new one is set aside
        // until the next frame.
        if (inv.seq >= limit) {
            deferredInvokes_.push_back(std::move(inv));
            continue;
        }
        // The token is tested before the target is read, because the target's memory may already
        // be freed.
        if (inv.cancelled || !inv.token->alive || inv.target->destroyed_ || inv.target->destroyRequested_)
            continue;
        inv.op->call(inv.target, Arg{});
    }
    for (auto& inv : deferredInvokes_) {
        invokes_.push_back(std::move(inv));
        std::push_heap(invokes_.begin(), invokes_.end(), std::greater<>());
    }
    deferredInvokes_.clear();
}

// ---------------------------------------------------------------- timed sequences

void World::startSequence(Component& c, TimedSequence seq) {
    if (!seq.valid()) return;
    if (!c.object_->activeInHierarchy_ || c.destroyed_) {
        Log::error("Coroutine couldn't be started because the game object '" + c.object_->name() +
                   "' is inactive!");
        return;
    }
    std::unique_ptr<Sequence> entry;
    if (sequencePool_.empty()) {
        entry = std::make_unique<Sequence>();
    } else {
        entry = std::move(sequencePool_.back());
        sequencePool_.pop_back();
    }
    entry->handle = seq.release();
    entry->owner = &c;
    entry->token = c.life_;
    // Refers to the Sequence itself and not to its place in the vector, which may be reallocated
    // if the resumed code starts more sequences.
    Sequence& s = *entry;
    ++c.sequenceCount_;
    sequences_.push_back(std::move(entry));
    // Runs the sequence up to its first wait before startSequence returns.
    resumeSequence(s);
}

bool World::resumeSequence(Sequence& s) {
    TimedSequence::Handle h = s.handle;
    while (h.promise().child && !h.promise().child.done()) h = h.promise().child;
    // Marks the coroutine as on the call stack. If its own code stops it, stopSequences leaves the
    // handle alone and it is destroyed below, after the resume has returned.
    ++s.running;
    h.resume();
    // A nested sequence that ended hands back to the parent waiting on it, and so on up.
    while (h.done() && h.promise().parent) {
        h = h.promise().parent;
        h.resume();
    }
    --s.running;
    // A sequence marked as failed ends like one that ran to its end.
    if (!s.stopped && (s.handle.done() || s.handle.promise().failed)) {
        s.stopped = true;
        ++sequencesStopped_;
        // The code just run may have destroyed the owner, so its counter is touched only while the
        // token is alive.
        if (s.token->alive) --s.owner->sequenceCount_;
    }
    if (s.stopped && s.running == 0 && s.handle) {
        s.handle.destroy();
        s.handle = {};
    }
    return true;
}

// Frees the coroutines at once where it can, but leaves the entries in the vector until
// endOfFrame, so that runSequences can go on by index.
void World::stopSequences(Component& c) {
    for (auto& s : sequences_) {
        if (s->stopped || s->owner != &c || s->token != c.life_) continue;
        s->stopped = true;
        ++sequencesStopped_;
        --c.sequenceCount_;
        if (s->running == 0 && s->handle) {
            s->handle.destroy();
            s->handle = {};
        }
    }
}

void World::runSequences() {
    // Sequences started during this walk have already run their first part, so they are not looked
    // at until the next frame.
    size_t n = sequences_.size();
    for (size_t i = 0; i < n; ++i) {
        Sequence& s = *sequences_[i];
        if (s.stopped || !s.handle) continue;
        TimedSequence::Handle h = s.handle;
        while (h.promise().child && !h.promise().child.done()) h = h.promise().child;
        // The wait of the innermost unfinished sequence decides; its parents are held up behind
        // it.
        const SequenceWait& w = h.promise().wait;
        bool ready = false;
        switch (w.kind) {
            case SequenceWait::Kind::None:
                ready = true;
                break;
            case SequenceWait::Kind::Frame:
                // The frame number stored in the wait must have passed. The timed, conditional and
                // operation waits below ask for this too, so even a wait of 0 seconds lasts until
                // a later frame.
                ready = frameCount_ > w.frame;
                break;
            case SequenceWait::Kind::Seconds:
                ready = frameCount_ > w.frame && time_ + kTimeEpsilon >= w.until;
                break;
            case SequenceWait::Kind::Until:
                ready = frameCount_ > w.frame && (!w.condition || w.condition());
                break;
            case SequenceWait::Kind::Operation:
                ready = frameCount_ > w.frame && (!w.operation || w.operation->isDone());
                break;
            case SequenceWait::Kind::Child:
                // A parent is resumed by resumeSequence when its child ends, not from here.
                ready = false;
                break;
        }
        // Stopped is read again because the condition called above may itself have stopped this
        // sequence.
        if (ready && !s.stopped) resumeSequence(s);
    }
}

// ---------------------------------------------------------------- scenes

int World::activeSceneBuildIndex() const {
    return assets_.buildList().indexOf(sceneName_);
}

std::vector<std::string> World::checkScene() const {
    return checkContracts(*sceneRoot_);
}

// With an operation the load is asynchronous and reports through it; without one, the scene is
// staged and swapped in at the end of the frame.
bool World::beginSceneSwap(const std::string& name, std::shared_ptr<AsyncOperation> op) {
    if (!assets_.hasScene(name)) {
        Log::error("Cannot load scene \"" + name + "\": it is not in the build list");
        if (op) {
            op->failed_ = true;
            op->done_ = true;
        }
        return false;
    }
    if (pendingLoad_ && pendingLoad_->async && op && pendingLoad_->name == name) {
        // The same scene is already on its way: this request completes with it.
        pendingLoad_->ops.push_back(op);
        if (pendingLoad_->readyObserved) op->progress_ = 0.9f;
        return true;
    }
    // A newer request replaces the pending one, whose waiting operations end as failed. The reset
    // joins a running worker, so it can block for the rest of that load.
    if (pendingLoad_) {
        for (auto& o : pendingLoad_->ops) {
            o->failed_ = true;
            o->done_ = true;
        }
        pendingLoad_.reset();
    }
    auto load = std::make_unique<SceneFileLoad>();
    load->name = name;
    if (op) {
        load->async = true;
        load->ops.push_back(op);
        if (backgroundLoads_ == BackgroundLoads::Frames) {
            // No thread is started; finishPendingLoad does the work on the calling thread.
            load->stepped = true;
        } else {
            // The object stays at this address when the unique_ptr is moved into pendingLoad_, and
            // its destructor joins the worker, so the pointer outlives the thread's use of it.
            SceneFileLoad* raw = load.get();
            SceneCache* scenes = &scenes_;
            load->worker = std::thread([raw, scenes] {
                raw->result = scenes->stage(raw->name);
                raw->finished = true;
            });
        }
    }
    pendingLoad_ = std::move(load);
    return true;
}

bool World::loadScene(const std::string& name) {
    return beginSceneSwap(name, nullptr);
}

bool World::loadScene(int buildIndex) {
    const BuildEntry* e = assets_.buildList().at(buildIndex);
    if (!e) {
        Log::error("Cannot load scene at build position " + std::to_string(buildIndex) + ": there is none");
        return false;
    }
    return loadScene(e->name);
}

std::shared_ptr<AsyncOperation> World::loadSceneAsync(const std::string& name) {
    // The operation is returned even for an unknown scene; it is then already done and failed.
    auto op = std::make_shared<AsyncOperation>();
    op->scene_ = name;
    beginSceneSwap(name, op);
    return op;
}

void World::finishPendingLoad() {
    if (!pendingLoad_) return;
    SceneFileLoad& load = *pendingLoad_;
    if (!load.async) {
        // Taken out before the scene is adopted, so that a callback in the new scene can request
        // another load without disturbing this one.
        auto pending = std::move(pendingLoad_);
        SceneParseResult r = scenes_.stage(pending->name);
        // The old scene is unloaded only inside adoptScene, so a failed parse leaves it untouched.
        if (!r.ok()) {
            for (auto& e : r.errors) Log::error(e);
            Log::error("Scene \"" + pending->name + "\" was not loaded; the current scene stays");
            return;
        }
        adoptScene(std::move(r.root), pending->name);
        return;
    }
    if (!load.finished && load.stepped) {
        // One step per frame; a deterministic world takes them all at once, as it joins a thread.
        do load.step(scenes_, assets_);
        while (!load.finished && deterministic_);
        if (!load.finished) {
            // After the first of the two steps the progress reads 0.9 * 1 / 2 = 0.45.
            for (auto& o : load.ops)
                o->progress_ = 0.9f * float(load.stagesDone) / float(SceneFileLoad::kStages);
            return;
        }
    }
    if (!load.readyObserved && !load.stepped && !deterministic_ && loadReadyHook_) {
        // The hook can hold back a finished load or let an unfinished one through; in the latter
        // case the join below waits for the worker.
        if (!loadReadyHook_(load.finished)) return;
    } else if (!load.finished && !deterministic_) {
        return;
    }
    // A deterministic world also waits here, so the frame in which the load completes does not
    // depend on thread timing.
    if (load.worker.joinable()) load.worker.join();
    if (!load.readyObserved) {
        // Loading proper is done: 0.9 from the next frame on. The activation waits one more frame
        // after that, so a read-out written when 0.9 is seen also gets drawn.
        load.readyObserved = true;
        for (auto& o : load.ops) o->progress_ = 0.9f;
        return;
    }
    // If the load is seen ready at the end of frame N, frame N+1 raises the count to 1 and
    // returns, and frame N+2 raises it to 2 and swaps the scenes.
    if (++load.framesAtReady < 2) return;
    auto pending = std::move(pendingLoad_);
    if (!pending->result.ok()) {
        for (auto& e : pending->result.errors) Log::error(e);
        Log::error("Scene \"" + pending->name + "\" was not loaded; the current scene stays");
        for (auto& o : pending->ops) {
            o->failed_ = true;
            o->done_ = true;
        }
        return;
    }
    auto ops = pending->ops;
    // Comes before the operations are marked done, so whoever waits on one finds the new scene
    // already in place.
    adoptScene(std::move(pending->result.root), pending->name);
    for (auto& o : ops) {
        o->progress_ = 1.0f;
        o->done_ = true;
    }
}

void World::unloadScene() {
    // Everything in the scene goes; survivors stay.
    int guard = 0;
    while (!sceneRoot_->children_.empty() && guard++ < 1000000) destroyNow(*sceneRoot_->children_.back());
    // Closes the holes the old scene's components left, before those of the next scene are listed.
    compactLists();
    for (auto& m : modules_) m->sceneUnloaded();
}

void World::adoptScene(std::unique_ptr<SceneObject> staged, const std::string& name) {
    // Objects created by destroy callbacks of the old scene go with it.
    unloadScene();
    // The whole new tree is attached before anything in it is activated, so an awake callback can
    // find any active object and any path in the order the flags allow.
    for (auto& ch : staged->children_) {
        ch->parent_ = sceneRoot_.get();
        ch->setWorldRecursive(this);
        sceneRoot_->children_.push_back(std::move(ch));
    }
    staged->children_.clear();
    // Set before activation, so callbacks that ask for the active scene get the new one.
    sceneName_ = name;
    settings_.flush();
    // A separate list is walked because callbacks may add or move objects at the top of the scene.
    std::vector<SceneObject*> roots;
    for (auto& ch : sceneRoot_->children_) roots.push_back(ch.get());
    for (SceneObject* r : roots)
        if (r->activeSelf_ && !r->activeInHierarchy_) activateTree(*r);
}

// Swaps within the call instead of at the end of the frame, so pointers into the old scene are
// dead when it returns true. A load that is already pending is not cancelled and still takes its
// turn later.
bool World::loadSceneNow(const std::string& name) {
    if (!assets_.hasScene(name)) {
        Log::error("Cannot load scene \"" + name + "\": it is not in the build list");
        return false;
    }
    SceneParseResult r = scenes_.stage(name);
    if (!r.ok()) {
        for (auto& e : r.errors) Log::error(e);
        Log::error("Scene \"" + name + "\" was not loaded; the current scene stays");
        return false;
    }
    adoptScene(std::move(r.root), name);
    return true;
}

}  // namespace engine
