#pragma once
// Keeps the walking camera out of walls: after the orbit rig has placed the camera (late in the
// frame), rays from the followed character's head and from her waist to the camera look for solid
// colliders in between; when there is one, the camera moves along the head ray to just in front
// of the nearest, on the character's side, so that she is seen whole (a wall low enough for the
// head ray to pass over would still hide her legs). A third ray, the head ray raised by
// `overHead`, catches the wall above a doorway she stands near: the head ray slips under it, and
// the camera would look at her from the next room through the door frame. The rig is left to do what it does:
// it eases the camera back out from there on its next steps, so the camera glides back when the wall is no
// longer in the way.
//
// On the camera object of the rig. `target` defaults to the object tagged "Player".

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Ref.h"
#include "platform/Reflection.h"

namespace game {

class CameraWallGuard : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    float targetHeight = 0.65f;  // her head, above the target's origin
    float waistHeight = 0.0f;    // her waist
    float overHead = 0.6f;       // how far the third ray runs above the head ray
    float margin = 0.25f;        // how far in front of the wall the camera stops
    float nearest = 0.3f;        // the camera never comes closer than this to the head

    void lateUpdate() override;
    static void reflect();

private:
    // Where the rig wants the camera (its offset in the pivot), or the camera itself without a rig.
    engine::Vec3 wanted() const;
    // While the character stands and the rig wants the camera where it did, the answer stands:
    // no rays are cast, the camera goes back where it was put.
    engine::Vec3 lastWanted_{1e30f}, lastTarget_{1e30f}, placed_{0};
    bool pulled_ = false;
};

}  // namespace game
