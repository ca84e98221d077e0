/*
 * Turns scene movement and animation flags into matrices for drawing: one for the whole mesh and
 * one per part, kept in a State per object. The update visits each active renderer whose mesh asks
 * for a pose, branches on the pose kind, and drops the states it did not touch in that frame. The
 * offset lookups then read what the last update left. Walk cycle and wheel spin follow the
 * distance moved between updates, so it should run once per drawn frame.
 */
#include "app/render/Pose.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <string_view>

#include "platform/Animator.h"
#include "platform/Rendering.h"
#include "platform/SceneObject.h"
#include "platform/Vehicle.h"

namespace app::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// Limb roles by part name; their swing in degrees, positive = backwards.
// A skirt hinges at the hips with the thighs and a long one again at the knees with the shins,
// only forwards and only as far as both legs go: it lies over a seated lap, not through the seat,
// and hangs still while she walks.
enum Limb { ArmL, ArmR, ForearmL, ForearmR, LegL, LegR, ShinL, ShinR, Skirt, Hem, NotALimb };

// Names must match exactly, case included. A part with another name gets no swing of its own and
// just follows its parent.
Limb limbOf(std::string_view name) {
    static const std::pair<std::string_view, Limb> names[] = {
        {"armL", ArmL}, {"armR", ArmR},   {"forearmL", ForearmL}, {"forearmR", ForearmR}, {"legL", LegL},
        {"legR", LegR}, {"shinL", ShinL}, {"shinR", ShinR},       {"skirt", Skirt},       {"hem", Hem}};
    for (auto& [n, l] : names)
        if (n == name) return l;
    return NotALimb;
}

engine::Animator* animatorAbove(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (auto* a = p->getComponent<engine::Animator>()) return a;
    return nullptr;
}

const engine::FigurePose* figurePoseAbove(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (auto* f = p->getComponent<engine::FigurePose>()) return f;
    return nullptr;
}

engine::VehicleController* vehicleAbove(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = o.parent(); p; p = p->parent())
        if (auto* v = p->getComponent<engine::VehicleController>()) return v;
    return nullptr;
}

float approach(float v, float target, float rate, float dt) {
    // The step is linear and stops at the target: from 0.9 towards 1 at rate 5 and dt 0.05, the
    // step of 0.25 is cut to 0.1.
    float step = rate * dt;
    return v < target ? std::min(target, v + step) : std::max(target, v - step);
}

glm::mat4 about(const glm::vec3& pivot, float pitchDegrees) {
    // The product applies from right to left: move the pivot to the origin, rotate about x, move
    // it back. The pivot itself stays in place, like a hinge.
    glm::mat4 m = glm::translate(glm::mat4(1.0f), pivot);
    m = glm::rotate(m, glm::radians(pitchDegrees), glm::vec3(1, 0, 0));
    return glm::translate(m, -pivot);
}

// Horizontal travel since the last drawn frame; 0 after a teleport or on the first sight.
glm::vec3 travel(PoseAnimator::State& s, const engine::SceneObject& o) {
    glm::vec3 p = o.transform().position();
    glm::vec3 d = s.placed ? p - s.lastPosition : glm::vec3(0);
    // The position is stored even when the move turns out to be a teleport, so that the next frame
    // measures from the new place.
    s.lastPosition = p;
    s.placed = true;
    if (glm::length(d) > PoseAnimator::kTeleport) d = glm::vec3(0);
    return d;
}

}  // namespace

