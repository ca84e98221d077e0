// Keys, a gamepad and pointers through the front end's controls: they press the on-screen buttons
// of their roles (only those a finger could reach), move the joystick and the car pads, turn the
// camera, answer popups and close ads, exactly as a touch would; and the window's interface draws
// what they hold and works the options overlay.
#include "app/Controls.h"

#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "app/FrontEndGate.h"
#include "app/UiInput.h"
#include "app/ui/Interface.h"
#include "platform/Input.h"

using namespace ads_test;

namespace {

// On the 1920 x 1080 headless screen: a HUD with the action (off), drive and pause buttons, the
// joystick (a ring and its knob), car controls along the bottom (off), and the pause panel with
// resume, menu and options buttons.
const char* kHud = R"({"objects": [
  {"name": "HUD", "components": [{"type": "Canvas", "fields": {"sortOrder": 1}}], "children": [
    {"name": "Action", "active": false, "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-200, -300], "size": [240, 120]}},
      {"type": "Image"}, {"type": "Button"}, {"type": "ButtonRole", "fields": {"role": "action"}}]},
    {"name": "Drive", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-200, -480], "size": [240, 100]}},
      {"type": "Image"}, {"type": "Button"}, {"type": "ButtonRole", "fields": {"role": "drive"}}]},
    {"name": "Pause", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [1, 0], "anchorMax": [1, 0], "position": [-80, 80], "size": [100, 100]}},
      {"type": "Image"}, {"type": "ButtonRole", "fields": {"role": "pause"}},
      {"type": "Button", "fields": {"onClick": [{"target": "HUD/Panel", "type": "SceneObject", "op": "SetActive", "arg": true}]}}]},
    {"name": "Base", "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "position": [200, -200], "size": [240, 240]}},
      {"type": "Image"}], "children": [
      {"name": "Stick", "components": [{"type": "RectLayout", "fields": {"size": [120, 120]}}, {"type": "Image"},
                                       {"type": "Joystick"}]}]},
    {"name": "Car", "active": false, "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0, 1], "anchorMax": [1, 1], "position": [0, -110], "size": [0, 200]}},
      {"type": "CarControls"}]},
    {"name": "Panel", "active": false, "components": [
      {"type": "RectLayout", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]}},
      {"type": "Image", "fields": {"color": "#00000080"}}], "children": [
      {"name": "Resume", "components": [{"type": "RectLayout", "fields": {"position": [-160, 0], "size": [260, 96]}},
        {"type": "Image"}, {"type": "ButtonRole", "fields": {"role": "resume", "primary": true}},
        {"type": "Button", "fields": {"onClick": [{"target": "HUD/Panel", "type": "SceneObject", "op": "SetActive", "arg": false}]}}]},
      {"name": "Menu", "components": [{"type": "RectLayout", "fields": {"position": [160, 0], "size": [260, 96]}},
        {"type": "Image"}, {"type": "Button"}]},
      {"name": "Options", "components": [{"type": "RectLayout", "fields": {"position": [0, 140], "size": [200, 96]}},
        {"type": "Image"}, {"type": "Button"}, {"type": "ButtonRole", "fields": {"role": "options"}}]}]}]}
]})";

// Holds the front end under test on top of the ads world. The gate is built from the world and the
// controls from the gate, so both are replaced whenever a scene is loaded. Button presses are
// counted by scene path in presses, where a path never pressed reads as 0.
struct ControlsTest : AdsWorld {
    std::unique_ptr<app::FrontEndGate> gate;
    std::unique_ptr<app::Controls> controls;
    std::map<std::string, int> presses;

