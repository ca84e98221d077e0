#include "cameras/RegisterCameras.h"

namespace game {

void registerCamerasTypes() {}

}  // namespace game
