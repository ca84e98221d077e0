#include "platform/ModuleTypes.h"
#include "platform/Physics.h"
#include "platform/Vehicle.h"

namespace engine {
void registerSimulationTypes() {
    BoxCollider::reflect();
    CapsuleCollider::reflect();
    SphereCollider::reflect();
    RigidBody::reflect();
    GroundPlane::reflect();
    VehicleController::reflect();
    CarCamera::reflect();
}
}  // namespace engine
