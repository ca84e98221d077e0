/*
 * Simulates an ads SDK inside the running world. Load calls go to `AdsTestNetwork`, which decides
 * the outcome at once but delivers it later as a timed task from `beginFrame`. Showing a
 * full-screen ad puts it on the network's open stack, and `closeAd` takes it off and raises its
 * last events. SDK settings, app-state handlers and the executor queue are process-wide, while
 * loads, banners and the clock belong to one world. Calls that need the network do nothing further
 * when no world is running.
 */
#include "platform/AdsSdk.h"

#include <algorithm>
#include <cctype>

#include "platform/Log.h"

namespace engine {

namespace {

// Settings shared by the whole process; each access takes `mutex`, and getters return copies so no
// reference outlives the lock.
struct SdkState {
    std::mutex mutex;
    RequestConfiguration config;
    bool pauseOnBackground = false;
    int initializeCount = 0;
};
// A function-local static is built on first use, so it is ready even for code that runs during
// static initialisation.
SdkState& sdk() {
    static SdkState s;
    return s;
}

Signal<AppState>& appStateSignal() {
    static Signal<AppState> s;
    return s;
}

// Has its own lock, so queueing work never waits for access to the SDK settings.
struct ExecutorQueue {
    std::mutex mutex;
    std::deque<std::function<void()>> actions;
};
ExecutorQueue& executor() {
    static ExecutorQueue q;
    return q;
}

const char* kindName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner:
            return "Banner";
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::Rewarded:
            return "Rewarded";
        case AdFormat::RewardedInterstitial:
            return "Rewarded interstitial";
        case AdFormat::AppOpen:
            return "App open";
    }
    // Reached only by a value outside the enumerators.
    return "?";
}

// The length test comes first so the loop cannot index past the end. The cast matters because
// `std::isdigit` is undefined for negative `char` values.
bool digits(const std::string& s, size_t from, size_t count) {
    if (from + count > s.size()) return false;
    for (size_t i = from; i < from + count; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

}  // namespace

std::string AdError::toString() const {
    return message + " (code " + std::to_string(code) + ")";
}

const char* toString(AppState s) {
    return s == AppState::Background ? "Background" : "Foreground";
}
const char* toString(AdFormat f) {
    return kindName(f);
}

// ---- SDK settings

bool AdsSdk::isWellFormedUnitId(const std::string& id) {
    const std::string prefix = unitPrefix;
    // The prefix has 13 characters, so a valid identifier has exactly 40: the slash sits at index
    // 29 and the last ten digits start at 30. Checking the length first keeps the later indexing
    // in range.
    if (id.size() != prefix.size() + 16 + 1 + 10 || id.compare(0, prefix.size(), prefix) != 0) return false;
    return digits(id, prefix.size(), 16) && id[prefix.size() + 16] == '/' &&
           digits(id, prefix.size() + 17, 10);
}

// Every call is counted, even without a world, but then `onComplete` is not run. A delay of 0
// still defers it to the network's next `beginFrame`, so it never runs inside this call.
void AdsSdk::initialize(std::function<void(const InitializationStatus&)> onComplete) {
    {
        std::lock_guard lock(sdk().mutex);
        ++sdk().initializeCount;
    }
    Log::info("Ads test network: initialising (offline, test ads only)");
    AdsTestNetwork* net = AdsTestNetwork::current();
    if (!net) return;
    net->after(0, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete(InitializationStatus{"offline test network ready"});
    });
}

int AdsSdk::initializeCount() {
    std::lock_guard lock(sdk().mutex);
    return sdk().initializeCount;
}

void AdsSdk::setIosAppPauseOnBackground(bool on) {
    std::lock_guard lock(sdk().mutex);
    sdk().pauseOnBackground = on;
}

bool AdsSdk::iosAppPauseOnBackground() {
    std::lock_guard lock(sdk().mutex);
    return sdk().pauseOnBackground;
}

