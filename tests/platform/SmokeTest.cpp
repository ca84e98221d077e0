/*
 * Checks that a default World runs and counts three frames.
 */
#include <gtest/gtest.h>
#include "platform/World.h"
TEST(Smoke, WorldRuns) { engine::World w; w.runFrames(3); EXPECT_EQ(w.frameCount(), 3u); }
