#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Quat EulerDegrees(Vec3 degrees) {
  const Vec3 r = glm::radians(degrees);
  const Quat yaw = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat pitch = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat roll = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return glm::normalize(yaw * pitch * roll);
}

Vec3 ToEulerDegrees(const Quat& q) {
  // Inverse of yaw * pitch * roll: read pitch from the forward vector's height, yaw from its
  // heading, roll from where the right vector ends up.
  const Vec3 f = Forward(q);
  const float pitch = std::asin(std::clamp(-f.y, -1.f, 1.f));
  const float yaw = std::atan2(f.x, f.z);
  const Quat noRoll = glm::angleAxis(yaw, Vec3(0, 1, 0)) * glm::angleAxis(pitch, Vec3(1, 0, 0));
  const Vec3 r0 = Right(noRoll), u0 = Up(noRoll), r = Right(q);
  const float roll = std::atan2(glm::dot(r, u0), glm::dot(r, r0));
  auto wrap = [](float deg) { return deg < 0 ? deg + 360.f : deg; };
  return {wrap(glm::degrees(pitch)), wrap(glm::degrees(yaw)), wrap(glm::degrees(roll))};
}

Color LerpColor(const Color& a, const Color& b, float t) {
  t = std::clamp(t, 0.f, 1.f);
  return a + (b - a) * t;
}

}  // namespace engine
