#include "platform/ModuleTypes.h"

namespace engine {
void registerSimulationTypes() {}
}  // namespace engine
