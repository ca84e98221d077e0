#pragma once
// The ads SDK as an offline test network. It serves in place of a real ad network everywhere and
// never makes network traffic: every "ad" it serves is a local test ad, marked as such.
//
// What it guarantees:
//  - Loads (interstitial, rewarded, rewarded interstitial, app-open) complete on the game thread
//    after the host's configured latency (unscaled time, so a paused game still gets its ads), with
//    an ad or an error. Whether a load fills is drawn from a generator seeded by the host's seed:
//    the same seed and the same loads give the same outcomes. Fill rate 1 always fills, 0 never.
//  - A shown full-screen ad stays open until the player (desktop front end) or the script or
//    test (AdsTestNetwork::closeAd) closes it. Its closed event arrives even when the ad object was
//    destroyed meanwhile (the open overlay keeps the object alive).
//  - Banners are shown as soon as their load fills (unless hidden before); hide, show and destroy
//    on a destroyed banner do nothing.
//  - The app-state notifier may be called from any thread and calls its handlers on that thread;
//    the main-thread executor is a thread-safe queue whose actions run on the game thread during
//    the next frame (drained at the start of the frame by the network module).
//  - Bad input (a malformed unit identifier, showing an ad that cannot be shown) is a logged error
//    naming the unit, and an error result or failed-to-show event; never a crash.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/Signal.h"
#include "platform/World.h"

namespace engine {

enum class ChildDirectedTag { Unset, False, True, Unspecified };

struct RequestConfiguration {
    std::vector<std::string> testDeviceIds;
    ChildDirectedTag tagForChildDirectedTreatment = ChildDirectedTag::Unset;
};

struct AdRequest {
    std::vector<std::string> keywords;
    AdRequest& addKeyword(std::string k) {
        keywords.push_back(std::move(k));
        return *this;
    }
};

struct AdError {
    int code = 0;
    std::string message;
    std::string domain = "offline test network";
    std::string toString() const;  // "<message> (code <n>)"
};

struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    Precision precision = Precision::Estimated;
    int64_t value = 0;  // in millionths of the currency unit
    std::string currencyCode;
};

struct Reward {
    std::string type;
    double amount = 0;
};

struct InitializationStatus {
    std::string description;
};

struct AdSize {
    int width = 320;
    int height = 50;
    bool fullWidth = false;  // smart banner: the screen's width, height chosen by the SDK
    static AdSize banner() { return {320, 50, false}; }
    static AdSize smartBanner() { return {0, 0, true}; }
    static AdSize mediumRectangle() { return {300, 250, false}; }
    bool operator==(const AdSize&) const = default;
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
enum class ScreenOrientation { Portrait, LandscapeLeft, LandscapeRight };
enum class AppState { Background, Foreground };
enum class AdFormat { Banner, Interstitial, Rewarded, RewardedInterstitial, AppOpen };

const char* toString(AppState s);
const char* toString(AdFormat f);

// Process-wide SDK settings and initialisation.
class AdsSdk {
public:
    // Every unit identifier of this network: the prefix, 16 digits, '/', 10 digits.
    static constexpr const char* unitPrefix = "nana-app-pub-";
    static bool isWellFormedUnitId(const std::string& unitId);

    // Completes on the game thread during the next frame.
    static void initialize(std::function<void(const InitializationStatus&)> onComplete);
    static int initializeCount();
    static void setIosAppPauseOnBackground(bool on);
    static bool iosAppPauseOnBackground();
    static void setRequestConfiguration(const RequestConfiguration& c);
    static RequestConfiguration requestConfiguration();
    // Tests: back to a fresh process.
    static void reset();
};

class AdsTestNetwork;

// Interstitials, rewarded ads, rewarded interstitials and app-open ads.
class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    virtual ~FullScreenAd() = default;
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    Signal<> opened;
    Signal<> closed;
    Signal<const AdError&> failedToShow;
    Signal<> impressionRecorded;
    Signal<> clicked;
    Signal<const AdValue&> paid;

