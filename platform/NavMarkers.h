#pragma once
// Navigation markers: a marker system with a view camera (through which markers are placed on the
// screen) and a reference object (from which distances are measured); marker components on scene
// objects, shown while their object is active; and the marker canvas, an object that can be
// switched off to hide every marker. The desktop front end draws markers().

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/FieldCodecs.h"
#include "platform/Math.h"
#include "platform/World.h"

namespace engine {

class NavigationMarker : public Component {
public:
    std::string label;
    Color color = Color::white();
    std::string icon;

    void onEnable() override;
    void onDisable() override;
    static void reflect();
};

// The object that draws the markers; while it is inactive no marker shows.
class NavigationMarkerCanvas : public Component {
public:
    static void reflect();
};

class NavigationMarkerSystem : public Component {
public:
    Ref<SceneObject> viewCamera;
    Ref<SceneObject> referenceObject;
    Ref<SceneObject> markerCanvas;  // empty: markers draw without a canvas switch
    float fieldOfView = 60.0f;      // vertical, degrees, for placing markers on the screen

    void setViewCamera(SceneObject* camera) { viewCamera = Ref<SceneObject>(camera); }
    void setViewCamera(Component& camera) { setViewCamera(&camera.sceneObject()); }
    void setReferenceObject(SceneObject* o) { referenceObject = Ref<SceneObject>(o); }
    void setReferenceObject(Component& c) { setReferenceObject(&c.sceneObject()); }

    struct MarkerView {
        NavigationMarker* marker;
        Vec3 worldPosition;
        float distance;  // from the reference object (0 without one)
        bool inFront;    // in front of the view camera
        Vec2 screen;     // pixels, top-left origin; meaningful when inFront
    };
    // Markers to show now: those of active objects, none while the canvas is off.
    std::vector<MarkerView> markers() const;
    bool canvasShown() const;
    static void reflect();
};

class NavigationMarkerModule : public WorldModule {
public:
    explicit NavigationMarkerModule(World&) {}
    void add(NavigationMarker& m);
    void remove(NavigationMarker& m);
    std::vector<NavigationMarker*> markers() const;

private:
    std::vector<Ref<NavigationMarker>> markers_;
};

}  // namespace engine
