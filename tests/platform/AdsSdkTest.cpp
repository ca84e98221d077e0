/*
 * Drives the ads layer against a headless test network whose fill rate, latency and seed are
 * chosen for each test. A test builds a world, starts a load, then runs frames or seconds until
 * the callback arrives, and only then shows, closes or destroys the ad. Overlays and the inspector
 * stay open until the test closes them through AdsTestNetwork::current(). The SDK's state is
 * static, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "platform/AdsSdk.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

namespace {

const std::string kUnit = "nana-app-pub-3940256099942544/1033173712";

// The ad settings go into the host before it is moved into the options, because the World owns it
// from then on. A fill of 1 serves each valid request and 0 refuses each one; a latency of 0 still
// needs one frame before the callback runs.
std::unique_ptr<World> makeWorld(double fill, double latency = 0.5, uint64_t seed = 1,
                                 int screenHeight = 1080) {
    auto host = std::make_unique<HeadlessHost>();
    host->ads.fillRate = fill;
    host->ads.latencySeconds = latency;
    host->ads.seed = seed;
    host->ads.errorText = "No fill from the test network.";
    host->height = screenHeight;
    World::Options o;
    o.host = std::move(host);
    o.openSettings = false;
    return std::make_unique<World>(std::move(o));
}

// The count tells "not answered yet" from "answered without an ad", which look the same in the ad
// pointer alone.
struct Loaded {
    std::shared_ptr<InterstitialAd> ad;
    std::optional<AdError> error;
    int calls = 0;
};

// The callback keeps a reference to out, so out must stay alive and at the same address until the
// load has completed.
void loadInterstitial(Loaded& out, const std::string& unit = kUnit) {
    InterstitialAd::load(unit, AdRequest{},
                         [&out](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> e) {
                             out.ad = std::move(ad);
                             out.error = std::move(e);
                             ++out.calls;
                         });
}

// Resetting before as well as after keeps a test independent of whatever ran earlier in the
// process. The World is a local of the test body, so it is already destroyed when TearDown runs.
struct SdkReset : ::testing::Test {
    void SetUp() override { AdsSdk::reset(); }
    void TearDown() override { AdsSdk::reset(); }
};
using AdsLoad = SdkReset;
using AdsShow = SdkReset;
using AdsBanner = SdkReset;
using AdsSdkMisc = SdkReset;

}  // namespace

TEST_F(AdsLoad, CompletesAfterTheLatencyWithAnAdAtFillOneAndAnErrorAtFillZero) {
    for (double fill : {1.0, 0.0}) {
        auto world = makeWorld(fill, 0.5);
        Loaded l;
        loadInterstitial(l);
        // 0.45 s is just short of the 0.5 s latency; the next 0.1 s brings the total to 0.55 s and
        // past it.
        world->runFor(0.45);
        EXPECT_EQ(l.calls, 0) << "fill " << fill;
        world->runFor(0.1);
        ASSERT_EQ(l.calls, 1) << "fill " << fill;
        if (fill == 1.0) {
            ASSERT_TRUE(l.ad);
            EXPECT_FALSE(l.error);
            EXPECT_TRUE(l.ad->canShowAd());
            EXPECT_TRUE(l.ad->isTestAd());
            EXPECT_NE(l.ad->responseInfo().find("Test ad"), std::string::npos);
        } else {
            EXPECT_FALSE(l.ad);
            ASSERT_TRUE(l.error);
            EXPECT_EQ(l.error->message, "No fill from the test network.");
            EXPECT_EQ(l.error->toString(), "No fill from the test network. (code 3)");
        }
    }
}

TEST_F(AdsLoad, LatencyCountsRealTimeSoAPausedGameStillGetsItsAd) {
    auto world = makeWorld(1.0, 1.0);
    // With the scale at 0 no game time passes, so a load timed by the scaled clock would never
    // finish within the 1.05 s below.
    world->setTimeScale(0);
    Loaded l;
    loadInterstitial(l);
    world->runFor(1.05);
    EXPECT_EQ(l.calls, 1);
}

TEST_F(AdsLoad, OutcomesAreDeterministicUnderASeed) {
    auto outcomes = [](uint64_t seed) {
        auto world = makeWorld(0.5, 0.0, seed);
        // Sized once, before any load starts, since each callback holds a reference to its element
        // and a growing vector would move them.
        std::vector<Loaded> loads(32);
        for (auto& l : loads) loadInterstitial(l);
        world->runFrames(1);
        std::string pattern;
        // One character per load in request order, so two patterns match only if each of the 32
        // outcomes does. An unanswered load would also read as 0, which is why the frame above has
        // to come first.
        for (auto& l : loads) pattern += l.ad ? '1' : '0';
        return pattern;
    };
    std::string a = outcomes(7);
    EXPECT_EQ(a, outcomes(7));
    EXPECT_NE(a, outcomes(8));
    EXPECT_NE(a.find('1'), std::string::npos);
    EXPECT_NE(a.find('0'), std::string::npos) << "half fill serves some and refuses some";
}

TEST_F(AdsLoad, AnUnknownUnitIsALoggedErrorNamingItAndAnErrorResult) {
    LogCapture log;
    auto world = makeWorld(1.0, 0.2);
    // The last two are near misses of kUnit: one ends in a letter instead of a digit, the other
    // has 15 digits instead of 16 before the slash. Fill is 1, so a refusal can only come from the
    // unit itself.
    for (std::string bad : {"", "ca-1234", "nana-app-pub-3940256099942544/103317371x",
                            "nana-app-pub-394025609994254/1033173712"}) {
        Loaded l;
        loadInterstitial(l, bad);
        world->runFor(0.25);
        ASSERT_EQ(l.calls, 1) << bad;
        EXPECT_FALSE(l.ad) << bad;
        ASSERT_TRUE(l.error) << bad;
        // One capture collects the messages of all the rounds. The quoted unit in the text keeps
        // an earlier round's error from satisfying a later check.
        EXPECT_TRUE(log.contains(LogLevel::Error, "Ads test network: unknown ad unit \"" + bad + "\""))
            << bad;
    }
}

TEST_F(AdsLoad, RequestsAreRecordedWithKeywordsAndEveryKindLoads) {
    auto world = makeWorld(1.0, 0.1);
    int done = 0;
    std::shared_ptr<AppOpenAd> appOpen;
    // done grows only when an ad arrives, so reaching 3 means that all three kinds were served,
    // not merely answered.
    RewardedAd::load(kUnit, AdRequest{}.addKeyword("nana-sample-words"),
                     [&](auto ad, auto) { done += ad ? 1 : 0; });
    RewardedInterstitialAd::load(kUnit, AdRequest{}, [&](auto ad, auto) { done += ad ? 1 : 0; });
    AppOpenAd::load(kUnit, ScreenOrientation::LandscapeLeft, AdRequest{}, [&](auto ad, auto) {
        appOpen = ad;
        done += ad ? 1 : 0;
    });
    auto* net = AdsTestNetwork::current();
    EXPECT_EQ(net->loadsInFlight(), 3);
    world->runFor(0.15);
    EXPECT_EQ(done, 3);
    EXPECT_EQ(net->loadsInFlight(), 0);
    ASSERT_EQ(net->loadRequests().size(), 3u);
    // Requests are recorded in the order of the load calls, so index 0 is the rewarded one, the
    // only one given a keyword.
    EXPECT_EQ(net->loadRequests()[0].format, AdFormat::Rewarded);
    EXPECT_EQ(net->loadRequests()[0].keywords, std::vector<std::string>{"nana-sample-words"});
    ASSERT_TRUE(appOpen);
    EXPECT_EQ(appOpen->orientation(), ScreenOrientation::LandscapeLeft);
}

TEST_F(AdsShow, AShownAdStaysOpenUntilClosedAndItsClosedEventComesAfterDestroy) {
    auto world = makeWorld(1.0, 0.1);
    Loaded l;
    loadInterstitial(l);
    world->runFor(0.15);
    ASSERT_TRUE(l.ad);
    std::vector<std::string> events;
    l.ad->opened.subscribe([&] { events.push_back("opened"); });
    l.ad->impressionRecorded.subscribe([&] { events.push_back("impression"); });
    l.ad->paid.subscribe([&](const AdValue& v) {
        events.push_back("paid " + std::to_string(v.value) + " " + v.currencyCode);
    });
    l.ad->closed.subscribe([&] { events.push_back("closed"); });
    l.ad->clicked.subscribe([&] { events.push_back("clicked"); });

    // Showing uses the ad up at once. The opened, impression and paid events arrive inside this
    // call, with no frame run in between.
    l.ad->show();
    EXPECT_FALSE(l.ad->canShowAd());
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "impression", "paid 1000 USD"}));
    auto* net = AdsTestNetwork::current();
    world->runFor(5.0);
    EXPECT_TRUE(net->anyAdOpen()) << "nothing closes it but the player or the script";
    EXPECT_TRUE(net->clickAd());

    // A weak pointer watches the ad's lifetime without extending it. Once l.ad is reset, the open
    // overlay holds the last strong reference.
    std::weak_ptr<InterstitialAd> weak = l.ad;
    l.ad->destroy();
    l.ad.reset();  // the game dropped it (a reload replaced it)
    EXPECT_FALSE(weak.expired()) << "the overlay keeps the ad object";
    // Closing must still reach the subscribers although destroy was called, and must then release
    // the overlay's reference. The fifth event is this one, after opened, impression, paid and
    // clicked.
    EXPECT_TRUE(net->closeAd());
    EXPECT_EQ(events.back(), "closed");
    EXPECT_EQ(events.size(), 5u);
    EXPECT_FALSE(net->anyAdOpen());
    EXPECT_TRUE(weak.expired());

    LogCapture log;
    EXPECT_FALSE(net->closeAd());
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Ads test network: no ad is open to close"));
}

TEST_F(AdsShow, ShowingAnAdThatCannotBeShownIsALoggedErrorAndAFailedToShowEvent) {
    LogCapture log;
    auto world = makeWorld(1.0, 0.0);
    Loaded l;
    loadInterstitial(l);
    world->runFrames(1);
    ASSERT_TRUE(l.ad);
    std::vector<std::string> failures;
    l.ad->failedToShow.subscribe([&](const AdError& e) { failures.push_back(e.message); });
    l.ad->show();
    // The first show succeeds and adds no failure. Closing it leaves no overlay open, so the
    // second show is refused for being a repeat and not because another ad is in the way.
    AdsTestNetwork::current()->closeAd();
    l.ad->show();  // already shown
    Loaded other;
    loadInterstitial(other);
    world->runFrames(1);
    other.ad->failedToShow.subscribe([&](const AdError& e) { failures.push_back(e.message); });
    // This ad was never shown, so its failure has to name the destroy and not an earlier show.
    other.ad->destroy();
    other.ad->show();
    EXPECT_EQ(failures,
              (std::vector<std::string>{"The ad has already been shown.", "The ad was destroyed."}));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Interstitial ad for unit " + kUnit +
                                                  " cannot be shown: The ad has already been shown."));
    EXPECT_FALSE(AdsTestNetwork::current()->anyAdOpen());
}

TEST_F(AdsShow, RewardedKindsGrantTheirRewardOnCloseBeforeTheClosedEvent) {
    auto world = makeWorld(1.0, 0.0);
    std::shared_ptr<RewardedAd> ad;
    RewardedAd::load(kUnit, AdRequest{}, [&](auto a, auto) { ad = a; });
    world->runFrames(1);
    ASSERT_TRUE(ad);
    std::vector<std::string> got;
    ad->closed.subscribe([&] { got.push_back("closed"); });
    ad->show([&](const Reward& r) { got.push_back(r.type + " " + std::to_string(int(r.amount))); });
    auto* net = AdsTestNetwork::current();
    // Set after show and still granted, because the reward is read when the ad closes. The cast to
    // int in the callback makes the text "25" and not "25.000000".
    net->reward = {"coins", 25};
    net->closeAd();
    EXPECT_EQ(got, (std::vector<std::string>{"coins 25", "closed"}));

    std::shared_ptr<RewardedInterstitialAd> ri;
    RewardedInterstitialAd::load(kUnit, AdRequest{}, [&](auto a, auto) { ri = a; });
    world->runFrames(1);
    int rewards = 0;
    // The argument to closeAd decides whether the reward is granted, so a player who leaves early
    // closes the ad without the callback running.
    ri->show([&](const Reward&) { ++rewards; });
    net->closeAd(false);  // closed before the end: no reward
    EXPECT_EQ(rewards, 0);
}

TEST_F(AdsBanner, CreateLoadHideShowDestroyInEveryOrder) {
    auto world = makeWorld(1.0, 0.3, 1, 1080);
    auto top = Banner::create(kUnit, AdSize::banner(), AdPosition::Top);
    top->loadAd(AdRequest{});
    EXPECT_FALSE(top->isVisible());
    world->runFor(0.35);
    EXPECT_TRUE(top->isVisible()) << "shown as soon as loaded";
    // A top banner is centred on the 1920 wide screen: (1920 - 320) / 2 = 800, with y at 0.
    EXPECT_EQ(top->rect(), (Banner::Rect{800, 0, 320, 50}));
    EXPECT_EQ(top->label(), "Test Ad 320x50");
    top->hide();
    EXPECT_FALSE(top->isVisible());
    top->show();
    EXPECT_TRUE(top->isVisible());

    // Hidden before its load completes: loads hidden, shows on request.
    auto custom = Banner::create(kUnit, AdSize::mediumRectangle(), 5, 1080 / 13);
    custom->loadAd(AdRequest{});
    // The hide comes while the load is in flight and must be remembered, or the banner would
    // appear by itself on completion as the first one did.
    custom->hide();
    world->runFor(0.35);
    EXPECT_TRUE(custom->isLoaded());
    EXPECT_FALSE(custom->isVisible());
    // The position is used as given, from the top left corner. 1080 / 13 is an integer division,
    // so y is 83.
    EXPECT_EQ(custom->rect(), (Banner::Rect{5, 83, 300, 250}));
    custom->show();
    EXPECT_TRUE(custom->isVisible());

    // Destroyed: hide, show, load and a second destroy do nothing.
    top->destroy();
    top->show();
    top->hide();
    top->destroy();
    top->loadAd(AdRequest{});
    EXPECT_FALSE(top->isVisible());
    EXPECT_TRUE(top->isDestroyed());

    // Destroyed while loading: never appears.
    auto smart = Banner::create(kUnit, AdSize::smartBanner(), AdPosition::Top);
    smart->loadAd(AdRequest{});
    // The smart banner's width is that of the screen, and its rectangle is known before the load
    // has finished.
    EXPECT_EQ(smart->rect().width, 1920);
    smart->destroy();
    // Runs past the 0.3 s latency, so the pending load has had its chance to bring the destroyed
    // banner back.
    world->runFor(0.35);
    EXPECT_FALSE(smart->isVisible());

    auto* net = AdsTestNetwork::current();
    // Of the three banners, two were destroyed, which leaves custom as the only one the network
    // may report.
    ASSERT_EQ(net->visibleBanners().size(), 1u);
    EXPECT_EQ(net->visibleBanners()[0], custom);
}

TEST_F(AdsBanner, AnUnfilledBannerIsNeverShown) {
    auto world = makeWorld(0.0, 0.1);
    auto b = Banner::create(kUnit, AdSize::banner(), AdPosition::Top);
    int failed = 0;
    b->loadFailed.subscribe([&](const AdError&) { ++failed; });
    b->loadAd(AdRequest{});
    world->runFor(0.2);
    // Asking for it explicitly must not help, as there is no ad to display after the failed load.
    b->show();
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(b->isVisible());
}

TEST_F(AdsSdkMisc, InitialiseCompletesNextFrameAndSettingsAreKept) {
    auto world = makeWorld(1.0);
    int completions = 0;
    AdsSdk::initialize([&](const InitializationStatus&) { ++completions; });
    // A null callback is allowed and the call still counts, which makes the count 2 while
    // completions stays at 1.
    AdsSdk::initialize(nullptr);
    EXPECT_EQ(completions, 0);
    world->runFrames(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(AdsSdk::initializeCount(), 2);

    AdsSdk::setIosAppPauseOnBackground(true);
    AdsSdk::setRequestConfiguration({{"SIMULATOR"}, ChildDirectedTag::Unspecified});
    EXPECT_TRUE(AdsSdk::iosAppPauseOnBackground());
    EXPECT_EQ(AdsSdk::requestConfiguration().testDeviceIds, std::vector<std::string>{"SIMULATOR"});
    EXPECT_EQ(AdsSdk::requestConfiguration().tagForChildDirectedTreatment, ChildDirectedTag::Unspecified);
}

TEST_F(AdsSdkMisc, ExecutorActionsRunDuringTheNextFrameAndActionsTheyQueueWaitAnother) {
    auto world = makeWorld(1.0);
    AdsTestNetwork::current();
    std::vector<int> ran;
    MainThreadExecutor::executeInUpdate([&] {
        ran.push_back(1);
        // Queued while the queue is being worked through. If it ran in the same frame, an action
        // that queues itself again would keep that frame from ending.
        MainThreadExecutor::executeInUpdate([&] { ran.push_back(2); });
    });
    EXPECT_TRUE(ran.empty());
    world->runFrames(1);
    EXPECT_EQ(ran, std::vector<int>{1});
    world->runFrames(1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(AdsSdkMisc, AppStateReachesSubscribersAndTheInspectorReportsItsClose) {
    auto world = makeWorld(1.0);
    std::vector<std::string> states;
    int id = AppStateNotifier::subscribe([&](AppState s) { states.push_back(toString(s)); });
    AppStateNotifier::notify(AppState::Background);
    AppStateNotifier::notify(AppState::Foreground);
    AppStateNotifier::unsubscribe(id);
    // Sent after the unsubscribe, so it must leave no third entry. No frame runs before the check:
    // subscribers are called within notify itself.
    AppStateNotifier::notify(AppState::Background);
    EXPECT_EQ(states, (std::vector<std::string>{"Background", "Foreground"}));

    int closes = 0;
    std::optional<AdError> got;
    AdInspector::open([&](std::optional<AdError> e) {
        ++closes;
        got = e;
    });
    auto* net = AdsTestNetwork::current();
    EXPECT_TRUE(net->inspectorOpen());
    world->runFrames(3);
    EXPECT_EQ(closes, 0);
    net->closeInspector();
    EXPECT_EQ(closes, 1);
    // got is empty from the start, so it is closes that proves the callback ran; this line then
    // adds that it brought no error.
    EXPECT_FALSE(got);
    EXPECT_FALSE(net->inspectorOpen());
}