void AdsSdk::setRequestConfiguration(const RequestConfiguration& c) {
    std::lock_guard lock(sdk().mutex);
    sdk().config = c;
}

RequestConfiguration AdsSdk::requestConfiguration() {
    std::lock_guard lock(sdk().mutex);
    return sdk().config;
}

// Clears only the process-wide state. Loads, open ads and banners stay with the network of their
// world.
void AdsSdk::reset() {
    {
        std::lock_guard lock(sdk().mutex);
        sdk().config = {};
        sdk().pauseOnBackground = false;
        sdk().initializeCount = 0;
    }
    AppStateNotifier::reset();
    MainThreadExecutor::clear();
}

// ---- app state and executor

int AppStateNotifier::subscribe(std::function<void(AppState)> handler) {
    AdsTestNetwork::current();  // subscribing happens on the game thread: make sure the executor is drained
    return appStateSignal().subscribe(std::move(handler));
}
void AppStateNotifier::unsubscribe(int id) {
    appStateSignal().unsubscribe(id);
}
void AppStateNotifier::notify(AppState state) {
    appStateSignal()(state);
}
size_t AppStateNotifier::subscriberCount() {
    return appStateSignal().count();
}
void AppStateNotifier::reset() {
    appStateSignal().clear();
}

void MainThreadExecutor::executeInUpdate(std::function<void()> action) {
    // Empty actions are dropped here because `drain` calls each entry unchecked, and calling an
    // empty `std::function` throws.
    if (!action) return;
    std::lock_guard lock(executor().mutex);
    executor().actions.push_back(std::move(action));
}

// Swaps the queue out under the lock and runs the batch after releasing it. An action can
// therefore call `executeInUpdate` without deadlocking on the non-recursive mutex, and what it
// adds lands in the fresh queue.
size_t MainThreadExecutor::drain() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(executor().mutex);
        batch.swap(executor().actions);
    }
    for (auto& a : batch) a();
    return batch.size();
}

size_t MainThreadExecutor::pendingCount() {
    std::lock_guard lock(executor().mutex);
    return executor().actions.size();
}

void MainThreadExecutor::clear() {
    std::lock_guard lock(executor().mutex);
    executor().actions.clear();
}

// Without a running world the inspector does not open and `onClosed` is not called.
void AdInspector::open(std::function<void(std::optional<AdError>)> onClosed) {
    if (AdsTestNetwork* net = AdsTestNetwork::current()) net->openInspector(std::move(onClosed));
}

// ---- full-screen ads

std::string FullScreenAd::responseInfo() const {
    return std::string("Test ad (") + kindName(format_) + ") from the offline test network, unit " + unit_ +
           ", response " + std::to_string(serial_);
}

// Raises `opened`, `impressionRecorded` and `paid`, in that order, before returning. The reward
// handler is only stored here; `closeAd` runs it. The ad must be owned by a `shared_ptr`, as
// `startLoad` arranges, because the network takes shared ownership.
void FullScreenAd::showFullScreen(std::function<void(const Reward&)> onReward) {
    if (!canShowAd()) {
        // An ad that was both shown and destroyed reports code 2, since destruction is tested
        // first.
        AdError e{destroyed_ ? 2 : 1, destroyed_ ? "The ad was destroyed." : "The ad has already been shown.",
                  "offline test network"};
        Log::error(std::string(kindName(format_)) + " ad for unit " + unit_ +
                   " cannot be shown: " + e.message);
        failedToShow(e);
        return;
    }
    AdsTestNetwork* net = AdsTestNetwork::current();
    // Leaves before `shown_` is set, so the ad is not used up by an attempt without a world.
    if (!net) return;
    // The state and the network's stack are updated before any event, so a handler sees the ad as
    // open, can close it, and gets a failure if it tries to show it again.
    shown_ = true;
    open_ = true;
    onReward_ = std::move(onReward);
    net->opened(std::static_pointer_cast<FullScreenAd>(shared_from_this()));
    opened();
    impressionRecorded();
    paid(net->impressionValue);
}