void PoseAnimator::update(engine::World& world, float dt) {
    ++frame_;
    // After a stall, a hold that eases at 2.5 per second moves by at most 0.625 instead of
    // snapping to its end.
    dt = std::clamp(dt, 0.0f, 0.25f);
    for (auto* r : world.findComponents<engine::MeshRenderer>()) {
        const engine::Mesh* mesh = r->mesh();
        if (!mesh || mesh->pose.kind == engine::MeshPose::Kind::None || !r->isActiveAndEnabled()) continue;
        const engine::SceneObject& o = r->sceneObject();
        State& s = states_[&o];
        // States are keyed by address, which a new object may reuse after the old one is gone. The
        // life token tells the two apart; a changed mesh also starts afresh, as its parts differ.
        if (s.token.lock() != o.lifeToken() || s.mesh != mesh) {
            s = State();
            s.token = o.lifeToken();
            s.mesh = mesh;
        }
        s.seen = frame_;
        s.parts.assign(mesh->parts.size(), glm::mat4(1.0f));
        switch (mesh->pose.kind) {
            case engine::MeshPose::Kind::Walker:
                walker(s, o, dt);
                break;
            case engine::MeshPose::Kind::Wheel:
                wheel(s, o, dt);
                break;
            case engine::MeshPose::Kind::Cutaway:
                cutaway(s, o, world);
                break;
            case engine::MeshPose::Kind::None:
                break;
        }
    }
    // Objects not drawn this frame (gone, switched off) start afresh when they come back.
    std::erase_if(states_, [&](auto& kv) { return kv.second.seen != frame_; });
}