    // True from the load until the ad has been shown once or destroyed.
    bool canShowAd() const { return !shown_ && !destroyed_; }
    bool wasShown() const { return shown_; }
    bool isDestroyed() const { return destroyed_; }
    bool isOpen() const { return open_; }
    // Releases the ad. An ad on screen stays there until it is closed, and its events still come.
    void destroy() { destroyed_ = true; }
    std::string responseInfo() const;
    const std::string& adUnitId() const { return unit_; }
    AdFormat format() const { return format_; }
    bool isTestAd() const { return true; }
    uint64_t serial() const { return serial_; }

protected:
    FullScreenAd(AdFormat f, std::string unit, uint64_t serial)
        : unit_(std::move(unit)), format_(f), serial_(serial) {}
    void showFullScreen(std::function<void(const Reward&)> onReward);

private:
    friend class AdsTestNetwork;
    std::string unit_;
    AdFormat format_;
    uint64_t serial_;
    bool shown_ = false;
    bool destroyed_ = false;
    bool open_ = false;
    std::function<void(const Reward&)> onReward_;
};

template <class T>
using AdLoadCallback = std::function<void(std::shared_ptr<T> ad, std::optional<AdError> error)>;

class InterstitialAd : public FullScreenAd {
public:
    static void load(const std::string& unitId, const AdRequest& request,
                     AdLoadCallback<InterstitialAd> done);
    void show() { showFullScreen(nullptr); }

private:
    friend class AdsTestNetwork;
    using FullScreenAd::FullScreenAd;
};

class RewardedAd : public FullScreenAd {
public:
    static void load(const std::string& unitId, const AdRequest& request, AdLoadCallback<RewardedAd> done);
    void show(std::function<void(const Reward&)> onReward) { showFullScreen(std::move(onReward)); }

private:
    friend class AdsTestNetwork;
    using FullScreenAd::FullScreenAd;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    static void load(const std::string& unitId, const AdRequest& request,
                     AdLoadCallback<RewardedInterstitialAd> done);
    void show(std::function<void(const Reward&)> onReward) { showFullScreen(std::move(onReward)); }

private:
    friend class AdsTestNetwork;
    using FullScreenAd::FullScreenAd;
};

class AppOpenAd : public FullScreenAd {
public:
    static void load(const std::string& unitId, ScreenOrientation orientation, const AdRequest& request,
                     AdLoadCallback<AppOpenAd> done);
    void show() { showFullScreen(nullptr); }
    ScreenOrientation orientation() const { return orientation_; }

private:
    friend class AdsTestNetwork;
    using FullScreenAd::FullScreenAd;
    ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
};

class Banner : public std::enable_shared_from_this<Banner> {
public:
    static std::shared_ptr<Banner> create(const std::string& unitId, AdSize size, AdPosition position);
    static std::shared_ptr<Banner> create(const std::string& unitId, AdSize size, int x, int y);
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    Signal<> loaded;
    Signal<const AdError&> loadFailed;

    void loadAd(const AdRequest& request);
    void hide();
    void show();
    void destroy();

    bool isLoaded() const { return loaded_; }
    bool isHidden() const { return hidden_; }
    bool isDestroyed() const { return destroyed_; }
    // On screen: loaded, not hidden, not destroyed.
    bool isVisible() const { return loaded_ && !hidden_ && !destroyed_; }
    const std::string& adUnitId() const { return unit_; }
    AdSize size() const { return size_; }
    std::optional<AdPosition> anchor() const { return anchor_; }
    // Placement in screen pixels (top-left origin) on a screen of the host's size.
    struct Rect {
        int x, y, width, height;
        bool operator==(const Rect&) const = default;
    };
    Rect rect() const;
    std::string label() const;  // what the front end draws: "Test Ad 320x50"
    uint64_t serial() const { return serial_; }
    bool isTestAd() const { return true; }

private:
    friend class AdsTestNetwork;
    Banner(std::string unit, AdSize size, uint64_t serial)
        : unit_(std::move(unit)), size_(size), serial_(serial) {}
    std::string unit_;
    AdSize size_;
    std::optional<AdPosition> anchor_;
    int x_ = 0, y_ = 0;
    uint64_t serial_;
    bool loaded_ = false, hidden_ = false, destroyed_ = false;
    int loadsInFlight_ = 0;
};

// Reports the app going to the background and coming back. notify() may be called from any
// thread (the front end's window events); handlers run on the calling thread.
class AppStateNotifier {
public:
    static int subscribe(std::function<void(AppState)> handler);
    static void unsubscribe(int id);
    static void notify(AppState state);
    static size_t subscriberCount();
    static void reset();
};

