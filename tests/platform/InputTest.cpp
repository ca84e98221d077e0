/*
 * Feeds touches, keys, mouse and text into the static Input class and checks what each frame shows
 * of them. Injected events become visible at the next frame, so the tests inject first, run a
 * frame and then read. Values such as pressed, released, axis movement and typed text last for
 * that one frame, while held keys and fingers stay until they are let go. The last test records
 * the events and feeds them in again to get the same frames.
 */
#include <gtest/gtest.h>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct InputFixture : ::testing::Test {
    World world;
    // Input is shared by the whole process, so it is cleared before and after each test. Otherwise
    // a key left down would show up in the next one.
    InputFixture() { Input::reset(); }
    ~InputFixture() override { Input::reset(); }
    void frame() { world.frame(1.0f / 60); }
};
}  // namespace

TEST_F(InputFixture, TouchPhasesAndMovementFollowTheFinger) {
    Input::touchDown(3, {100, 50});
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::getTouch(0).fingerId, 3);
    // The movement is the difference from the last frame: 110 - 100 = 10 and 45 - 50 = -5.
    Input::touchMove(3, {110, 45});
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(10, -5));
    // With no new event the finger stays in the list, but its phase changes and its movement goes
    // back to zero.
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0, 0));
    Input::touchDown(4, {900, 10});
    // A finger that is lifted is still listed for one frame as Ended and keeps its place, so the
    // new finger 4 comes second.
    Input::touchUp(3);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
    Input::touchCancel(4);
    frame();
    // Finger 3 has left the list, so finger 4 moves up to index 0. Indexes are not stable between
    // frames; the finger id is.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 4);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFixture, ATapBetweenTwoFramesBeginsThenEnds) {
    Input::touchDown(1, {5, 5});
    // Both events arrive before a frame. The end is held back for the next one, so that a quick
    // tap is never missed and Began always comes before Ended.
    Input::touchUp(1);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFixture, MouseAxesButtonsAndTypedTextLastOneFrame) {
    Input::moveMouse({30, -10});
    Input::pressMouseButton(2);
    Input::typeText("31");
    frame();
    // Mouse movement is scaled by 0.1, so 30 becomes 3 and -10 becomes -1.
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);
    EXPECT_TRUE(Input::getMouseButton(2));
    EXPECT_TRUE(Input::getMouseButtonDown(2));
    EXPECT_EQ(Input::inputString(), "31");
    // A frame without new events clears the movement, the text and the pressed flag, but not the
    // held state.
    frame();
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 0.0f);
    EXPECT_TRUE(Input::getMouseButton(2)) << "still held";
    EXPECT_FALSE(Input::getMouseButtonDown(2));
    EXPECT_EQ(Input::inputString(), "");
    Input::releaseMouseButton(2);
    frame();
    EXPECT_FALSE(Input::getMouseButton(2));
    EXPECT_TRUE(Input::getMouseButtonUp(2));
}

TEST_F(InputFixture, VirtualButtonsReadTheKeyMapFromData) {
    Input::pressKey("left alt");
    frame();
    EXPECT_TRUE(Input::getButton("Fire2"));
    EXPECT_TRUE(Input::getButtonDown("Fire2"));
    Input::releaseKey("left alt");
    frame();
    EXPECT_FALSE(Input::getButton("Fire2"));

    // The loaded map gives Fire2 a new key, f in place of the left alt used above, and defines an
    // axis from a negative and a positive key.
    ASSERT_TRUE(Input::loadKeyMap(
        nlohmann::json::parse(
            R"({"buttons": {"Fire2": ["f"]}, "axes": {"Vertical": {"negative": ["k"], "positive": ["i"]}}})"),
        "input.json"));
    Input::pressKey("f");
    Input::pressKey("i");
    frame();
    EXPECT_TRUE(Input::getButton("Fire2"));
    // Only the positive key is down, so the axis reads its full value of 1.
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f);

    LogCapture cap;
    // A plain string in place of an array is refused, and the message names both the file and the
    // path inside it.
    EXPECT_FALSE(Input::loadKeyMap(nlohmann::json::parse(R"({"buttons": {"Jump": "space"}})"), "input.json"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "input.json: buttons.Jump: expected an array of key names"));
    EXPECT_FALSE(Input::getButton("Warp"));
    // Asked twice on purpose: a button that is not set up reads as false each time but is logged
    // only once, so polling it every frame does not flood the log.
    EXPECT_FALSE(Input::getButton("Warp"));
    EXPECT_EQ(cap.count("Input button \"Warp\" is not set up"), 1u);
}

