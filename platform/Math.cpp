/*
 * Rotation and interpolation helpers over glm: Euler angles in degrees to and from quaternions,
 * steps limited to a maximum, and blends whose factor is clamped to 0..1.
 */
#include "platform/Math.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

namespace engine {
namespace {
// Brings an angle into [0, 360): -90 becomes 270 and 725 becomes 5.
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative angle plus 360 can round to exactly 360.
    if (r >= 360.0f) r -= 360.0f;
    // Snap values that are 360 minus rounding noise to 0.
    if (360.0f - r < 1e-4f) r = 0.0f;
    if (r < 1e-4f) r = 0.0f;
    return r;
}
}  // namespace

Quat quatFromEuler(const Vec3& d) {
    Vec3 r = glm::radians(d);
    Quat yaw = glm::angleAxis(r.y, kUp);
    Quat pitch = glm::angleAxis(r.x, kRight);
    Quat roll = glm::angleAxis(r.z, kForward);
    // Applies roll first, then pitch, then yaw; eulerFromQuat extracts in the matching YXZ order.
    return glm::normalize(yaw * pitch * roll);
}

Vec3 eulerFromQuat(const Quat& q) {
    glm::mat4 m = glm::mat4_cast(glm::normalize(q));
    float yaw = 0, pitch = 0, roll = 0;
    glm::extractEulerAngleYXZ(m, yaw, pitch, roll);
    return {wrap360(glm::degrees(pitch)), wrap360(glm::degrees(yaw)), wrap360(glm::degrees(roll))};
}

Quat lookRotation(const Vec3& direction, const Vec3& up) {
    if (glm::length(direction) < 1e-12f) return Quat(1, 0, 0, 0);
    Vec3 dir = glm::normalize(direction);
    Vec3 u = up;
    // With up nearly parallel to the direction no sideways axis can be derived, so z stands in.
    if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) u = Vec3(0, 0, 1);
    return glm::normalize(glm::quatLookAtLH(dir, u));
}

Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    // The zero test prevents a division by zero when maxDelta is negative.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

float moveTowards(float current, float target, float maxDelta) {
    if (std::abs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float angleBetween(const Quat& a, const Quat& b) {
    // abs treats q and -q as the same rotation; min keeps rounding from pushing acos out of its
    // domain.
    float dot = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(dot));
}

Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees) {
    float angle = angleBetween(from, to);
    if (angle <= maxDegrees || angle == 0.0f) return to;
    // For 90 degrees apart and a limit of 30, the factor is 1/3.
    return glm::slerp(from, to, maxDegrees / angle);
}

Vec3 lerpClamped(const Vec3& a, const Vec3& b, float t) {
    return glm::mix(a, b, std::clamp(t, 0.0f, 1.0f));
}
float lerpClamped(float a, float b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
Quat slerpClamped(const Quat& a, const Quat& b, float t) {
    return glm::slerp(a, b, std::clamp(t, 0.0f, 1.0f));
}
Color lerpClamped(const Color& a, const Color& b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace engine
