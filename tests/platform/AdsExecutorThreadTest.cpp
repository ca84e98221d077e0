// Run under the thread sanitizer (tsan preset): the queue is fed from a real second thread while
// the game thread runs frames.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/AdsSdk.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

// The actions touch ran and allOnGameThread without a lock, which holds only while each of them
// runs inside world.runFrames. With a single producer, the order of queueing is simply the loop
// index, so ran must end up as 0, 1, 2 and so on.
TEST(AdsExecutorThread, ActionsFromASecondThreadRunOnTheGameThreadInOrder) {
    AdsSdk::reset();
    World world;
    AdsTestNetwork::current();
    const std::thread::id gameThread = std::this_thread::get_id();
    std::vector<int> ran;  // touched by the game thread only
    bool allOnGameThread = true;
    std::atomic<bool> producerDone{false};
    constexpr int kActions = 2000;

    std::thread producer([&] {
        for (int i = 0; i < kActions; ++i) {
            MainThreadExecutor::executeInUpdate([&, i] {
                allOnGameThread = allOnGameThread && std::this_thread::get_id() == gameThread;
                ran.push_back(i);
            });
            if (i % 100 == 0) std::this_thread::yield();
        }
        // Set only after the last action is queued, so the frame loop below cannot stop while more
        // are still to come.
        producerDone = true;
    });
    while (!producerDone) world.runFrames(1);
    producer.join();
    // Actions queued after the loop's last frame took its work are still waiting here, so one more
    // frame drains them.
    world.runFrames(1);

    ASSERT_EQ(ran.size(), size_t(kActions));
    for (int i = 0; i < kActions; ++i) ASSERT_EQ(ran[size_t(i)], i);
    EXPECT_TRUE(allOnGameThread);
    EXPECT_EQ(MainThreadExecutor::pendingCount(), 0u);
}

TEST(AdsExecutorThread, AppStateFromAnotherThreadLogsThereAndDefersTheWorkToTheNextFrame) {
    AdsSdk::reset();
    LogCapture log;
    World world;
    int foregrounds = 0;  // game-thread state
    AppStateNotifier::subscribe([&](AppState s) {
        Log::info(std::string("App State is ") + toString(s));
        MainThreadExecutor::executeInUpdate([&, s] {
            if (s == AppState::Foreground) ++foregrounds;
        });
    });
    std::thread window([] {
        AppStateNotifier::notify(AppState::Background);
        AppStateNotifier::notify(AppState::Foreground);
    });
    // Joining first means both notifications are over before foregrounds is read, so a zero shows
    // that the increment is waiting in the queue.
    window.join();
    EXPECT_EQ(foregrounds, 0) << "nothing runs before the next frame";
    world.runFrames(1);
    EXPECT_EQ(foregrounds, 1);
    EXPECT_TRUE(log.contains(LogLevel::Info, "App State is Background"));
    EXPECT_TRUE(log.contains(LogLevel::Info, "App State is Foreground"));
    AdsSdk::reset();
}