TEST_F(InputFixture, PointerOverUiUsesTheHitTestForMouseAndFingers) {
    // Everything left of x = 100 counts as UI. The mouse at 50 and finger 8 at 20 are over it,
    // finger 7 at 500 is not.
    Input::setUiHitTest([](Vec2 p) { return p.x < 100; });
    Input::setMousePosition({50, 50});
    Input::touchDown(7, {500, 50});
    Input::touchDown(8, {20, 50});
    frame();
    EXPECT_TRUE(Input::isPointerOverUi());
    EXPECT_FALSE(Input::isPointerOverUi(7));
    EXPECT_TRUE(Input::isPointerOverUi(8));
    EXPECT_FALSE(Input::isPointerOverUi(9)) << "no such finger";
    Input::setCursorLock(CursorLockMode::Locked);
    Input::setCursorVisible(false);
    EXPECT_EQ(Input::cursorLock(), CursorLockMode::Locked);
    EXPECT_FALSE(Input::cursorVisible());
}

namespace {
// What a frame shows of the input, for comparing two ways of feeding it.
std::string frameState() {
    // Puts the state into one text, so two frames can be compared at once and a difference is
    // readable in the failure message. Keys are limited to the ones named below; "a" is never
    // pressed in the test and should stay blank.
    std::string s = "text '" + Input::inputString() + "' mouse " + std::to_string(Input::getAxis("Mouse X")) +
                    "," + std::to_string(Input::getAxis("Mouse Y")) + " at " +
                    std::to_string(Input::mousePosition().x) + "," + std::to_string(Input::mousePosition().y);
    for (const char* k : {"w", "a", "mouse 0", "left alt"})
        s += std::string(" ") + k + (Input::getKeyDown(k) ? " down" : "") +
             (Input::getKey(k) ? " held" : "") + (Input::getKeyUp(k) ? " up" : "");
    for (auto& t : Input::touches())
        s += " finger " + std::to_string(t.fingerId) + " phase " + std::to_string(int(t.phase)) + " at " +
             std::to_string(t.position.x) + "," + std::to_string(t.position.y);
    return s;
}
}  // namespace

TEST_F(InputFixture, TheObserverSeesEveryInjectionAndInjectingThoseEventsGivesTheSameFrames) {
    // Three frames of everything a front end can inject, each call through its own function.
    const std::vector<std::function<void()>> frames = {
        [] {
            Input::pressKey("w");
            Input::pressMouseButton(0);
            Input::typeText("1");
            Input::typeText("2");
            Input::setMousePosition({10, 20});
            Input::moveMouse({3, -4});
            Input::touchDown(0, {100, 100});
            // A negative finger id is allowed and must come through recording and replay
            // unchanged.
            Input::touchDown(-5, {1, 2});
        },
        [] {
            Input::releaseMouseButton(0);
            Input::pressKey("left alt");
            Input::touchMove(0, {120, 90});
            Input::touchCancel(-5);
        },
        [] {
            Input::releaseKey("w");
            Input::touchUp(0);
            Input::typeText("é");
        },
    };
    std::vector<InputEvent> seen;
    Input::setInjectionObserver([&seen](const InputEvent& e) { seen.push_back(e); });
    std::vector<std::string> direct;
    std::vector<size_t> ends;
    for (auto& f : frames) {
        f();
        // Notes how many events had been seen when this frame ran. The replay needs these limits
        // to put each event into the same frame again.
        ends.push_back(seen.size());
        frame();
        direct.push_back(frameState());
    }
    // The three frames make 8, 4 and 3 calls, so each call must produce exactly one event.
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(seen.front().kind, InputEvent::Kind::KeyDown);
    EXPECT_EQ(seen[1].text, "mouse 0") << "a mouse button is its key";

    // The replay has to start from the same blank state as the first pass, without keys or fingers
    // left from it.
    Input::reset();
    size_t next = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        // Injects events 0 to 7 before the first frame, 8 to 11 before the second and 12 to 14
        // before the third.
        for (; next < ends[i]; ++next) Input::inject(seen[next]);
        frame();
        EXPECT_EQ(frameState(), direct[i]) << "frame " << i;
    }
}
