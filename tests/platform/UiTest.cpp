/*
 * Exercises the UI components one by one: buttons, joystick, car controls, dropdown, layout
 * rectangles and canvas groups. Most tests build the objects in code, while the first button test
 * loads a scene, since a bound call is scene data. Input is fed in by calling the components
 * directly, and the result is read from return values, handlers, the recorder's journal or the
 * log. A thread running through them is that a control that is switched off takes no input.
 */
#include <gtest/gtest.h>

#include "platform/Log.h"
#include "platform/Ui.h"
#include "platform/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::JournalScope;
using testing_support::Recorder;
using Lines = std::vector<std::string>;

TEST(UiButton, BoundCallsAndRunTimeHandlersFireAndRemoveAllKeepsTheBoundOnes) {
    JournalScope j;
    World world;
    world.assets().addScene("S", R"({"objects": [
        {"name": "Target", "components": [{"type": "Recorder"}]},
        {"name": "Skip", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "Target", "type": "Recorder", "op": "Ping"}]}}]}]})");
    ASSERT_TRUE(world.loadSceneNow("S"));
    auto* button = world.find("Skip")->getComponent<Button>();
    ASSERT_NE(button, nullptr);
    // Emptied after the load, so that the lines compared below come from the click alone.
    j.journal.clear();

    int runTime = 0;
    button->onClick.addListener([&] { ++runTime; });
    button->onClick.addListener([&] { j.journal.add("handler2"); });
    EXPECT_TRUE(button->click());
    // The call bound in the scene comes before the handlers added at run time.
    EXPECT_EQ(j.lines(), (Lines{"Target.Ping", "handler2"}));
    EXPECT_EQ(runTime, 1);

    button->onClick.removeAllListeners();
    button->onClick.addListener([&] { j.journal.add("replacement"); });
    j.journal.clear();
    EXPECT_TRUE(button->click());
    EXPECT_EQ(j.lines(), (Lines{"Target.Ping", "replacement"}));
    // Still 1 from the first click: removeAllListeners dropped the counting handler, while the
    // bound Ping was recorded again.
    EXPECT_EQ(runTime, 1);
}

TEST(UiButton, NotPressableWhenNotInteractableInactiveOrInABlockingGroup) {
    World world;
    auto& panel = world.createObject("Panel");
    auto& group = panel.addComponent<CanvasGroup>();
    auto& o = panel.addChild("B");
    auto& b = o.addComponent<Button>();
    int clicks = 0;
    b.onClick.addListener([&] { ++clicks; });

    struct Case {
        const char* what;
        bool interactable, active, groupInteractable;
        bool fires;
    };
    for (const Case& c :
         {Case{"plain", true, true, true, true}, Case{"not interactable", false, true, true, false},
          Case{"inactive", true, false, true, false}, Case{"group blocks", true, true, false, false}}) {
        // Every row sets all three switches again, so none of them is carried over from the row
        // before.
        b.interactable = c.interactable;
        o.setActive(c.active);
        group.interactable = c.groupInteractable;
        int before = clicks;
        // click() itself reports whether the press was taken, and the counter confirms that the
        // handler agrees with it.
        EXPECT_EQ(b.click(), c.fires) << c.what;
        EXPECT_EQ(clicks - before, c.fires ? 1 : 0) << c.what;
    }
}

TEST(UiJoystick, TakesInputOnlyWhileItsImageAndItsParentsImageAreEnabled) {
    World world;
    auto& back = world.createObject("JoystickBack");
    auto& backImage = back.addComponent<Image>();
    auto& stick = back.addChild("playerCnt");
    auto& stickImage = stick.addComponent<Image>();
    auto& joy = stick.addComponent<Joystick>();
    world.runFrames(1);

    joy.drag({0.5f, -2.0f});  // longer than the range: cut to length 1
    // The drag is the square root of 0.25 + 4 long, about 2.06. Dividing by that keeps the
    // direction and gives about 0.24 across.
    EXPECT_NEAR(joy.horizontal(), 0.5f / std::sqrt(4.25f), 1e-6);
    EXPECT_NEAR(glm::length(joy.direction()), 1.0f, 1e-6);

    // Only the parent's image goes off here, while the stick's own stays on. The drag in progress
    // reads as zero at once.
    backImage.setEnabled(false);
    EXPECT_EQ(joy.direction(), Vec2(0, 0));
    joy.drag({1, 0});
    EXPECT_EQ(joy.horizontal(), 0.0f);
    backImage.setEnabled(true);
    EXPECT_EQ(joy.horizontal(), 0.0f) << "a drag made while disabled is not kept";

    joy.drag({0, 1});
    stickImage.setEnabled(false);
    // A frame passes with the image off before it comes back on, and the drag held until then must
    // not return with it.
    world.runFrames(1);
    stickImage.setEnabled(true);
    EXPECT_EQ(joy.vertical(), 0.0f) << "disabling drops the drag in progress";
    joy.drag({0, 1});
    EXPECT_EQ(joy.vertical(), 1.0f);
}

