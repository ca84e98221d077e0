#include "cameras/RegisterCameras.h"

#include "cameras/OrbitCamera.h"

namespace game {

void registerCamerasTypes() {
    OrbitCamera::reflect();
}

}  // namespace game
