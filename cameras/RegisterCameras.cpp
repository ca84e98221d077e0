/*
 * Runs the reflect method of each concrete component here. TargetFollower and PivotBasedRigCamera
 * are abstract and have no entry; their fields are registered under OrbitCamera, through
 * reflectRig.
 */
#include "cameras/RegisterCameras.h"

#include "cameras/AudioManager.h"
#include "cameras/CameraWallGuard.h"
#include "cameras/LocalRotator.h"
#include "cameras/LookAtCamera.h"
#include "cameras/MeshRendererOrder.h"
#include "cameras/On_Enable.h"
#include "cameras/OrbitCamera.h"
#include "cameras/PlayerLook.h"
#include "cameras/Rotate.h"
#include "cameras/Test.h"
#include "cameras/Trail.h"

namespace game {

// A new component type needs its include above and its reflect call in this list.
void registerCamerasTypes() {
    OrbitCamera::reflect();
    LookAtCamera::reflect();
    LocalRotator::reflect();
    Rotate::reflect();
    MeshRendererOrder::reflect();
    On_Enable::reflect();
    Test::reflect();
    AudioManager::reflect();
    Trail::reflect();
    CameraWallGuard::reflect();
    PlayerLook::reflect();
}

}  // namespace game
