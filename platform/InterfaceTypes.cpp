#include "platform/ModuleTypes.h"

namespace engine {
void registerInterfaceTypes() {}
}  // namespace engine
