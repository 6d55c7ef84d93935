#pragma once
// Vector and transform types of the engine, on GLM.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;  // RGBA, each 0..1

inline constexpr Color kBlack{0.f, 0.f, 0.f, 1.f};
inline constexpr Color kWhite{1.f, 1.f, 1.f, 1.f};

// Axes: x right, y up, z forward (the game's authored content uses this frame; the renderer
// mirrors z for OpenGL). Positive yaw turns forward toward +x, positive pitch looks down.
// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last), so
// (pitch, yaw, roll) reads as a first-person camera does.
Quat EulerDegrees(Vec3 degrees);
Vec3 ToEulerDegrees(const Quat& q);

// Component-wise a + (b - a) * t with t clamped to [0, 1].
Color LerpColor(const Color& a, const Color& b, float t);

inline Vec3 Forward(const Quat& q) { return q * Vec3(0, 0, 1); }
inline Vec3 Right(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 Up(const Quat& q) { return q * Vec3(0, 1, 0); }

}  // namespace engine
