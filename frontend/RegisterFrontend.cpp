#include "frontend/RegisterFrontend.h"

namespace game {

void registerFrontendTypes() {}

}  // namespace game
