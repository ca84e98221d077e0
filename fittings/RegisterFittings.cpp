#include "fittings/RegisterFittings.h"

namespace game {

void registerFittingsTypes() {}

}  // namespace game