// A thread-safe queue of actions that run on the game thread during the next frame.
class MainThreadExecutor {
public:
    static void executeInUpdate(std::function<void()> action);
    // Runs the actions queued before this call, in order; actions they queue wait for the next drain.
    static size_t drain();
    static size_t pendingCount();
    static void clear();
};

// The debugging inspector: open() shows it; its handler gets an error or none when it closes.
class AdInspector {
public:
    static void open(std::function<void(std::optional<AdError>)> onClosed);
};

// The test network of a world: loads in flight, open overlays, banners, the inspector. The
// desktop front end draws from it and closes ads when the player does; the headless runner and
// tests drive it directly.
class AdsTestNetwork : public WorldModule {
public:
    explicit AdsTestNetwork(World& world);
    ~AdsTestNetwork() override;

    // The network of the running world, created on first use; null (with an error line) without one.
    static AdsTestNetwork* current();

    void beginFrame(float unscaledDt) override;

    // ---- what the tests, the script and the front end see and do
    struct LoadRecord {
        AdFormat format;
        std::string unitId;
        std::vector<std::string> keywords;
    };
    const std::vector<LoadRecord>& loadRequests() const { return loads_; }
    int loadsInFlight() const { return pendingLoads_; }
    // Full-screen ads on screen, oldest first.
    std::vector<std::shared_ptr<FullScreenAd>> openAds() const { return open_; }
    bool anyAdOpen() const { return !open_.empty(); }
    // Closes the top-most open ad: a rewarded kind grants its reward first when earned. False
    // (with a warning) when no ad is open.
    bool closeAd(bool rewardEarned = true);
    // A click on the top-most open ad.
    bool clickAd();
    std::vector<std::shared_ptr<Banner>> liveBanners() const;
    std::vector<std::shared_ptr<Banner>> visibleBanners() const;
    bool inspectorOpen() const { return inspectorOpen_; }
    void closeInspector(std::optional<AdError> error = std::nullopt);
    // What a rewarded ad grants and what each impression is worth.
    Reward reward{"Reward", 10};
    AdValue impressionValue{AdValue::Precision::Estimated, 1000, "USD"};
    double clock() const { return clock_; }

    // ---- used by the SDK classes
    template <class T>
    void startLoad(AdFormat format, const std::string& unitId, const AdRequest& request,
                   AdLoadCallback<T> done, std::function<void(T&)> prepare = {});
    void startBannerLoad(const std::shared_ptr<Banner>& banner, const AdRequest& request);
    void after(double seconds, std::function<void()> fn);
    void opened(const std::shared_ptr<FullScreenAd>& ad);
    void registerBanner(const std::shared_ptr<Banner>& b) { banners_.push_back(b); }
    void openInspector(std::function<void(std::optional<AdError>)> onClosed);
    uint64_t nextSerial() { return ++serial_; }
    int screenWidth() const;
    int screenHeight() const;

private:
    // The outcome of one load: null error when it fills.
    std::optional<AdError> decide(const std::string& unitId);
    double nextDraw();

    struct Task {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    World& world_;
    double clock_ = 0;
    uint64_t taskSeq_ = 0;
    int pendingLoads_ = 0;
    std::vector<Task> tasks_;
    std::vector<LoadRecord> loads_;
    std::vector<std::shared_ptr<FullScreenAd>> open_;
    std::vector<std::weak_ptr<Banner>> banners_;
    bool inspectorOpen_ = false;
    std::function<void(std::optional<AdError>)> inspectorClosed_;
    uint64_t serial_ = 0;
    uint64_t rngState_ = 0;
    uint64_t seededWith_ = 0;
    bool seeded_ = false;
};

template <class T>
void AdsTestNetwork::startLoad(AdFormat format, const std::string& unitId, const AdRequest& request,
                               AdLoadCallback<T> done, std::function<void(T&)> prepare) {
    loads_.push_back({format, unitId, request.keywords});
    std::optional<AdError> error = decide(unitId);
    std::shared_ptr<T> ad;
    if (!error) {
        ad = std::shared_ptr<T>(new T(format, unitId, nextSerial()));
        if (prepare) prepare(*ad);
    }
    ++pendingLoads_;
    after(world_.host().adsConfig().latencySeconds, [this, done = std::move(done), ad, error] {
        --pendingLoads_;
        if (done) done(ad, error);
    });
}

}  // namespace engine
