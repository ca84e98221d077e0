// The window's input from SDL: a game controller plugged in and out while the game runs (SDL's
// virtual joystick stands in for one), fingers each with an id of their own, and the mouse SDL
// makes of a finger left out.
#include "app/SdlInput.h"

#include <gtest/gtest.h>

#include "ads/AdsFixture.h"
#include "app/Controls.h"
#include "app/FrontEndGate.h"
#include "platform/Input.h"

using namespace ads_test;

namespace {

// On the 1920 x 1080 screen the Action button is centred at (1720, 780) and Base at (200, 880).
// The Stick names no anchors or position, and the finger test counts on it resting at Base's
// centre.
const char* kHud = R"({"objects": [{"name": "HUD", "components": [{"type": "Canvas"}], "children": [
  {"name": "Action", "components": [
    {"type": "RectLayout", "fields": {"anchorMin": [1, 1], "anchorMax": [1, 1], "position": [-200, -300], "size": [240, 120]}},
    {"type": "Image"}, {"type": "Button"}, {"type": "ButtonRole", "fields": {"role": "action"}}]},
  {"name": "Base", "components": [
    {"type": "RectLayout", "fields": {"anchorMin": [0, 1], "anchorMax": [0, 1], "position": [200, -200], "size": [240, 240]}},
    {"type": "Image"}], "children": [
    {"name": "Stick", "components": [{"type": "RectLayout", "fields": {"size": [120, 120]}}, {"type": "Image"},
                                     {"type": "Joystick"}]}]}]}]})";

// Controls are built on the gate and the input on the controls, so SetUp makes them in that order
// and TearDown drops them in reverse. The gate is built on the world, so it goes before
// AdsWorld::TearDown.
struct SdlInputTest : AdsWorld {
    std::unique_ptr<app::FrontEndGate> gate;
    std::unique_ptr<app::Controls> controls;
    std::unique_ptr<app::SdlInput> input;
    int actions = 0;
    // Set once SDL_Init has succeeded. GoogleTest runs TearDown even after a failed ASSERT in
    // SetUp, and SDL_Quit must then be skipped.
    bool sdl = false;

    void SetUp() override {
        AdsWorld::SetUp();
        // Input is shared by the whole process, so it is cleared here and again in TearDown;
        // otherwise a touch or button held in one test would still be down in the next.
        Input::reset();
        world->assets().addScene("S", kHud);
        ASSERT_TRUE(world->loadSceneNow("S"));
        gate = std::make_unique<app::FrontEndGate>(*world);
        controls = std::make_unique<app::Controls>(*gate);
        world->findByPath("HUD/Action")->getComponent<Button>()->onClick.addListener([this] { ++actions; });
        sdl = SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) == 0;
        ASSERT_TRUE(sdl) << SDL_GetError();
        input = std::make_unique<app::SdlInput>(*controls);
        input->start();
    }
    void TearDown() override {
        // The input is destroyed while SDL is still up, because SDL_Quit closes down the
        // controller subsystem it was started on.
        input.reset();
        if (sdl) SDL_Quit();
        controls.reset();
        gate.reset();
        Input::reset();
        AdsWorld::TearDown();
    }
    // What SDL has queued goes through the input, then one frame runs.
    void frame() {
        // Values set on a virtual joystick take effect only when SDL updates its joysticks, which
        // pumping does. All queued events are handled before the controls and the gate run, so one
        // frame sees them together.
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) input->handle(e, {1, 1}, {1920, 1080});
        controls->beforeFrame(1.0f / 60);
        gate->frame(1.0f / 60);
    }
    Joystick& stick() { return *world->findByPath("HUD/Base/Stick")->getComponent<Joystick>(); }
};

// SDL gives finger positions as fractions of the window, 0 to 1, so callers divide pixels by 1920
// and 1080.
SDL_Event fingerEvent(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

}  // namespace

