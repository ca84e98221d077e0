/*
 * Copies the main camera's orientation onto this object. The camera is looked up once at start;
 * each update then compares the camera's, the parent's and the object's own rotation with those of
 * the last turn, and writes only when one differs.
 */
#include "fittings/h004_findCam.h"

#include "platform/Log.h"
#include "platform/Rendering.h"

namespace game {

void h004_findCam::start() {
    engine::Camera* cam = engine::Camera::main();
    Target = cam ? cam->sceneObject().ref() : engine::Ref<engine::SceneObject>();
}

void h004_findCam::update() {
    if (!Target) {
        // A label without a camera to face keeps its pose; say so once rather than every frame.
        if (!warned_)
            engine::Log::warning("h004_findCam on " + sceneObject().path() + ": no main camera to face");
        warned_ = true;
        return;
    }
    engine::Quat cam = Target->transform().rotation();
    engine::SceneObject* parent = sceneObject().parent();
    // Without a parent the identity stands in, which keeps the comparison valid.
    engine::Quat up = parent ? parent->transform().rotation() : engine::Quat(1, 0, 0, 0);
    if (turned_ && cam == camera_ && up == parent_ && transform().localRotation() == local_) return;
    transform().setRotation(engine::lookRotation(cam * engine::kForward, cam * engine::kUp));
    turned_ = true;
    camera_ = cam;
    parent_ = up;
    // Read back after the turn, because the next update tests for exact equality with what the
    // transform reports.
    local_ = transform().localRotation();
}

void h004_findCam::reflect() {
    engine::Reflect<h004_findCam>("h004_findCam").field("Target", &h004_findCam::Target);
}

}  // namespace game
