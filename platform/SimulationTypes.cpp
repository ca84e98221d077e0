/*
 * Runs the registration step of the physics, vehicle, walking, animation, rendering and audio
 * types in one fixed sequence. Component types go through their static reflect(), and the
 * animator, rendering and audio assets through a free function each. It keeps no state of its own.
 */
#include "platform/Animator.h"
#include "platform/Audio.h"
#include "platform/ModuleTypes.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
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
    MeshRenderer::reflect();
    SkinnedMeshRenderer::reflect();
    SpriteRenderer::reflect();
    Text3D::reflect();
    FigurePose::reflect();
    Camera::reflect();
    Light::reflect();
    RenderSettings::reflect();
    registerRenderingAssets();
    SoundSource::reflect();
    registerAudioAssets();
}
}  // namespace engine