void PoseAnimator::walker(State& s, const engine::SceneObject& o, float dt) {
    const engine::MeshPose& pose = s.mesh->pose;
    glm::vec3 d = travel(s, o);
    d.y = 0;
    float dist = glm::length(d);
    float instant = dt > 0 ? dist / dt : 0.0f;
    // Physics moves bodies in fixed steps that do not line up with drawn frames: smooth the speed.
    s.speed += (instant - s.speed) * (1.0f - std::exp(-dt / 0.15f));
    // The phase follows distance, not time, so the steps keep pace with the ground: with a stride
    // of 1.2, moving 0.6 is half a cycle. The stride must not be zero, as the phase would become
    // NaN and stay so.
    s.phase = std::fmod(s.phase + dist / pose.stride * 2.0f * kPi, 2.0f * kPi);
    float gait = std::clamp(s.speed / 3.0f, 0.0f, 1.0f);

    // Held poses from the figure's animator, eased in and out.
    float carry = 0, sit = 0, water = 0;
    if (engine::Animator* a = animatorAbove(o)) {
        carry = a->getBool("Carrying") ? 1.0f : 0.0f;
        int status = int(std::lround(a->getFloat("CarStatus")));
        sit = a->getBool("DriveCar") && status >= 2 && status <= 4 ? 1.0f : 0.0f;
        water = a->isInState("Water") ? 1.0f : 0.0f;
    }
    s.hold[0] = approach(s.hold[0], carry, 5.0f, dt);
    s.hold[1] = approach(s.hold[1], sit, 2.5f, dt);
    s.hold[2] = approach(s.hold[2], water, 4.0f, dt);
    carry = s.hold[0];
    sit = s.hold[1];
    water = s.hold[2];

    float swing = std::sin(s.phase) * gait * (1.0f - sit);
    float angle[NotALimb] = {};
    // Negative is forwards. At phase pi / 2 and full gait the left leg is 32 degrees forward and
    // the left arm 26 back, so each arm opposes the leg on its side.
    angle[LegL] = -32.0f * swing;
    angle[LegR] = 32.0f * swing;
    // The max with 0 lets a knee bend backwards only, each for its own half of the cycle.
    angle[ShinL] = 18.0f * gait * std::max(0.0f, std::sin(s.phase + 1.2f)) * (1.0f - sit);
    angle[ShinR] = 18.0f * gait * std::max(0.0f, -std::sin(s.phase + 1.2f)) * (1.0f - sit);
    angle[ArmL] = 26.0f * swing * (1.0f - carry);
    angle[ArmR] = -26.0f * swing * (1.0f - carry);
    angle[ForearmL] = angle[ForearmR] = -10.0f * gait;
    // Each mix starts from the angle left by the one before, so the later ones win: with carry and
    // sit both at 1, the arms end at -48, not -62. Keep this order.
    for (Limb arm : {ArmL, ArmR}) angle[arm] = glm::mix(angle[arm], -62.0f, carry);
    for (Limb arm : {ForearmL, ForearmR}) angle[arm] = glm::mix(angle[arm], -25.0f, carry);
    angle[ArmR] = glm::mix(angle[ArmR], -55.0f, water);
    // Seated: thighs forward, shins down, hands forward on the wheel.
    for (Limb leg : {LegL, LegR}) angle[leg] = glm::mix(angle[leg], -86.0f, sit);
    for (Limb shin : {ShinL, ShinR}) angle[shin] = glm::mix(angle[shin], 84.0f, sit);
    for (Limb arm : {ArmL, ArmR}) angle[arm] = glm::mix(angle[arm], -48.0f, sit);
    for (Limb arm : {ForearmL, ForearmR}) angle[arm] = glm::mix(angle[arm], -30.0f, sit);

    // A figure set in a pose by the scene (a cast member in a cutscene or a level).
    if (const engine::FigurePose* fp = figurePoseAbove(o); fp && fp->pose() != engine::HeldPose::Stand) {
        s.time += dt;
        bool legsWalk = false;
        switch (fp->pose()) {
            case engine::HeldPose::Sit:
                angle[LegL] = angle[LegR] = -88.0f;
                angle[ShinL] = angle[ShinR] = 86.0f;
                angle[ArmL] = angle[ArmR] = -28.0f;
                angle[ForearmL] = angle[ForearmR] = -30.0f;
                break;
            case engine::HeldPose::SitUp:
                angle[LegL] = angle[LegR] = -88.0f;
                angle[ShinL] = angle[ShinR] = 0.0f;
                angle[ArmL] = angle[ArmR] = -20.0f;
                break;
            case engine::HeldPose::Lie:
                for (float& a : angle) a = 0.0f;
                break;
            case engine::HeldPose::Wave:
                angle[ArmR] = -150.0f + 18.0f * std::sin(7.0f * s.time);
                legsWalk = true;
                break;
            case engine::HeldPose::Talk:
                angle[ArmR] = -38.0f + 8.0f * std::sin(2.5f * s.time);
                angle[ArmL] = -12.0f;
                legsWalk = true;
                break;
            case engine::HeldPose::Water:
                angle[ArmR] = -60.0f, legsWalk = true;
                break;
            case engine::HeldPose::Tray:
            case engine::HeldPose::Carry:
                angle[ArmL] = angle[ArmR] = fp->pose() == engine::HeldPose::Tray ? -75.0f : -62.0f;
                angle[ForearmL] = angle[ForearmR] = -25.0f;
                legsWalk = true;
                break;
            case engine::HeldPose::Stand:
                break;
        }
        // The leg angles are already worked out, so clearing the gait here affects only the bob.
        if (!legsWalk) gait = 0;
    }

    // The larger angle belongs to the leg that is less far forward. Seated, -86 and -86 give -86;
    // walking, -32 and 32 give 32, which the min turns into 0. The hem mirrors this, as shins bend
    // the positive way.
    angle[Skirt] = std::min(0.0f, std::max(angle[LegL], angle[LegR]));
    angle[Hem] = std::max(0.0f, std::min(angle[ShinL], angle[ShinR]));

    // The doubled phase gives two rises per cycle, one for each step. Half of pose.bob is the
    // amplitude, so the full travel from low to high is pose.bob.
    float bob = 0.5f * pose.bob * gait * std::cos(2.0f * s.phase) * (1.0f - sit);
    s.whole = glm::translate(glm::mat4(1.0f), glm::vec3(0, bob, 0));
    for (size_t i = 0; i < s.mesh->parts.size(); ++i) {
        const engine::MeshPart& part = s.mesh->parts[i];
        Limb limb = limbOf(part.name);
        // A parent counts only if it comes earlier in the list, because later matrices are not
        // worked out yet. Angles add up along the chain: a thigh at -86 with a shin at 84 hanging
        // from it leaves the shin 2 degrees from upright.
        glm::mat4 base =
            part.parent >= 0 && size_t(part.parent) < i ? s.parts[size_t(part.parent)] : glm::mat4(1.0f);
        s.parts[i] = limb == NotALimb ? base : base * about(part.pivot, angle[limb]);
    }
}

