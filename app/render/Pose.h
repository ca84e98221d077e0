#pragma once
// Draw-time poses: how a figure's limbs swing and its body bobs while it walks, without touching
// the world (headless runs never pay for it). The renderer calls update() once per drawn frame and
// offset() for every object it draws and for every part of its mesh:
//   model of a part = world matrix * offset(object) * offset(object, part).

#include <cstddef>
#include <glm/mat4x4.hpp>

#include "platform/World.h"

namespace app::render {

class PoseAnimator {
public:
    // Reads the world once per drawn frame; dt is the real frame time in seconds.
    void update(engine::World& world, float dt);
    // The extra local transform of this object this frame; identity for objects that are not
    // part of a posed figure.
    glm::mat4 offset(const engine::SceneObject& object) const;
    // The extra transform of one part of the object's mesh (a swinging limb, a turning wheel) in
    // the mesh's own space; identity for parts that do not move.
    glm::mat4 offset(const engine::SceneObject& object, size_t part) const;
};

}  // namespace app::render