    void SetUp() override {
        AdsWorld::SetUp();
        // Input is static and outlives a test, so it is reset on both sides; a key left down by
        // one test would otherwise be held in the next.
        Input::reset();
        load("S", kHud);
    }
    void TearDown() override {
        // Goes down in the reverse of the building order: the controls refer to the gate and the
        // gate to the world, which the base class takes down last.
        controls.reset();
        gate.reset();
        Input::reset();
        AdsWorld::TearDown();
    }
    // Swaps the scene and builds a new gate and controls for it. The old pair goes first, so that
    // nothing made for the previous scene is still in place while its objects are replaced.
    void load(const char* name, const char* scene) {
        controls.reset();
        gate.reset();
        world->assets().addScene(name, scene);
        ASSERT_TRUE(world->loadSceneNow(name));
        gate = std::make_unique<app::FrontEndGate>(*world);
        controls = std::make_unique<app::Controls>(*gate);
        frame();
        // One list serves both scenes used here, since a path the loaded scene lacks is skipped.
        // Inactive buttons are found too, so HUD/Action counts its presses once a test shows it.
        // These listeners run beside the scene's own onClick actions, which is why pressing Pause
        // both counts and opens the panel.
        for (const char* path : {"HUD/Action", "HUD/Drive", "HUD/Pause", "HUD/Panel/Resume", "HUD/Panel/Menu",
                                 "HUD/Panel/Options", "UI/Play"})
            if (SceneObject* o = world->findByPath(path))
                o->getComponent<Button>()->onClick.addListener([this, path] { ++presses[path]; });
    }
    // The controls go first in each step, so that what keys, pads and pointers hold reaches the
    // joystick, the car and Input before the game runs that same frame. Swapping the two would
    // delay input by a frame.
    void frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            controls->beforeFrame(1.0f / 60);
            gate->frame(1.0f / 60);
        }
    }
    // Holds the key across one frame and lets a second one pass after the release, so the game
    // sees both states. A tap therefore costs two frames, which matters where a test counts time.
    void tap(const std::string& key) {
        controls->keyDown(key);
        frame();
        controls->keyUp(key);
        frame();
    }
    void pad(app::PadButton b) {
        controls->padButton(b, true);
        frame();
        controls->padButton(b, false);
        frame();
    }
    // Dereferences without a check, so the path must exist in the loaded scene. The object may be
    // inactive.
    SceneObject& at(const char* path) { return *world->findByPath(path); }
    Joystick& stick() { return *at("HUD/Base/Stick").getComponent<Joystick>(); }
    CarControls& car() { return *at("HUD/Car").getComponent<CarControls>(); }
    // Takes the centre from the laid-out screen rectangle, in the same pixels that the pointer
    // calls use, so a test need not repeat the numbers of the scene text.
    Vec2 centreOf(const char* path) {
        ScreenRect r = at(path).getComponent<RectLayout>()->screenRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // Switches from walking to driving by swapping which set of controls is shown. A frame has to
    // follow before the car controls receive input.
    void drive() {
        at("HUD/Base").setActive(false);
        at("HUD/Car").setActive(true);
    }
};

}  // namespace

TEST_F(ControlsTest, KeysAndPadButtonsPressTheButtonOfTheirRoleOnlyWhileAFingerCouldReachIt) {
    tap("e");
    EXPECT_EQ(presses["HUD/Action"], 0) << "the action button is not shown";
    at("HUD/Action").setActive(true);
    tap("e");
    tap("space");
    // The number 3 is the id of the pad, and padDisconnected must be given the same one.
    controls->padConnected(3, "Test pad");
    pad(app::PadButton::A);
    EXPECT_EQ(presses["HUD/Action"], 3) << "E, Space and the pad's A while walking";
    tap("f");
    pad(app::PadButton::Y);
    EXPECT_EQ(presses["HUD/Drive"], 2);

    // Escape does not open the panel itself. It presses the button with the pause role, and that
    // button's onClick in the scene sets HUD/Panel active.
    tap("escape");
    EXPECT_EQ(presses["HUD/Pause"], 1) << "Escape pauses in a level";
    ASSERT_TRUE(at("HUD/Panel").activeInHierarchy());
    tap("e");
    tap("f");
    EXPECT_EQ(presses["HUD/Action"], 3) << "the panel covers the HUD: its keys press nothing";
    EXPECT_EQ(presses["HUD/Drive"], 2);
    tap("escape");
    EXPECT_EQ(presses["HUD/Panel/Resume"], 1) << "Escape on the pause panel answers its resume button";
    EXPECT_FALSE(at("HUD/Panel").activeInHierarchy());
    pad(app::PadButton::Start);
    EXPECT_TRUE(at("HUD/Panel").activeInHierarchy());
    pad(app::PadButton::Start);
    EXPECT_FALSE(at("HUD/Panel").activeInHierarchy()) << "Start pauses and resumes";
    // The three pauses counted are the first Escape, the first Start and this B. The second Escape
    // and the second Start went to Resume because the panel was up by then.
    pad(app::PadButton::B);
    EXPECT_EQ(presses["HUD/Pause"], 3) << "B is back, which pauses in a level";
}