void InterstitialAd::load(const std::string& unitId, const AdRequest& request,
                          AdLoadCallback<InterstitialAd> done) {
    if (auto* net = AdsTestNetwork::current())
        net->startLoad(AdFormat::Interstitial, unitId, request, std::move(done));
}

void RewardedAd::load(const std::string& unitId, const AdRequest& request, AdLoadCallback<RewardedAd> done) {
    if (auto* net = AdsTestNetwork::current())
        net->startLoad(AdFormat::Rewarded, unitId, request, std::move(done));
}

void RewardedInterstitialAd::load(const std::string& unitId, const AdRequest& request,
                                  AdLoadCallback<RewardedInterstitialAd> done) {
    if (auto* net = AdsTestNetwork::current())
        net->startLoad(AdFormat::RewardedInterstitial, unitId, request, std::move(done));
}

void AppOpenAd::load(const std::string& unitId, ScreenOrientation orientation, const AdRequest& request,
                     AdLoadCallback<AppOpenAd> done) {
    // The lambda runs only on an ad that fills, and before `done` receives it, so the callback
    // sees the requested orientation.
    if (auto* net = AdsTestNetwork::current())
        net->startLoad<AppOpenAd>(AdFormat::AppOpen, unitId, request, std::move(done),
                                  [orientation](AppOpenAd& a) { a.orientation_ = orientation; });
}

// ---- banners

std::shared_ptr<Banner> Banner::create(const std::string& unitId, AdSize size, AdPosition position) {
    // Without a world the banner is still returned, with serial 0, but the network does not list
    // it.
    AdsTestNetwork* net = AdsTestNetwork::current();
    std::shared_ptr<Banner> b(new Banner(unitId, size, net ? net->nextSerial() : 0));
    b->anchor_ = position;
    if (net) net->registerBanner(b);
    return b;
}

// Leaves `anchor_` empty, which makes `rect` use the given coordinates.
std::shared_ptr<Banner> Banner::create(const std::string& unitId, AdSize size, int x, int y) {
    AdsTestNetwork* net = AdsTestNetwork::current();
    std::shared_ptr<Banner> b(new Banner(unitId, size, net ? net->nextSerial() : 0));
    b->x_ = x;
    b->y_ = y;
    if (net) net->registerBanner(b);
    return b;
}

void Banner::loadAd(const AdRequest& request) {
    if (destroyed_) return;
    if (auto* net = AdsTestNetwork::current()) net->startBannerLoad(shared_from_this(), request);
}

void Banner::hide() {
    // The flag is independent of loading: a banner hidden before its load fills stays invisible
    // until `show`.
    if (!destroyed_) hidden_ = true;
}
void Banner::show() {
    if (!destroyed_) hidden_ = false;
}
void Banner::destroy() {
    // Only marks the banner. `liveBanners` then skips it, and a load still in flight ends without
    // raising an event.
    destroyed_ = true;
}

// Computed anew on each call, so the placement follows the host's current screen size. On
// 1920x1080 a centred 320x50 banner gets x = (1920 - 320) / 2 = 800 and y = (1080 - 50) / 2 = 515.
Banner::Rect Banner::rect() const {
    int sw = 1920, sh = 1080;
    if (auto* w = World::current()) {
        sw = w->host().screenWidth();
        sh = w->host().screenHeight();
    }
    int width = size_.fullWidth ? sw : size_.width;
    // A full-width banner is 32 pixels high on screens up to 400, 50 up to 720 and 90 above that.
    // At 1080 the height is 90, so the bottom anchor gives y = 990.
    int height = size_.fullWidth ? (sh <= 400 ? 32 : sh <= 720 ? 50 : 90) : size_.height;
    if (!anchor_) return {x_, y_, width, height};
    int left = 0, centre = (sw - width) / 2, right = sw - width;
    int top = 0, middle = (sh - height) / 2, bottom = sh - height;
    switch (*anchor_) {
        case AdPosition::Top:
            return {centre, top, width, height};
        case AdPosition::Bottom:
            return {centre, bottom, width, height};
        case AdPosition::TopLeft:
            return {left, top, width, height};
        case AdPosition::TopRight:
            return {right, top, width, height};
        case AdPosition::BottomLeft:
            return {left, bottom, width, height};
        case AdPosition::BottomRight:
            return {right, bottom, width, height};
        case AdPosition::Center:
            return {centre, middle, width, height};
    }
    return {x_, y_, width, height};
}

