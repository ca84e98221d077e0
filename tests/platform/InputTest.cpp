#include <gtest/gtest.h>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/World.h"

using namespace engine;

namespace {
struct InputFixture : ::testing::Test {
    World world;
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
    Input::touchMove(3, {110, 45});
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(10, -5));
    frame();
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::getTouch(0).deltaPosition, Vec2(0, 0));
    Input::touchDown(4, {900, 10});
    Input::touchUp(3);
    frame();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Began);
    Input::touchCancel(4);
    frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).fingerId, 4);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
    frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputFixture, ATapBetweenTwoFramesBeginsThenEnds) {
    Input::touchDown(1, {5, 5});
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
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::getAxis("Mouse Y"), -1.0f);
    EXPECT_TRUE(Input::getMouseButton(2));
    EXPECT_TRUE(Input::getMouseButtonDown(2));
    EXPECT_EQ(Input::inputString(), "31");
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

    ASSERT_TRUE(Input::loadKeyMap(nlohmann::json::parse(R"({"buttons": {"Fire2": ["f"]}, "axes": {"Vertical": {"negative": ["k"], "positive": ["i"]}}})"), "input.json"));
    Input::pressKey("f");
    Input::pressKey("i");
    frame();
    EXPECT_TRUE(Input::getButton("Fire2"));
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), 1.0f);

    LogCapture cap;
    EXPECT_FALSE(Input::loadKeyMap(nlohmann::json::parse(R"({"buttons": {"Jump": "space"}})"), "input.json"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "input.json: buttons.Jump: expected an array of key names"));
    EXPECT_FALSE(Input::getButton("Warp"));
    EXPECT_FALSE(Input::getButton("Warp"));
    EXPECT_EQ(cap.count("Input button \"Warp\" is not set up"), 1u);
}

TEST_F(InputFixture, PointerOverUiUsesTheHitTestForMouseAndFingers) {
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