TEST_F(ControlsTest, OnAPanelTheKeysAndTheDpadMoveAFocusThatEnterAndAPress) {
    tap("escape");
    EXPECT_EQ(controls->shownFocus(), nullptr) << "no focus is drawn before it is used";
    // The first arrow only reveals the focus and does not move it: it lands on Resume, which the
    // scene marks as primary. The second arrow is the one that travels to Menu.
    tap("right");
    ASSERT_NE(controls->shownFocus(), nullptr);
    EXPECT_EQ(controls->shownFocus(), &at("HUD/Panel/Resume"))
        << "the first key shows the focus on the primary choice";
    tap("right");
    EXPECT_EQ(controls->shownFocus(), &at("HUD/Panel/Menu"));
    // Menu has no onClick action in the scene, so the panel stays open after this press and the
    // focus can go on moving.
    tap("return");
    EXPECT_EQ(presses["HUD/Panel/Menu"], 1);
    controls->padConnected(3, "Test pad");
    // Options is centred with position y 140 while Resume and Menu sit at 0, and y grows downwards
    // here, so down from Menu reaches it. Reading order is Resume, Menu, Options, hence the step
    // back to Menu.
    pad(app::PadButton::DpadDown);
    EXPECT_EQ(controls->shownFocus(), &at("HUD/Panel/Options"));
    pad(app::PadButton::LeftShoulder);
    EXPECT_EQ(controls->shownFocus(), &at("HUD/Panel/Menu")) << "LB goes back in reading order";
    pad(app::PadButton::DpadLeft);
    pad(app::PadButton::A);
    EXPECT_EQ(presses["HUD/Panel/Resume"], 1) << "A confirms off the walking controls";
    controls->pointerDown(-1, {10, 10});
    EXPECT_EQ(controls->shownFocus(), nullptr) << "the pointer hides the focus";
}

TEST_F(ControlsTest, HeldKeysAndTheLeftStickMoveTheJoystickKnobAndLetGo) {
    controls->keyDown("w");
    controls->keyDown("d");
    frame();
    // W and D together give (1, 1), whose length is about 1.414. Scaled back to length 1, each
    // part becomes 1 / 1.414 = 0.7071.
    EXPECT_NEAR(stick().horizontal(), 0.7071f, 1e-3f);
    EXPECT_NEAR(stick().vertical(), 0.7071f, 1e-3f) << "diagonal keys walk at full speed, not faster";
    EXPECT_TRUE(Input::getKey("w")) << "the game reads the keys as before";
    controls->keyUp("d");
    frame();
    EXPECT_EQ(stick().direction(), Vec2(0, 1));
    tap("escape");  // the pause panel covers the joystick
    EXPECT_EQ(stick().direction(), Vec2(0, 0));
    EXPECT_FALSE(Input::getKey("w")) << "a key held when the panel came up is let go";
    // The real key comes up while the panel still covers the stick. Without this release, W would
    // still be down when the next Escape uncovers the joystick, and the pad checks below would
    // start from a held direction.
    controls->keyUp("w");
    tap("escape");

    controls->padConnected(3, "Test pad");
    controls->padAxis(app::PadAxis::LeftX, 0.15f);
    frame();
    EXPECT_EQ(stick().direction(), Vec2(0, 0)) << "inside the dead zone";
    // The small sideways push is cleared so that the next check sees the vertical axis alone.
    controls->padAxis(app::PadAxis::LeftX, 0.0f);
    controls->padAxis(app::PadAxis::LeftY, -1.0f);
    frame();
    EXPECT_NEAR(stick().vertical(), 1.0f, 1e-4f) << "stick up (y down on the pad) walks forwards";
    controls->padDisconnected(3);
    frame();
    EXPECT_EQ(stick().direction(), Vec2(0, 0)) << "an unplugged pad lets go";
}