std::string Banner::label() const {
    Rect r = rect();
    return "Test Ad " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// ---- the network

AdsTestNetwork::AdsTestNetwork(World& world) : world_(world) {}

AdsTestNetwork::~AdsTestNetwork() = default;

AdsTestNetwork* AdsTestNetwork::current() {
    World* w = World::current();
    if (!w) {
        Log::error("Ads test network: used without a running world");
        return nullptr;
    }
    return &w->module<AdsTestNetwork>();
}

int AdsTestNetwork::screenWidth() const {
    return world_.host().screenWidth();
}
int AdsTestNetwork::screenHeight() const {
    return world_.host().screenHeight();
}

void AdsTestNetwork::after(double seconds, std::function<void()> fn) {
    // Negative delays count as zero. The rising sequence number keeps tasks with the same due time
    // in the order they were scheduled.
    tasks_.push_back({clock_ + std::max(0.0, seconds), ++taskSeq_, std::move(fn)});
}

// The clock moves first, then queued executor actions run, then due tasks. A zero-delay task
// scheduled by an executor action therefore still runs in this frame.
void AdsTestNetwork::beginFrame(float unscaledDt) {
    clock_ += static_cast<double>(unscaledDt);
    MainThreadExecutor::drain();
    // Due tasks in (due, order of scheduling); tasks they add wait for a later frame.
    std::vector<Task> due;
    // Due tasks are moved out before any runs, because a task may call `after` and grow `tasks_`,
    // which would invalidate the iterators.
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        if (it->due <= clock_) {
            due.push_back(std::move(*it));
            it = tasks_.erase(it);
        } else {
            ++it;
        }
    }
    // With the clock at 1.2, a task due at 0.5 runs before one due at 1.0 even if it was scheduled
    // later.
    std::stable_sort(due.begin(), due.end(), [](const Task& a, const Task& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (auto& t : due) t.fn();
}

// Continues one sequence across all loads and restarts it only when the host's seed changes.
double AdsTestNetwork::nextDraw() {
    uint64_t seed = world_.host().adsConfig().seed;
    if (!seeded_ || seed != seededWith_) {
        seeded_ = true;
        seededWith_ = seed;
        rngState_ = seed;
    }
    // splitmix64: the same sequence on every platform.
    uint64_t z = (rngState_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Keeps the top 53 bits and divides by 2^53, giving a value from 0 up to but not including 1.
    // That is why a fill rate of 1 always passes the `<` test in `decide` and 0 never does.
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

std::optional<AdError> AdsTestNetwork::decide(const std::string& unitId) {
    // A malformed identifier returns before drawing a number, so it does not shift the outcomes of
    // later loads.
    if (!AdsSdk::isWellFormedUnitId(unitId)) {
        Log::error("Ads test network: unknown ad unit \"" + unitId + "\"");
        return AdError{1, "Invalid ad unit identifier \"" + unitId + "\".", "offline test network"};
    }
    AdsNetworkConfig cfg = world_.host().adsConfig();
    // At a fill rate of 0.75, a draw of 0.6 fills and a draw of 0.8 gives error 3.
    if (nextDraw() < cfg.fillRate) return std::nullopt;
    return AdError{3, cfg.errorText, "offline test network"};
}

void AdsTestNetwork::startBannerLoad(const std::shared_ptr<Banner>& banner, const AdRequest& request) {
    loads_.push_back({AdFormat::Banner, banner->adUnitId(), request.keywords});
    // Decided at the request, not on completion, so the draws follow the order of the load calls
    // whatever their latency.
    std::optional<AdError> error = decide(banner->adUnitId());
    ++banner->loadsInFlight_;
    ++pendingLoads_;
    // The task holds the banner by `shared_ptr`, keeping it alive until the load ends even if its
    // owner lets go.
    after(world_.host().adsConfig().latencySeconds, [this, banner, error] {
        // Both counters drop before the early returns, so destroyed and failed banners are counted
        // out too.
        --pendingLoads_;
        --banner->loadsInFlight_;
        if (banner->destroyed_) return;
        if (error) {
            // `loaded_` is left alone, so a banner that filled earlier stays visible when a reload
            // fails.
            banner->loadFailed(*error);
            return;
        }
        // Set before the event so that handlers already see the banner as loaded.
        banner->loaded_ = true;
        banner->loaded();
    });
}

void AdsTestNetwork::opened(const std::shared_ptr<FullScreenAd>& ad) {
    open_.push_back(ad);
    Log::info(std::string("Ads test network: showing a test ad (") + kindName(ad->format()) + ", unit " +
              ad->adUnitId() + ")");
}

bool AdsTestNetwork::closeAd(bool rewardEarned) {
    if (open_.empty()) {
        Log::warning("Ads test network: no ad is open to close");
        return false;
    }
    // The local pointer keeps the ad alive through its callbacks. Removing it from the stack first
    // lets a handler show or close another ad without disturbing this one.
    std::shared_ptr<FullScreenAd> ad = open_.back();
    open_.pop_back();
    ad->open_ = false;
    auto onReward = std::move(ad->onReward_);
    // A moved-from `std::function` has an unspecified value, so it is emptied explicitly.
    ad->onReward_ = nullptr;
    // The reward comes before `closed`, so a closed handler can rely on it having been granted.
    if (rewardEarned && onReward) onReward(reward);
    ad->closed();
    return true;
}

bool AdsTestNetwork::clickAd() {
    if (open_.empty()) return false;
    // Own reference, so the ad survives a click handler that closes it.
    std::shared_ptr<FullScreenAd> ad = open_.back();
    ad->clicked();
    return true;
}

// The network holds banners weakly: one whose owners have all released it drops out here even
// without `destroy`.
std::vector<std::shared_ptr<Banner>> AdsTestNetwork::liveBanners() const {
    std::vector<std::shared_ptr<Banner>> out;
    for (auto& w : banners_)
        if (auto b = w.lock(); b && !b->isDestroyed()) out.push_back(b);
    return out;
}

std::vector<std::shared_ptr<Banner>> AdsTestNetwork::visibleBanners() const {
    std::vector<std::shared_ptr<Banner>> out;
    for (auto& b : liveBanners())
        if (b->isVisible()) out.push_back(b);
    return out;
}

void AdsTestNetwork::openInspector(std::function<void(std::optional<AdError>)> onClosed) {
    if (inspectorOpen_) {
        Log::warning("Ads test network: the ad inspector is already open");
        // The second caller is answered at once, and the first caller's handler stays in place for
        // the real close.
        if (onClosed) onClosed(AdError{4, "The ad inspector is already open.", "offline test network"});
        return;
    }
    inspectorOpen_ = true;
    inspectorClosed_ = std::move(onClosed);
    Log::info("Ads test network: ad inspector opened");
}

void AdsTestNetwork::closeInspector(std::optional<AdError> error) {
    if (!inspectorOpen_) return;
    inspectorOpen_ = false;
    // The handler is taken out and the open flag cleared before the call, so it may open the
    // inspector again and its new handler is not overwritten.
    auto fn = std::move(inspectorClosed_);
    inspectorClosed_ = nullptr;
    if (fn) fn(std::move(error));
}

}  // namespace engine