TEST_F(SdlInputTest, AGamepadPluggedInWhileTheGameRunsDrivesItAndUnpluggingLetsGo) {
    EXPECT_FALSE(controls->padPresent());
    // Returns a device index, negative on failure. The input learns of the device from the event
    // SDL queues, which the next frame() delivers.
    int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    frame();
    ASSERT_TRUE(controls->padPresent()) << "plugged in while running";
    // The test needs a handle of its own to set axes and buttons. SDL counts the opens of a
    // joystick, so closing this one later does not close another opener's.
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr);

    // 32767 is the top of SDL's signed 16-bit axis range, hence the expected 1.0.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    frame();
    frame();
    EXPECT_NEAR(stick().horizontal(), 1.0f, 1e-3f) << "the left stick moves the knob";
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    // A frame must run between press and release: set back to 0 before SDL updates, the button
    // would never be seen down.
    frame();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    frame();
    EXPECT_EQ(actions, 1) << "A presses the action button while walking";

    // The axis is still at full right here, so the zero direction expected below can come only
    // from the unplugging.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    frame();
    frame();
    EXPECT_FALSE(controls->padPresent());
    EXPECT_EQ(stick().direction(), Vec2(0, 0)) << "unplugged with the stick held: it lets go";
}

TEST_F(SdlInputTest, EachFingerHasAnIdOfItsOwnAndTheMouseMadeOfAFingerIsLeftOut) {
    // One finger on the knob (at 200, 880 on the 1920 x 1080 drawable), another on the right.
    SDL_Event down = fingerEvent(SDL_FINGERDOWN, 4711, 230.0f / 1920, 880.0f / 1080);
    // 0.8 and 0.3 are pixel (1536, 324), clear of both the Action button and the Base; the drag
    // then moves this finger 40 pixels right.
    SDL_Event look = fingerEvent(SDL_FINGERDOWN, 99, 0.8f, 0.3f);
    SDL_Event drag = fingerEvent(SDL_FINGERMOTION, 99, 0.8f + 40.0f / 1920, 0.3f);
    SDL_Event mouse{};
    mouse.type = SDL_MOUSEBUTTONDOWN;
    // SDL marks mouse events it makes from touches with this id, which is what tells them from a
    // real mouse.
    mouse.button.which = SDL_TOUCH_MOUSEID;
    mouse.button.button = SDL_BUTTON_LEFT;
    mouse.button.x = 1500;
    mouse.button.y = 300;
    for (SDL_Event* e : {&down, &mouse, &look, &drag}) input->handle(*e, {1, 1}, {1920, 1080});
    controls->beforeFrame(1.0f / 60);
    gate->frame(1.0f / 60);
    // The finger went down at x = 230, 30 pixels right of the knob's centre, and that is expected
    // to read as half deflection.
    EXPECT_NEAR(stick().horizontal(), 0.5f, 1e-3f);
    EXPECT_EQ(Input::touchCount(), 2) << "the fingers are the engine's touches too";
    EXPECT_TRUE(Input::getMouseButton(2)) << "the second finger turns the camera";
    EXPECT_FALSE(Input::getMouseButton(0)) << "the mouse made of the finger is not a click";
    SDL_Event up = fingerEvent(SDL_FINGERUP, 4711, 230.0f / 1920, 880.0f / 1080);
    SDL_Event again = fingerEvent(SDL_FINGERDOWN, 555, 230.0f / 1920, 880.0f / 1080);
    // Lift and new press arrive with no frame between them, so the id must be free as soon as the
    // lift is handled, not at the next frame.
    input->handle(up, {1, 1}, {1920, 1080});
    input->handle(again, {1, 1}, {1920, 1080});
    controls->beforeFrame(1.0f / 60);
    gate->frame(1.0f / 60);
    EXPECT_NEAR(stick().horizontal(), 0.5f, 1e-3f) << "a new finger takes the free id and the knob";
}