TEST_F(ControlsTest, TheCarPadsFollowKeysTriggersAndTwoThumbsAtOnce) {
    drive();
    frame();
    controls->keyDown("w");
    controls->keyDown("a");
    frame();
    // Keys give the full value at once: W is throttle 1 and A is steering -1. The triggers further
    // down pass their own fraction through.
    EXPECT_EQ(car().throttle(), 1.0f);
    EXPECT_EQ(car().steering(), -1.0f);
    controls->keyUp("w");
    controls->keyUp("a");
    frame();
    EXPECT_EQ(car().throttle(), 0.0f);
    EXPECT_EQ(car().steering(), 0.0f);

    controls->padConnected(3, "Test pad");
    // The right trigger is the gas and the left one the brake. They are separate values, so
    // holding both at once gives throttle 0.5 and brake 0.25, with neither taken from the other.
    controls->padAxis(app::PadAxis::RightTrigger, 0.5f);
    controls->padAxis(app::PadAxis::LeftTrigger, 0.25f);
    controls->padAxis(app::PadAxis::LeftX, 1.0f);
    frame();
    EXPECT_FLOAT_EQ(car().throttle(), 0.5f);
    EXPECT_FLOAT_EQ(car().brake(), 0.25f);
    EXPECT_FLOAT_EQ(car().steering(), 1.0f);
    controls->padDisconnected(3);
    frame();
    EXPECT_EQ(car().throttle(), 0.0f);

    ScreenRect r = at("HUD/Car").getComponent<RectLayout>()->screenRect();
    // Splits the strip into four pads, in the order left, right, brake, gas. The 960 below is half
    // of the 1920-pixel screen, so the first two lie wholly on the left half and the last two on
    // the right.
    auto pads = app::carPads(r);
    auto mid = [](const ScreenRect& p) { return Vec2(p.x + p.width / 2, p.y + p.height / 2); };
    EXPECT_LT(pads[1].x + pads[1].width, 960.0f) << "steering under the left thumb";
    EXPECT_GT(pads[2].x, 960.0f) << "pedals under the right thumb";
    // Two pointers with different ids are held together. Each keeps its own pad, so steering and
    // throttle must both show in the same frame.
    controls->pointerDown(0, mid(pads[0]));  // left thumb on "left"
    controls->pointerDown(1, mid(pads[3]));  // right thumb on the gas
    frame();
    EXPECT_EQ(car().steering(), -1.0f);
    EXPECT_EQ(car().throttle(), 1.0f);
    // The pad is chosen from where the thumb is now, not from where it came down, so sliding from
    // the first pad to the second turns steering from -1 to 1 without a lift.
    controls->pointerMove(0, mid(pads[1]));  // the thumb slides onto "right"
    frame();
    EXPECT_EQ(car().steering(), 1.0f);
    controls->pointerUp(0, mid(pads[1]));
    controls->pointerUp(1, mid(pads[3]));
    frame();
    EXPECT_EQ(car().steering(), 0.0f);
    EXPECT_EQ(car().throttle(), 0.0f);
}

TEST_F(ControlsTest, OneFingerWalksWithTheJoystickWhileAnotherTurnsTheCamera) {
    Vec2 knob = centreOf("HUD/Base/Stick");
    controls->pointerDown(0, knob + Vec2(30, 0));
    controls->pointerDown(1, {1500, 400});
    // The drag goes 50 pixels right and 20 up. At 0.1 per pixel that is 5 on Mouse X, and on Mouse
    // Y it is 2, with the sign turned because screen y grows downwards.
    controls->pointerMove(1, {1550, 380});
    frame();
    EXPECT_NEAR(stick().horizontal(), 0.5f, 1e-4f) << "30 pixels of a 60-pixel throw";
    EXPECT_TRUE(Input::getMouseButton(2)) << "the desktop rig turns while the middle button is held";
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 5.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), 2.0f) << "a drag upwards looks up";
    controls->pointerUp(1, {1550, 380});
    controls->pointerUp(0, knob + Vec2(30, 0));
    frame(2);
    EXPECT_FALSE(Input::getMouseButton(2));
    EXPECT_EQ(stick().direction(), Vec2(0, 0));

    controls->pointerDown(1, {400, 400});  // the left part of the screen belongs to the joystick
    controls->pointerMove(1, {450, 400});
    frame();
    EXPECT_FALSE(Input::getMouseButton(2));
    controls->pointerUp(1, {450, 400});

    controls->padConnected(3, "Test pad");
    controls->padAxis(app::PadAxis::RightX, 1.0f);
    // A stick held fully over acts like a steady drag of 800 pixels a second: one frame is 800 /
    // 60 = 13.33 pixels, and at 0.1 per pixel the axis reads about 1.333.
    frame();
    EXPECT_TRUE(Input::getMouseButton(2));
    EXPECT_NEAR(Input::getAxis("Mouse X"), 800.0f / 60 * 0.1f, 1e-3f);
    controls->padAxis(app::PadAxis::RightX, 0.0f);
    frame(2);
    EXPECT_FALSE(Input::getMouseButton(2));
}

