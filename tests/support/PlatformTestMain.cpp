#include <gtest/gtest.h>

#include "platform/EngineTypes.h"
#include "platform/Log.h"

// The engine's tests register the engine's own types only: no game code is linked.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::Log::setEchoToStderr(false);
    engine::registerEngineTypes();
    return RUN_ALL_TESTS();
}
