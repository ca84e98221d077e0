#include <gtest/gtest.h>

#include "game/RegisterAll.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    engine::Log::setEchoToStderr(false);
    game::registerAll();
    return RUN_ALL_TESTS();
}