TEST_F(ControlsTest, APointerPressesAButtonWhenLiftedOverItAndTheOptionsButtonOpensTheOverlay) {
    Vec2 drive = centreOf("HUD/Drive");
    // The id -1 is used for the mouse, while fingers have ids from 0 upwards. No frame is run in
    // this part: the pressed look follows pointerDown at once and the press follows pointerUp at
    // once.
    controls->pointerDown(-1, drive);
    EXPECT_EQ(controls->pointerPressed(), at("HUD/Drive").getComponent<Button>())
        << "drawn pressed while held";
    controls->pointerMove(-1, {960, 540});
    controls->pointerUp(-1, {960, 540});
    EXPECT_EQ(presses["HUD/Drive"], 0) << "slid off before lifting: no press";
    controls->pointerDown(-1, drive);
    controls->pointerUp(-1, drive);
    EXPECT_EQ(presses["HUD/Drive"], 1);

    tap("escape");
    EXPECT_FALSE(controls->optionsMenu().isOpen());
    // The options role is answered by the controls, which open their own overlay and leave the
    // button's onClick alone, so the counter attached in load stays at 0.
    controls->pointerDown(-1, centreOf("HUD/Panel/Options"));
    controls->pointerUp(-1, centreOf("HUD/Panel/Options"));
    EXPECT_TRUE(controls->optionsMenu().isOpen());
    EXPECT_EQ(presses["HUD/Panel/Options"], 0) << "the front end's button runs nothing of the game's";
    // The overlay lies above the pause panel and takes Escape first. Another Escape would then go
    // to Resume.
    tap("escape");
    EXPECT_FALSE(controls->optionsMenu().isOpen());
    EXPECT_TRUE(at("HUD/Panel").activeInHierarchy()) << "Escape closed the overlay only";
}

TEST_F(ControlsTest, PopupsAndAdsTakeTheKeysWhileTheyAreUp) {
    std::vector<DialogState> dialog;
    std::vector<RateState> rate;
    NativePopup::dialogCompleted.subscribe([&](DialogState s) { dialog.push_back(s); });
    NativePopup::rateUsCompleted.subscribe([&](RateState s) { rate.push_back(s); });
    at("HUD/Action").setActive(true);

    NativePopup::showDialog("Quillfen", "Do you wants to know about Quillfen", "https://example.org");
    tap("e");
    EXPECT_EQ(presses["HUD/Action"], 0) << "a popup has the keyboard";
    // The focus of a popup starts on button 0, so one step right reaches button 1, which is No.
    // Enter then answers the popup with that button.
    tap("right");
    EXPECT_EQ(controls->popupFocus(popups().openPopups().front().id), 1);
    tap("return");
    tap("escape");
    EXPECT_EQ(presses["HUD/Pause"], 1) << "with the popup answered, Escape is back to the game";
    // Closes the pause panel that the previous Escape opened, so the two popups below come up over
    // the plain HUD.
    tap("escape");
    NativePopup::showDialog("Quillfen", "Do you wants to know about Quillfen", "https://example.org");
    // Two popups are now open together, and each Escape answers just one of them. The dialog
    // records No and the rate-us popup RemindLater, whichever is taken first.
    NativePopup::showRateUs("Like this game?", "Please take a moment to rate it. Thanks for your support!",
                            "x");
    tap("escape");
    tap("escape");
    EXPECT_EQ(dialog, (std::vector<DialogState>{DialogState::No, DialogState::No}))
        << "Enter on No, then Escape";
    EXPECT_EQ(rate, (std::vector<RateState>{RateState::RemindLater}))
        << "back on a rate-us dialog is later, not never";
    // A dialog's link opens on Yes. Both dialogs ended in No and the rate-us one was put off, so
    // no address may have been opened.
    EXPECT_TRUE(host->openedUrls.empty());

    AdmobScript& svc = addService();
    frame();
    svc.LoadInterstitialAd();
    // Loading takes game time, so the world runs on before the ad is shown; ShowInterstitialAd
    // must then return true for the rest to mean anything.
    world->runFor(0.6);
    ASSERT_TRUE(svc.ShowInterstitialAd());
    ASSERT_TRUE(net().anyAdOpen());
    // The ad closes on the key going down. No frame is run between this and the check, so the
    // close cannot depend on one.
    controls->keyDown("escape");
    EXPECT_FALSE(net().anyAdOpen()) << "back closes a full-screen ad";
    controls->keyUp("escape");
}