TEST(UiCarControls, ActOnlyWhileTheirObjectIsActive) {
    World world;
    auto& o = world.createObject("CarControls");
    auto& cc = o.addComponent<CarControls>();
    cc.setThrottle(2.0f);
    cc.setSteering(-0.5f);
    // The throttle of 2 is cut to 1, while a steering of -0.5 is within range and keeps its sign.
    EXPECT_EQ(cc.throttle(), 1.0f);
    EXPECT_EQ(cc.steering(), -0.5f);
    o.setActive(false);
    EXPECT_EQ(cc.throttle(), 0.0f);
    cc.setBrake(1.0f);
    o.setActive(true);
    EXPECT_EQ(cc.brake(), 0.0f) << "input while inactive is not taken";
    EXPECT_EQ(cc.throttle(), 0.0f) << "switching off releases the pedals";
}

TEST(UiDropdown, ValueChangesFireWithTheIndexAndBadIndexesAreLogged) {
    LogCapture log;
    World world;
    auto& o = world.createObject("IndividualDropDown");
    auto& d = o.addComponent<Dropdown>();
    d.options = {"Select", "Interstitial", "Rewarded"};
    std::vector<int> got;
    // The handler reads the argument as an int, so the event has to carry the new index in that
    // type.
    d.onValueChanged.addArgListener([&](const Arg& a) { got.push_back(std::get<int>(a)); });
    d.setValue(2);
    // Setting the value it already has fires nothing. Index 7 is refused with an error and leaves
    // the value at 0, so only 2 and 0 arrive.
    d.setValue(2);
    d.setValue(0);
    d.setValue(7);
    EXPECT_EQ(got, (std::vector<int>{2, 0}));
    EXPECT_EQ(d.value, 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "Dropdown IndividualDropDown: no option 7 (it has 3)"));
}

TEST(UiLayout, RectsFollowAnchorsPivotAndParents) {
    auto host = std::make_unique<HeadlessHost>();
    host->width = 1000;
    host->height = 500;
    World::Options opt;
    opt.host = std::move(host);
    World world(std::move(opt));
    auto& canvas = world.createObject("Canvas");
    canvas.addComponent<Canvas>();
    auto& panel = canvas.addChild("Panel");
    auto& pl = panel.addComponent<RectLayout>();
    pl.anchorMin = {0, 0};
    pl.anchorMax = {1, 1};
    pl.size = {-100, -100};  // 50 px margin all round
    auto& btn = panel.addChild("Btn");
    auto& bl = btn.addComponent<RectLayout>();
    bl.anchorMin = bl.anchorMax = {1, 0};  // top-right corner
    bl.pivot = {1, 0};
    bl.position = {-10, 10};
    bl.size = {80, 40};
    // The panel is 1000 - 100 by 500 - 100, centred. Its right edge is at 950, so the button's
    // pivot lies at 940 and its left edge at 940 - 80 = 860. Its top is 50 + 10 = 60, as y grows
    // downwards.
    EXPECT_EQ(pl.screenRect(), (ScreenRect{50, 50, 900, 400}));
    EXPECT_EQ(bl.screenRect(), (ScreenRect{860, 60, 80, 40}));
    EXPECT_TRUE(bl.screenRect().contains({900, 70}));
    // 950 is past the button's right edge at 940, though 70 is within its height.
    EXPECT_FALSE(bl.screenRect().contains({950, 70}));
}

TEST(UiGroups, AlphaIsTheProductOfTheGroupsAbove) {
    World world;
    auto& a = world.createObject("Fade");
    a.addComponent<CanvasGroup>().alpha = 0.5f;
    auto& b = a.addChild("Inner");
    b.addComponent<CanvasGroup>().alpha = 0.5f;
    auto& c = b.addChild("Label");
    auto& t = c.addComponent<Text>();
    EXPECT_FLOAT_EQ(CanvasGroup::effectiveAlpha(c), 0.25f);
    // The accented letter takes two bytes in UTF-8. Two visible characters therefore mean three
    // bytes here, and cutting by bytes would split the letter.
    t.text = "h\xC3\xA9llo";
    t.visibleCharacters = 2;
    EXPECT_EQ(t.visibleText(), "h\xC3\xA9");
}
