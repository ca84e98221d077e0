/*
 * Keeps a list of enabled navigation markers and works out where each falls on the screen. A
 * marker joins the world's NavigationMarkerModule when enabled and leaves when disabled.
 * NavigationMarkerSystem::markers() reads that list afresh on each call, measures distances from
 * the reference object and projects positions through the view camera, so moving either object
 * needs no notice.
 */
#include "platform/NavMarkers.h"

#include <cmath>

namespace engine {

void NavigationMarker::onEnable() {
    world().module<NavigationMarkerModule>().add(*this);
}
void NavigationMarker::onDisable() {
    if (auto* m = world().findModule<NavigationMarkerModule>()) m->remove(*this);
}

void NavigationMarker::reflect() {
    Reflect<NavigationMarker>("NavigationMarker")
        .field("label", &NavigationMarker::label)
        .field("color", &NavigationMarker::color)
        .field("icon", &NavigationMarker::icon);
}

void NavigationMarkerCanvas::reflect() {
    Reflect<NavigationMarkerCanvas>("NavigationMarkerCanvas");
}

bool NavigationMarkerSystem::canvasShown() const {
    if (!markerCanvas) return true;
    return markerCanvas->activeInHierarchy();
}

std::vector<NavigationMarkerSystem::MarkerView> NavigationMarkerSystem::markers() const {
    std::vector<MarkerView> out;
    if (!canvasShown()) return out;
    auto* module = world().findModule<NavigationMarkerModule>();
    if (!module) return out;
    const float w = static_cast<float>(world().host().screenWidth());
    const float h = static_cast<float>(world().host().screenHeight());
    // Focal length in pixels: a height of 1080 at 60 degrees gives 540 / tan(30°), about 935.
    const float focal = (h / 2) / std::tan(glm::radians(fieldOfView) / 2);
    for (NavigationMarker* m : module->markers()) {
        MarkerView v{m, m->transform().position(), 0.0f, false, {0, 0}};
        if (SceneObject* ref = referenceObject.get())
            v.distance = glm::length(v.worldPosition - ref->transform().position());
        if (SceneObject* cam = viewCamera.get()) {
            // Undoing the camera's rotation gives x right, y up, z forward. Pixel y grows
            // downwards, hence the minus below.
            Vec3 local =
                glm::inverse(cam->transform().rotation()) * (v.worldPosition - cam->transform().position());
            // Keeps the division by z away from zero and from points behind the camera.
            if (local.z > 1e-4f) {
                v.inFront = true;
                v.screen = {w / 2 + local.x / local.z * focal, h / 2 - local.y / local.z * focal};
            }
        }
        out.push_back(v);
    }
    return out;
}

void NavigationMarkerSystem::reflect() {
    Reflect<NavigationMarkerSystem>("NavigationMarkerSystem")
        .field("viewCamera", &NavigationMarkerSystem::viewCamera)
        .field("referenceObject", &NavigationMarkerSystem::referenceObject)
        .field("markerCanvas", &NavigationMarkerSystem::markerCanvas)
        .field("fieldOfView", &NavigationMarkerSystem::fieldOfView);
}

void NavigationMarkerModule::add(NavigationMarker& m) {
    for (auto& r : markers_)
        if (r.get() == &m) return;
    markers_.emplace_back(&m);
}

void NavigationMarkerModule::remove(NavigationMarker& m) {
    // Also sweeps out references whose marker no longer exists.
    std::erase_if(markers_, [&](const Ref<NavigationMarker>& r) { return !r || r.get() == &m; });
}

std::vector<NavigationMarker*> NavigationMarkerModule::markers() const {
    std::vector<NavigationMarker*> out;
    for (auto& r : markers_)
        if (auto* m = r.get(); m && m->isActiveAndEnabled()) out.push_back(m);
    return out;
}

}  // namespace engine