TEST_F(ControlsTest, TheMainMenusBackAsksQuitThroughTheTwoButtonDialog) {
    // This scene has no pause button, so back has no role button to press and leads to the quit
    // question instead.
    load("Main Menu", R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "components": [{"type": "RectLayout", "fields": {"size": [320, 110]}}, {"type": "Image"},
                                        {"type": "Button"}]}]}]})");
    std::vector<DialogState> dialog;
    NativePopup::dialogCompleted.subscribe([&](DialogState s) { dialog.push_back(s); });
    tap("escape");
    auto open = popups().openPopups();
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].title, "Quit?");
    EXPECT_EQ(open[0].buttons, (std::vector<std::string>{"Yes", "No"}));
    // Back on the two-button question counts as No: it closes and no quit is requested. The
    // question can be asked again, which the pad's B does below.
    tap("escape");
    EXPECT_TRUE(popups().openPopups().empty());
    EXPECT_FALSE(controls->quitRequested()) << "back declines the question";
    controls->padConnected(3, "Test pad");
    pad(app::PadButton::B);
    // A is pressed without moving the focus first, so it takes button 0, Yes.
    pad(app::PadButton::A);
    EXPECT_TRUE(controls->quitRequested()) << "yes is the focused choice";
    // The question looks like a game dialog but its answer goes back to the front end alone. If it
    // went through dialogCompleted, game code would take it for an answer to its own dialog.
    EXPECT_TRUE(dialog.empty()) << "the game's dialog handlers never hear the front end's question";
}

TEST_F(ControlsTest, HintsFollowTheDeviceUsedLast) {
    EXPECT_EQ(controls->hint("action"), "E") << "keys with a mouse";
    controls->padConnected(3, "Test pad");
    // The button going down is enough to switch the hints, with no release and no frame. The same
    // holds for the key and the touch below.
    controls->padButton(app::PadButton::X, true);
    EXPECT_EQ(controls->hint("action"), "A");
    EXPECT_EQ(controls->hint("drive"), "Y");
    EXPECT_EQ(controls->hint("pause"), "Start");
    controls->keyDown("q");
    EXPECT_EQ(controls->hint("drive"), "F");
    EXPECT_EQ(controls->hint("back"), "Esc");
    controls->pointerDown(2, {10, 10});
    EXPECT_EQ(controls->hint("action"), "") << "a touch screen shows no keys";
}

namespace {

// Every glyph half as wide as the text is high.
struct Monospace : app::ui::TextMeasure {
    // Sizes come from the text length alone, so layout needs no font: four letters at 20 pixels
    // measure 4 * 20 * 0.5 = 40 wide and 20 high. The last two arguments are ignored.
    glm::vec2 measure(std::string_view text, float px, bool, float) const override {
        return {float(text.size()) * px * 0.5f, px};
    }
};

struct Drawn {
    std::vector<app::ui::DrawOp> ops;
    // Returns the first text operation with exactly this string, limited to one source object if
    // given. The pointer leads into ops, so it is valid only while this Drawn lives; calling it on
    // a temporary is fine for a comparison within the same statement.
    const app::ui::DrawOp* text(const std::string& s, const SceneObject* source = nullptr) const {
        for (auto& op : ops)
            if (op.kind == app::ui::OpKind::Text && op.text == s && (!source || op.source == source))
                return &op;
        return nullptr;
    }
};

}  // namespace

