#include "app/render/Pose.h"

namespace app::render {

void PoseAnimator::update(engine::World&, float) {}

glm::mat4 PoseAnimator::offset(const engine::SceneObject&) const { return glm::mat4(1.0f); }

glm::mat4 PoseAnimator::offset(const engine::SceneObject&, size_t) const { return glm::mat4(1.0f); }

}  // namespace app::render
