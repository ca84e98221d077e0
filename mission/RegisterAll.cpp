#include "mission/RegisterAll.h"

#include "platform/EngineTypes.h"

namespace game {

void registerAll() {
    engine::registerEngineTypes();
    // Game components register here, each through its own static reflect().
}

}  // namespace game
