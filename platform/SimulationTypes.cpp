#include "platform/Animator.h"
#include "platform/ModuleTypes.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"
#include "platform/WalkingBody.h"

namespace engine {
void registerSimulationTypes() {
    BoxCollider::reflect();
    CapsuleCollider::reflect();
    SphereCollider::reflect();
    RigidBody::reflect();
    GroundPlane::reflect();
    VehicleController::reflect();
    CarCamera::reflect();
    WalkingBody::reflect();
    Animator::reflect();
    registerAnimatorAssets();
}
}  // namespace engine
