/*
 * Settles on a camera in start, then LookCam turns the object toward that camera's position,
 * either once from start or at each update, as lookOnlyOnAwake decides. A camera set beforehand
 * wins over the main one.
 */
#include "cameras/LookAtCamera.h"

#include "platform/Log.h"

namespace game {

void LookAtCamera::start() {
    // The main camera is looked up only here. If there is none yet, the reference stays empty and
    // LookCam leaves the rotation alone.
    if (!lookAtCamera) lookAtCamera = engine::Ref<engine::Camera>(engine::Camera::main());
    if (lookOnlyOnAwake) LookCam();
}

void LookAtCamera::update() {
    if (!lookOnlyOnAwake) LookCam();
}

void LookAtCamera::LookCam() {
    engine::Camera* cam = lookAtCamera.get();
    if (!cam) {
        if (!reported_)
            engine::Log::error("LookAtCamera on " + sceneObject().path() +
                               ": no camera to face (lookAtCamera is empty and there is no main camera)");
        reported_ = true;
        return;
    }
    transform().lookAt(cam->transform().position(), engine::kUp);
}

void LookAtCamera::reflect() {
    engine::Reflect<LookAtCamera>("LookAtCamera")
        .field("lookAtCamera", &LookAtCamera::lookAtCamera)
        .field("lookOnlyOnAwake", &LookAtCamera::lookOnlyOnAwake)
        .op("LookCam", &LookAtCamera::LookCam);
}

}  // namespace game
