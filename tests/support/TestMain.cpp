#include <gtest/gtest.h>

#include "game/RegisterAll.h"
#include "platform/Invariant.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::Log::setEchoToStderr(false);
    // A broken invariant fails the test that broke it instead of ending the whole program.
    engine::InvariantCapture invariants;
    game::registerAll();
    return RUN_ALL_TESTS();
}
