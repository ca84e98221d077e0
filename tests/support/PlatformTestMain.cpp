#include <gtest/gtest.h>

#include "platform/EngineTypes.h"
#include "platform/Invariant.h"
#include "platform/Log.h"

// The engine's tests register the engine's own types only: no game code is linked.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::Log::setEchoToStderr(false);
    // A broken invariant fails the test that broke it instead of ending the whole program.
    engine::InvariantCapture invariants;
    engine::registerEngineTypes();
    return RUN_ALL_TESTS();
}