TEST_F(ControlsTest, TheInterfaceDrawsTheFocusTheKeysOfTheButtonsAndTakesNoPressOfItsOwn) {
    Monospace measure;
    // One Interface is kept for the whole test because button states carry over from one build to
    // the next and are read back through stateOf.
    app::ui::Interface ui;
    ui.setControls(controls.get());
    auto draw = [&](app::ui::PointerState p = {}) {
        return Drawn{ui.build(*world, measure, p, true, nullptr, 0)};
    };
    SceneObject& driveButton = at("HUD/Drive");
    ScreenRect drive = driveButton.getComponent<RectLayout>()->screenRect();

    EXPECT_NE(draw().text("Esc", &at("HUD/Pause")), nullptr) << "beside a mouse the keys are shown";
    tap("tab");
    SceneObject* focused = controls->shownFocus();
    ASSERT_NE(focused, nullptr);
    ScreenRect f = focused->getComponent<RectLayout>()->screenRect();
    Drawn d = draw();
    // A ring is a stroke of the focused object that reaches past its rectangle on all four sides;
    // an outline on or inside the edge would not count.
    bool ring = std::any_of(d.ops.begin(), d.ops.end(), [&](const app::ui::DrawOp& op) {
        return op.kind == app::ui::OpKind::Stroke && op.source == focused && op.rect.x < f.x &&
               op.rect.y < f.y && op.rect.x + op.rect.width > f.x + f.width &&
               op.rect.y + op.rect.height > f.y + f.height;
    });
    EXPECT_TRUE(ring) << "a ring round the focused choice";
    EXPECT_NE(d.text("F", &driveButton), nullptr) << "the drive button shows its key";
    EXPECT_NE(d.text("Esc", &at("HUD/Pause")), nullptr);
    // The panel is shown directly, without the pause button, so no press or change of device
    // disturbs the hints under test.
    at("HUD/Panel").setActive(true);
    EXPECT_EQ(draw().text("Esc", &at("HUD/Pause")), nullptr) << "no key on a button the panel covers";
    at("HUD/Panel").setActive(false);

    controls->padConnected(3, "Test pad");
    pad(app::PadButton::X);
    d = draw();
    EXPECT_NE(d.text("Y", &driveButton), nullptr) << "and its pad button once the pad is used";
    EXPECT_EQ(d.text("F", &driveButton), nullptr);
    // The pad helper has already released the button and run two frames by now, so the pressed
    // look has to outlast the press itself. Twelve more frames, 0.2 seconds, must be enough to end
    // it.
    pad(app::PadButton::Y);
    draw();
    EXPECT_EQ(ui.stateOf(*driveButton.getComponent<Button>()), app::ui::ButtonState::Pressed)
        << "the button the pad pressed shows the press for a moment";
    frame(12);
    draw();
    EXPECT_NE(ui.stateOf(*driveButton.getComponent<Button>()), app::ui::ButtonState::Pressed);

    // A finger presses through the controls; the interface draws the press and adds none.
    Vec2 c{drive.x + drive.width / 2, drive.y + drive.height / 2};
    controls->pointerDown(0, c);
    draw();
    EXPECT_EQ(ui.stateOf(*driveButton.getComponent<Button>()), app::ui::ButtonState::Pressed);
    EXPECT_EQ(draw().text("Y", &driveButton), nullptr) << "a touch screen shows no keys";
    controls->pointerUp(0, c);
    // The same release is now given to the interface as well, at the same place. If it pressed
    // buttons on its own account while controls are attached, the count would go to 3.
    app::ui::PointerState released;
    released.position = c;
    released.released = true;
    draw(released);
    EXPECT_EQ(presses["HUD/Drive"], 2) << "one press by the pad, one by the finger, none by the interface";
    EXPECT_EQ(ui.stateOf(*driveButton.getComponent<Button>()), app::ui::ButtonState::Normal);
}

