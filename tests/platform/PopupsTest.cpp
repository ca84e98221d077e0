/*
 * Shows native popups on a headless host and checks the outcome sent to subscribers and the links
 * the host is asked to open. A popup is answered either by the host, from prepared answers during
 * the next frame, or directly through the popup module. The popup events are static and shared
 * between tests, so the fixture resets them before and after each one.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Popups.h"
#include "platform/World.h"

using namespace engine;

namespace {

struct PopupFixture : ::testing::Test {
    HeadlessHost* host = nullptr;
    std::unique_ptr<World> world;
    void SetUp() override {
        NativePopup::reset();
        auto h = std::make_unique<HeadlessHost>();
        // The world takes ownership of the host, so the raw pointer is fetched before the move and
        // is valid only as long as the world lives.
        host = h.get();
        World::Options o;
        o.host = std::move(h);
        o.openSettings = false;
        world = std::make_unique<World>(std::move(o));
    }
    void TearDown() override { NativePopup::reset(); }
};

}  // namespace

TEST_F(PopupFixture, EveryOutcomeReachesEverySubscriberAndOpensItsLinkWhenItShould) {
    struct Case {
        PopupKind kind;
        int button;
        const char* outcome;
        bool opens;
    };
    std::vector<std::string> a, b;
    // Each handler copies the pointer to its own list, so the two lists show separately that both
    // subscribers were called.
    for (auto* log : {&a, &b}) {
        NativePopup::messageCompleted.subscribe(
            [log](MessageState s) { log->push_back(std::string("message ") + toString(s)); });
        NativePopup::dialogCompleted.subscribe(
            [log](DialogState s) { log->push_back(std::string("dialog ") + toString(s)); });
        NativePopup::rateUsCompleted.subscribe(
            [log](RateState s) { log->push_back(std::string("rate ") + toString(s)); });
    }
    for (Case c :
         {Case{PopupKind::Message, 0, "message Ok", false}, Case{PopupKind::Dialog, 0, "dialog Yes", true},
          Case{PopupKind::Dialog, 1, "dialog No", false}, Case{PopupKind::RateUs, 0, "rate Rated", true},
          Case{PopupKind::RateUs, 1, "rate RemindLater", false},
          Case{PopupKind::RateUs, 2, "rate Declined", false}}) {
        a.clear();
        b.clear();
        host->openedUrls.clear();
        // Queued before the popup is shown; the number is the index of the button to press.
        host->popupAnswers = {c.button};
        if (c.kind == PopupKind::Message)
            NativePopup::showMessage("No Internet!", "Please connect to internet and try again.");
        if (c.kind == PopupKind::Dialog)
            NativePopup::showDialog("Quillfen", "Do you wants to know about Quillfen",
                                    "https://quillfen.example/");
        if (c.kind == PopupKind::RateUs)
            NativePopup::showRateUs("Like this game?", "Please rate it.",
                                    "market-link?id=com.quillfen.nanaday");
        EXPECT_TRUE(a.empty()) << "answers arrive during the next frame";
        world->runFrames(1);
        EXPECT_EQ(a, std::vector<std::string>{c.outcome});
        EXPECT_EQ(b, std::vector<std::string>{c.outcome});
        // Only the agreeing button of a dialog or rating popup opens the link.
        EXPECT_EQ(host->openedUrls.size(), c.opens ? 1u : 0u) << c.outcome;
    }
}

TEST_F(PopupFixture, WithoutAnAnswerThePopupWaitsForThePlayerWithItsButtons) {
    // Without a default answer the host leaves the popup open, so ten frames pass and it is still
    // listed.
    host->defaultPopupAnswer = std::nullopt;
    int rated = 0;
    int id = NativePopup::rateUsCompleted.subscribe([&](RateState s) { rated += s == RateState::Rated; });
    NativePopup::showRateUs("Like this game?", "Please take a moment to rate it.", "store?id=pkg");
    world->runFrames(10);
    auto* m = PopupModule::current();
    auto open = m->openPopups();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].buttons, (std::vector<std::string>{"Rate Now", "Later", ""}));
    EXPECT_EQ(open[0].link, "store?id=pkg");

    LogCapture log;
    // An index out of range is logged and refused without closing the popup, so the valid answer
    // after it still works.
    EXPECT_FALSE(m->answer(5));
    EXPECT_TRUE(log.contains(LogLevel::Error, "Native popup \"Like this game?\": no button 5"));
    EXPECT_TRUE(m->answer(0));
    // A direct answer reaches the subscriber within the call, with no frame needed.
    EXPECT_EQ(rated, 1);
    EXPECT_EQ(host->openedUrls, std::vector<std::string>{"store?id=pkg"});
    EXPECT_TRUE(m->openPopups().empty());

    NativePopup::rateUsCompleted.unsubscribe(id);
    NativePopup::showRateUs("t", "m", "l");
    m->answer(0);
    EXPECT_EQ(rated, 1) << "an unsubscribed handler hears nothing";
}
