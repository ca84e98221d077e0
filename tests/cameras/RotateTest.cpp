/*
 * Turns a tilted coin for 31 frames, then stops game time, and reads its Euler angles to see which
 * axis moved and how far.
 */
#include <gtest/gtest.h>

#include "cameras/Rotate.h"
#include "platform/World.h"

using namespace engine;
using game::Rotate;

TEST(Rotate, SpinsAboutTheVerticalAt100DegreesPerSecondAndStandsStillWhenPaused) {
    World world;
    auto& coin = world.createObject("Coin");
    coin.transform().setEulerAngles({20, 10, 0});
    coin.addComponent<Rotate>();
    world.runFrames(1);  // start, then the first turn
    world.runFrames(30);
    Vec3 e = coin.transform().eulerAngles();
    // 31 turns of 1/60 s add 51.67 degrees to the initial 10, so about 61.67.
    EXPECT_NEAR(e.y, 10 + 100.0f * 31 / 60, 1e-2);
    EXPECT_NEAR(e.x, 20, 1e-3);
    EXPECT_NEAR(e.z, 0, 1e-3);
    world.setTimeScale(0);
    world.runFrames(30);
    EXPECT_NEAR(coin.transform().eulerAngles().y, e.y, 1e-4);
}