TEST_F(ControlsTest, TheCarPadsLieUnderTwoThumbsAndLightUpWithWhatHoldsThem) {
    Monospace measure;
    app::ui::Interface ui;
    ui.setControls(controls.get());
    drive();
    frame();
    ScreenRect strip = car().sceneObject().getComponent<RectLayout>()->screenRect();
    auto pads = app::carPads(strip);
    // Stricter than a left and right half: steering must end within the first third of the strip
    // and the pedals start beyond the second, which leaves the middle free.
    EXPECT_LT(pads[1].x + pads[1].width, strip.x + strip.width / 3) << "steering under the left thumb";
    EXPECT_GT(pads[2].x, strip.x + strip.width * 2 / 3) << "pedals under the right";
    // Finds the filled face of pad k by its x and width and returns its colour. The failure does
    // not end the test, so a zero colour is returned to have something to compare.
    auto face = [&](int k) {
        for (auto& op : ui.build(*world, measure, {}, true, nullptr, 0))
            if (op.kind == app::ui::OpKind::Fill && op.source == &car().sceneObject() &&
                op.rect.x == pads[size_t(k)].x && op.rect.width == pads[size_t(k)].width)
                return op.color;
        ADD_FAILURE() << "no pad " << k;
        return glm::vec4(0);
    };
    // The resting colours are taken before anything is held, and later checks compare against
    // them, so the test does not depend on the actual colours.
    glm::vec4 gasUp = face(3), leftUp = face(0), brakeUp = face(2);
    controls->keyDown("w");
    controls->padConnected(3, "Test pad");
    // The key and the stick are held at once and light different pads, which shows that the two
    // devices are combined and neither replaces the other.
    controls->padAxis(app::PadAxis::LeftX, -1);
    frame();
    EXPECT_NE(face(3), gasUp) << "W holds the gas pad";
    EXPECT_NE(face(0), leftUp) << "the stick holds the left pad";
    EXPECT_EQ(face(2), brakeUp);
    controls->keyUp("w");
    controls->padAxis(app::PadAxis::LeftX, 0);
    frame();
    EXPECT_EQ(face(3), gasUp);
    EXPECT_EQ(face(0), leftUp);
}

TEST_F(ControlsTest, TheOptionsOverlayTakesThePointerOverEverything) {
    Monospace measure;
    app::ui::Interface ui;
    ui.setControls(controls.get());
    auto draw = [&](Vec2 p, bool press, bool release) {
        app::ui::PointerState s;
        s.position = p;
        // A press passes true, false and counts as down; a release passes false, true; hovering
        // passes false twice.
        s.pressed = press, s.down = press && !release, s.released = release;
        return Drawn{ui.build(*world, measure, s, true, nullptr, 0)};
    };
    tap("f1");
    ASSERT_TRUE(controls->optionsMenu().isOpen());
    // This release has no press before it inside the overlay. It falls beside the card, where a
    // full click would close the overlay, so it must be ignored.
    Drawn d = draw({5, 5}, false, true);
    EXPECT_TRUE(controls->optionsMenu().isOpen()) << "the release of the click that opened it closes nothing";
    const app::ui::DrawOp* off = d.text("Off");
    ASSERT_NE(off, nullptr);
    // Aims at the middle of the first "Off" label, which belongs to the full-screen switch.
    Vec2 onSwitch{off->rect.x + off->rect.width / 2, off->rect.y + off->rect.height / 2};
    draw(onSwitch, true, false);
    draw(onSwitch, false, true);
    EXPECT_TRUE(controls->options().fullScreen) << "a click on the full-screen switch turns it on";
    ASSERT_NE(draw(onSwitch, false, false).text("On"), nullptr);
    EXPECT_EQ(presses["HUD/Drive"], 0);

    controls->pointerDown(-1, {5, 5});
    controls->pointerUp(-1, {5, 5});
    // In contrast to the lone release above, the interface now gets both the press and the release
    // beside the card, and that pair closes the overlay.
    draw({5, 5}, true, false);
    draw({5, 5}, false, true);
    EXPECT_FALSE(controls->optionsMenu().isOpen()) << "a click beside the card closes it";
}