void PoseAnimator::wheel(State& s, const engine::SceneObject& o, float) {
    glm::vec3 d = travel(s, o);
    // The signed distance along the heading makes a wheel roll back in reverse and ignores
    // sideways sliding. Divided by the radius it is an angle in radians: 1 unit at radius 0.5
    // turns the wheel by 2.
    float along = glm::dot(d, o.transform().forward());
    s.spin = std::fmod(s.spin + along / s.mesh->pose.radius, 2.0f * kPi);
    float steer = 0;
    if (o.name() == "WheelFL" || o.name() == "WheelFR")
        if (engine::VehicleController* v = vehicleAbove(o)) steer = v->appliedSteering() * v->maxSteerAngle();
    s.whole = glm::rotate(glm::mat4(1.0f), glm::radians(steer), glm::vec3(0, 1, 0));
    // Spin goes on the right so that it acts first, about the wheel's own axle, and steering then
    // turns the axle. In the other order a steered wheel would tumble about the unsteered axle.
    s.whole = glm::rotate(s.whole, s.spin, glm::vec3(1, 0, 0));
}

void PoseAnimator::cutaway(State& s, const engine::SceneObject& o, engine::World& world) {
    const engine::Transform& t = o.transform();
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (int k = 0; k < 8; ++k) {
        // The three bits of k choose min or max per axis: k = 5 is max x, min y, max z.
        // Transforming all eight corners keeps the world box right when the object is rotated.
        glm::vec3 c((k & 1) ? s.mesh->boundsMax.x : s.mesh->boundsMin.x,
                    (k & 2) ? s.mesh->boundsMax.y : s.mesh->boundsMin.y,
                    (k & 4) ? s.mesh->boundsMax.z : s.mesh->boundsMin.z);
        glm::vec3 w = t.transformPoint(c);
        lo = glm::min(lo, w);
        hi = glm::max(hi, w);
    }
    // Height is tested against the top only, so a point at any depth below the mesh counts as
    // under it.
    auto under = [&](const glm::vec3& p) {
        return p.x >= lo.x && p.x <= hi.x && p.z >= lo.z && p.z <= hi.z && p.y <= hi.y;
    };
    bool hidden = false;
    if (engine::Camera* cam = engine::Camera::main()) hidden = under(cam->transform().position());
    if (engine::SceneObject* player = world.findWithTag("Player"); player && !hidden)
        hidden = under(player->transform().position());
    // A zero matrix sends each vertex to the same point, which leaves the triangles without area.
    s.whole = hidden ? glm::mat4(0.0f) : glm::mat4(1.0f);
}

glm::mat4 PoseAnimator::offset(const engine::SceneObject& object) const {
    auto it = states_.find(&object);
    return it == states_.end() ? glm::mat4(1.0f) : it->second.whole;
}

// The part matrix leaves out the whole-mesh one, such as the bob, which the other overload
// returns. An unknown object or part gets the identity and so stays as modelled.
glm::mat4 PoseAnimator::offset(const engine::SceneObject& object, size_t part) const {
    auto it = states_.find(&object);
    if (it == states_.end() || part >= it->second.parts.size()) return glm::mat4(1.0f);
    return it->second.parts[part];
}

// Do not keep the pointer past the next update, which may erase the entry.
const PoseAnimator::State* PoseAnimator::state(const engine::SceneObject& object) const {
    auto it = states_.find(&object);
    return it == states_.end() ? nullptr : &it->second;
}

}  // namespace app::render
