#pragma once
// Geometry conventions: y up, z forward, x right. Euler angles (x, y, z) in degrees are
// (pitch, yaw, roll), applied roll first, then pitch, then yaw: q = yaw * pitch * roll.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
};

// Rotation from Euler angles in degrees (pitch, yaw, roll).
Quat quatFromEuler(const Vec3& degrees);
// Euler angles in degrees, each in [0, 360), such that quatFromEuler(result) == q.
Vec3 eulerFromQuat(const Quat& q);
// Rotation whose forward (+z) points along direction, with up as close to `up` as possible.
Quat lookRotation(const Vec3& direction, const Vec3& up = Vec3(0, 1, 0));

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

// Moves current towards target by at most maxDelta without overshooting.
Vec3 moveTowards(const Vec3& current, const Vec3& target, float maxDelta);
float moveTowards(float current, float target, float maxDelta);
// Turns by at most maxDegrees without overshooting.
Quat rotateTowards(const Quat& from, const Quat& to, float maxDegrees);
// Linear interpolation with t clamped to 0..1.
Vec3 lerpClamped(const Vec3& a, const Vec3& b, float t);
float lerpClamped(float a, float b, float t);
Quat slerpClamped(const Quat& a, const Quat& b, float t);
Color lerpClamped(const Color& a, const Color& b, float t);
float angleBetween(const Quat& a, const Quat& b);  // degrees

}  // namespace engine
