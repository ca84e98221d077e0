// The front ends' feed: what a listener (the recorder) is told, and when. Actions are told before
// they run, then "acted"; steering only when it changed what the component holds, so that playing
// the told calls alone leaves every component as the front end left it.
#include "app/Feed.h"

#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "platform/Ui.h"
#include "platform/WalkingBody.h"

using namespace ads_test;
using app::Feed;
using app::FrontEndGate;

namespace {

// Writes each call of the feed as one line of text, so order and values can be compared in one go.
// Numbers have six decimals: 0.5 reads as 0.500000. Tests may add lines of their own to see where
// their code ran between the calls.
struct Journal : app::FeedListener {
    std::vector<std::string> lines;
    static std::string v(engine::Vec2 p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    void pressing(Button& b) override { lines.push_back("press " + b.sceneObject().name()); }
    void choosing(Dropdown&, int i) override { lines.push_back("choose " + std::to_string(i)); }
    void stickDragged(Joystick&, engine::Vec2 o) override { lines.push_back("stick " + v(o)); }
    void stickReleased(Joystick&) override { lines.push_back("stick release"); }
    void carControlsSet(CarControls&, float s, float t, float b) override {
        lines.push_back("car " + std::to_string(s) + " " + std::to_string(t) + " " + std::to_string(b));
    }
    void carControlsReleased(CarControls&) override { lines.push_back("car release"); }
    void walkerSteered(WalkingBody&, engine::Vec2 in) override { lines.push_back("walk " + v(in)); }
    void answeringPopup(int b, uint64_t id) override {
        lines.push_back("popup " + std::to_string(b) + " " + std::to_string(id));
    }
    void closingAd(bool reward) override { lines.push_back(reward ? "close ad, rewarded" : "close ad"); }
    void clickingAd() override { lines.push_back("click ad"); }
    void minimising(bool on) override { lines.push_back(on ? "minimise" : "restore"); }
    void asking(const std::string& title, const std::string&,
                const std::vector<std::string>& buttons) override {
        lines.push_back("ask " + title + " " + std::to_string(buttons.size()));
    }
    void frontEndAnswering(bool running) override { lines.push_back(running ? "front end" : "game"); }
    void acted() override { lines.push_back("acted"); }
    void frameBegins(float) override { lines.push_back("frame"); }
    void frameEnded(bool ran) override { lines.push_back(ran ? "ran" : "held"); }
    // Hands over the lines and leaves the list empty, so each check sees just what was told since
    // the one before.
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

// The journal belongs to the fixture and so outlives the gates, which are locals of the tests and
// hold it as their listener.
struct FeedWorld : AdsWorld {
    Journal journal;
};

}  // namespace

TEST_F(FeedWorld, SteeringIsToldOnlyWhenItChangesWhatTheComponentHolds) {
    SceneObject& stickObject = world->createObject("Stick");
    Image& stickImage = stickObject.addComponent<Image>();
    Joystick& stick = stickObject.addComponent<Joystick>();
    SceneObject& carObject = world->createObject("Car");
    CarControls& car = carObject.addComponent<CarControls>();
    WalkingBody& walker = world->createObject("Nana").addComponent<WalkingBody>();
    FrontEndGate gate(*world);
    Feed feed(gate);
    feed.setListener(&journal);

    feed.dragStick(stick, {0.5f, 0});
    feed.dragStick(stick, {0.5f, 0});
    // The listener is told the raw 2, not the 1 that is held, so a replay passes through the same
    // limit. The next drag to 3 is also held as 1, changes nothing and is not told.
    feed.dragStick(stick, {2, 0});  // held as (1, 0)
    feed.dragStick(stick, {3, 0});  // still (1, 0)
    feed.releaseStick(stick);
    feed.releaseStick(stick);
    EXPECT_EQ(journal.take(), (Lines{"stick 0.500000,0.000000", "stick 2.000000,0.000000", "stick release"}));
    stickImage.setEnabled(false);  // a stick that takes no input zeroes what it holds unseen
    // With the image off, comparing held values is not enough to tell whether a call did
    // something, so the drag and the release are both told.
    feed.dragStick(stick, {0.5f, 0});
    feed.releaseStick(stick);
    EXPECT_EQ(journal.take(), (Lines{"stick 0.500000,0.000000", "stick release"}));

    feed.setCarControls(car, -1, 1, 0);
    feed.setCarControls(car, -1, 1, 0);
    // Cut to -1, this equals what the car already holds, so there is no second line. The second
    // release is silent for the same reason.
    feed.setCarControls(car, -2, 1, 0);  // steering is cut to -1
    feed.releaseCarControls(car);
    feed.releaseCarControls(car);
    EXPECT_EQ(journal.take(), (Lines{"car -1.000000 1.000000 0.000000", "car release"}));
    carObject.setActive(false);
    // These are the zeros that the release left behind, yet the call is told, because the car
    // object is now inactive.
    feed.setCarControls(car, 0, 0, 0);
    EXPECT_EQ(journal.take(), (Lines{"car 0.000000 0.000000 0.000000"}));

    feed.steerWalker(walker, {0, 1});
    feed.steerWalker(walker, {0, 1});
    // The walker has no release call here. Steering by zero is how it stops, and it is told
    // because it changes the held input.
    feed.steerWalker(walker, {0, 0});
    EXPECT_EQ(journal.take(), (Lines{"walk 0.000000,1.000000", "walk 0.000000,0.000000"}));
    EXPECT_EQ(walker.moveInput(), engine::Vec2(0, 0));
}

TEST_F(FeedWorld, ActionsAreToldBeforeTheyRunAndWhatTheyOpenIsReportedAtOnce) {
    AdmobScript* svc = startAds().first;
    std::vector<AppState> reports;
    // The callback refers to the local reports, so the subscription is ended at the bottom of the
    // test, before that vector goes away.
    int sub = AppStateNotifier::subscribe([&reports](AppState s) { reports.push_back(s); });
    FrontEndGate gate(*world);
    Feed feed(gate);
    feed.setListener(&journal);

    SceneObject& showAd = world->createObject("ShowAd");
    Button& button = showAd.addComponent<Button>();
    button.onClick.addListener([&] {
        // Placed in the same journal to fix the order: "press" comes before the button's own code
        // and "acted" after it.
        journal.lines.push_back("clicked");
        svc->ShowInterstitialAd();
    });
    EXPECT_TRUE(feed.press(button));
    EXPECT_EQ(journal.take(), (Lines{"press ShowAd", "clicked", "acted"}));
    EXPECT_EQ(reports, std::vector<AppState>{AppState::Background})
        << "the ad it opened, before the next frame";

    // With the ad open the frame is announced but the world does not run, so frame returns false
    // and the journal ends in "held". Being minimised does the same below.
    EXPECT_FALSE(feed.frame(1.0f / 60));
    EXPECT_EQ(journal.take(), (Lines{"frame", "held"}));
    EXPECT_TRUE(feed.closeAd(false));
    EXPECT_EQ(reports, (std::vector<AppState>{AppState::Background, AppState::Foreground}));
    // No ad is left to close, so this returns false, but it is still told. Without an argument the
    // reward flag is true, hence "close ad, rewarded" in the list below.
    EXPECT_FALSE(feed.closeAd());
    // Leaving out the id passes 0, which gives the line "popup 0 0".
    EXPECT_FALSE(feed.answerPopup(0)) << "no popup is open";
    feed.setMinimised(true);
    EXPECT_FALSE(feed.frame(1.0f / 60));
    feed.setMinimised(false);
    EXPECT_TRUE(feed.frame(1.0f / 60));
    EXPECT_EQ(journal.take(),
              (Lines{"close ad", "acted", "close ad, rewarded", "acted", "popup 0 0", "acted", "minimise",
                     "acted", "frame", "held", "restore", "acted", "frame", "ran"}));

    // The front end's own question: told with its texts; the front end's answer code is marked off.
    uint64_t id = feed.ask("Quit?", "Leave?", {"Yes", "No"},
                           [&](int b) { journal.lines.push_back("answered " + std::to_string(b)); });
    EXPECT_NE(id, 0u);
    // The answer callback runs between "front end" and "game". A listener can thereby tell what
    // the front end does in its own callback from what the game does.
    EXPECT_TRUE(feed.answerPopup(1, id));
    EXPECT_EQ(journal.take(), (Lines{"ask Quit? 2", "acted", "popup 1 " + std::to_string(id), "front end",
                                     "answered 1", "game", "acted"}));

    button.interactable = false;
    EXPECT_FALSE(feed.press(button));
    EXPECT_EQ(journal.take(), (Lines{"press ShowAd", "acted"}))
        << "told even when refused: a replay is refused alike";
    AppStateNotifier::unsubscribe(sub);
}

TEST_F(FeedWorld, EveryFeedOnAGateAndTheGateItselfTellTheGatesListener) {
    SceneObject& object = world->createObject("Go");
    Button& button = object.addComponent<Button>();
    FrontEndGate gate(*world);
    Feed recorded(gate);
    // Setting the listener on one feed stores it with the gate they share. The second feed and
    // direct calls on the gate therefore reach the journal without being given it.
    recorded.setListener(&journal);
    Feed ofTheMoment(gate);  // as the controls or a script make their own
    ofTheMoment.press(button);
    gate.frame(1.0f / 60);
    gate.setMinimised(true);
    gate.setMinimised(false);
    EXPECT_EQ(journal.take(),
              (Lines{"press Go", "acted", "frame", "ran", "minimise", "acted", "restore", "acted"}));
    // Clearing it on the gate silences the feeds too, including the one through which it was set.
    gate.setListener(nullptr);
    ofTheMoment.press(button);
    EXPECT_TRUE(journal.take().empty());
}
