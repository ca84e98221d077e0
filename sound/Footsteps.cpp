/*
 * Measures how far a body has walked on the ground plane and plays a randomly varied step each
 * time a stride is filled. update() decides whether the movement counts as walking and keeps the
 * distance, step() picks and plays a clip, and stepsAt() supplies the list by testing the enabled
 * GroundSurface boxes. The stride counter lives only while walking_ holds and is primed anew at
 * each start.
 */
#include "sound/Footsteps.h"

#include <cmath>
#include <limits>

#include "platform/Physics.h"
#include "platform/SceneObject.h"
#include "platform/WalkingBody.h"
#include "platform/World.h"
#include "sound/SoundCommon.h"

namespace game {

bool GroundSurface::contains(const engine::Vec3& point, float& volume) const {
    const engine::Transform& t = transform();
    engine::Vec3 scale = t.lossyScale();
    // The point is turned into the box's axes but not divided by scale; size and center are scaled
    // instead, so the comparison is in world units. The abs keeps the half extents positive under
    // a mirrored scale.
    engine::Vec3 local = glm::inverse(t.rotation()) * (point - t.position());
    engine::Vec3 extent = glm::abs(size * scale) * 0.5f;
    engine::Vec3 c = center * scale;
    // Set even when the point is outside. The default size at scale 1 has half extents 5, 2, 5 and
    // gives 400.
    volume = 8 * extent.x * extent.y * extent.z;
    return std::abs(local.x - c.x) <= extent.x && std::abs(local.y - c.y) <= extent.y &&
           std::abs(local.z - c.z) <= extent.z;
}

void GroundSurface::reflect() {
    engine::Reflect<GroundSurface>("GroundSurface")
        .field("center", &GroundSurface::center)
        .field("size", &GroundSurface::size)
        .field("steps", &GroundSurface::steps);
}

void Footsteps::start() {
    sound::sourceFor(*this, source);
    last_ = transform().position();
}

const std::vector<engine::Asset<engine::SoundClip>>& Footsteps::stepsAt(const engine::Vec3& feet) const {
    const std::vector<engine::Asset<engine::SoundClip>>* best = &steps;
    float bestVolume = std::numeric_limits<float>::infinity();
    for (const GroundSurface* g : world().findComponents<GroundSurface>()) {
        float v = 0;
        // The strict comparison keeps the first box found when two have equal volume. A surface
        // with no steps is passed over, so it cannot silence a larger one around it.
        if (g->isActiveAndEnabled() && !g->steps.empty() && g->contains(feet, v) && v < bestVolume) {
            best = &g->steps;
            bestVolume = v;
        }
    }
    return *best;
}

void Footsteps::update() {
    engine::Vec3 now = transform().position();
    engine::Vec3 moved = now - last_;
    // Updated before any return, so movement made while not walking is never added to a later
    // stride.
    last_ = now;
    float dt = engine::Time::deltaTime();
    auto* body = sceneObject().getComponent<engine::WalkingBody>();
    auto* rb = sceneObject().getComponent<engine::RigidBody>();
    // Only the body's own walking counts: not a ride in the car, not a jump to a spawn point.
    bool driven = body && glm::length(body->combinedInput()) > 0.1f && !(rb && rb->isKinematic());
    float distance = glm::length(engine::Vec3(moved.x, 0, moved.z));
    // A move of 2 units or more in one frame is taken for a jump and adds nothing.
    if (!driven || distance >= 2.0f) distance = 0;
    // Physics moves the body on fixed ticks, so some frames see no movement: standing is a tenth
    // of a second below walking speed.
    if (distance > 0 && dt > 0 && distance / dt >= minSpeed)
        stillFor_ = 0;
    else
        stillFor_ += dt;
    if (stillFor_ > 0.1f || !driven) {
        walking_ = false;
        return;
    }
    if (!walking_) {
        walking_ = true;
        travelled_ = strideLength * 0.6f;  // the first step comes soon after setting off
    }
    travelled_ += distance;
    if (travelled_ >= strideLength) {
        // Keeps the remainder so strides stay even: 1.15 with a stride of 1.1 leaves 0.05. A frame
        // that covers several strides still sounds one step.
        travelled_ = std::fmod(travelled_, strideLength);
        step();
    }
}

void Footsteps::step() {
    engine::SoundSource* s = source.get();
    if (!s || !s->isActiveAndEnabled()) return;
    const auto& clips = stepsAt(transform().position());
    if (clips.empty()) return;
    auto next = [this] {
        // A xorshift generator: from a nonzero seed its state never becomes 0, where it would
        // stick.
        rng_ ^= rng_ << 13, rng_ ^= rng_ >> 17, rng_ ^= rng_ << 5;
        return rng_;
    };
    int n = int(clips.size());
    int i = int(next() % uint32_t(n));
    // Moves a repeat on by 1 to n - 1 places, which cannot come back to itself: with 3 clips and i
    // = 2 the result is 0 or 1.
    if (n > 1 && i == lastIndex_) i = (i + 1 + int(next() % uint32_t(n - 1))) % n;
    lastIndex_ = i;
    float jitter = float(next() % 1000) / 1000.0f;  // 0 .. 1
    s->playOneShot(clips[size_t(i)], volume * (0.85f + 0.15f * jitter),
                   0.96f + 0.08f * float(next() % 1000) / 1000.0f);
}

void Footsteps::checkContract(engine::ContractCheck& c) const {
    c.require(source || sceneObject().getComponent<engine::SoundSource>(),
              "no sound source: set source or add one to the object");
    c.require(strideLength > 0, "strideLength must be more than 0");
}

void Footsteps::reflect() {
    engine::Reflect<Footsteps>("Footsteps")
        .field("source", &Footsteps::source)
        .field("steps", &Footsteps::steps)
        .field("strideLength", &Footsteps::strideLength)
        .field("minSpeed", &Footsteps::minSpeed)
        .field("volume", &Footsteps::volume)
        .contract(&Footsteps::checkContract);
}

}  // namespace game
