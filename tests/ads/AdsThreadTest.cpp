// The app-state notifier may report from the window's thread: only the log line is written there,
// the ad work waits for the game thread.
#include <mutex>
#include <thread>

#include "ads/AdsFixture.h"

using namespace ads_test;

namespace {
using AdsThread = AdsWorld;
}

TEST_F(AdsThread, AppStateLineOnTheNotifiersThreadAndTheShowOnTheGameThread) {
    AdmobScript& svc = addService();
    // There is no facade in this test, so nothing loads by itself. Both ads are requested by hand
    // and 0.6 s lets them fill.
    svc.RequestBannerAd(AdSize::banner(), AdPosition::Top);
    svc.LoadAppOpenAd();
    world->runFor(0.6);
    ASSERT_TRUE(svc.loadedAppOpenAd());

    const std::thread::id gameThread = std::this_thread::get_id();
    std::mutex m;
    std::vector<std::pair<std::string, std::thread::id>> lines;
    // A sink runs on the thread that writes the line, so the vector is shared between two threads
    // and needs the mutex. Storing the thread id is what proves where the line was written.
    int sink = Log::addSink([&](const LogLine& l) {
        std::lock_guard lock(m);
        lines.emplace_back(l.text, std::this_thread::get_id());
    });
    std::thread::id openedOn;
    svc.loadedAppOpenAd()->opened.subscribe([&] { openedOn = std::this_thread::get_id(); });

    std::thread window([] { AppStateNotifier::notify(AppState::Foreground); });
    // Read before the join: afterwards get_id returns the id that stands for no thread.
    const std::thread::id windowThread = window.get_id();
    window.join();
    {
        std::lock_guard lock(m);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, "App State is Foreground");
        EXPECT_EQ(lines[0].second, windowThread);
    }
    EXPECT_TRUE(net().openAds().empty()) << "nothing is shown on the notifier's thread";
    EXPECT_TRUE(svc.bannerView->isVisible());

    world->runFrames(1);
    // The sink refers to locals of this test, so it must be gone before they are.
    Log::removeSink(sink);
    ASSERT_EQ(net().openAds().size(), 1u);
    EXPECT_EQ(openedOn, gameThread);
    EXPECT_TRUE(svc.bannerView->isHidden());
}

TEST_F(AdsThread, ReportsAfterTheServiceIsGoneDoNothing) {
    AdmobScript& svc = addService();
    world->runFrames(1);
    svc.sceneObject().destroy();
    world->runFrames(1);
    std::thread window([] {
        AppStateNotifier::notify(AppState::Background);
        AppStateNotifier::notify(AppState::Foreground);
    });
    window.join();
    world->runFrames(2);
    EXPECT_TRUE(net().openAds().empty());
    // After two frames nothing may be left queued, neither from the background report nor from the
    // foreground one.
    EXPECT_EQ(MainThreadExecutor::pendingCount(), 0u);
}
