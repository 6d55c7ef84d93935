/*
 * Solves the triangle formed by the two bones and the reach from root to target, in the plane the
 * pole picks, and builds the shortest rotation between two unit vectors. Both fall back on
 * AnyPerpendicular when their input fixes no direction.
 */
#include "engine/render/two_bone_ik.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
Vec3 AnyPerpendicular(const Vec3& v) {
  const Vec3 axis = std::fabs(v.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  return glm::normalize(glm::cross(v, axis));
}
}  // namespace

TwoBoneSolution SolveTwoBone(const Vec3& root, const Vec3& target, const Vec3& pole, float upper, float lower) {
  TwoBoneSolution s;
  Vec3 toTarget = target - root;
  float d = glm::length(toTarget);
  const Vec3 dir = d > 1e-6f ? toTarget / d : Vec3(0, -1, 0);
  // The bend plane: the pole's part across the reach.
  Vec3 bend = pole - dir * glm::dot(pole, dir);
  bend = glm::length(bend) > 1e-6f ? glm::normalize(bend) : AnyPerpendicular(dir);
  const float longest = upper + lower;
  const float shortest = std::fabs(upper - lower);
  s.reached = d <= longest + 1e-5f && d >= shortest - 1e-5f;
  // Clamped only after reached has seen the true distance, so the triangle can close. Bones 3 and
  // 4 with d = 5 give cosRoot 0.6 and sinRoot 0.8: the middle joint lies 1.8 along the reach and
  // 2.4 toward the bend.
  d = std::clamp(d, shortest, longest);
  // Law of cosines for the angle at the root between the reach and the upper bone.
  const float cosRoot = d > 1e-6f ? std::clamp((upper * upper + d * d - lower * lower) / (2.f * upper * d), -1.f, 1.f) : 1.f;
  const float sinRoot = std::sqrt(std::max(0.f, 1.f - cosRoot * cosRoot));
  s.middle = root + (dir * cosRoot + bend * sinRoot) * upper;
  const Vec3 end = root + dir * d;
  const Vec3 m2e = end - s.middle;
  const float len = glm::length(m2e);
  s.end = s.middle + (len > 1e-6f ? m2e / len : dir) * lower;
  return s;
}

Quat RotationBetween(const Vec3& from, const Vec3& to) {
  const float c = glm::dot(from, to);
  if (c > 0.999999f) return Quat(1, 0, 0, 0);
  if (c < -0.999999f) return glm::angleAxis(3.14159265f, AnyPerpendicular(from));
  const Vec3 axis = glm::cross(from, to);
  // Normalizing (1 + c, cross product) gives the half angle without trigonometry; near c = -1 it
  // would vanish, hence the half turn above.
  Quat q(1.f + c, axis.x, axis.y, axis.z);
  return glm::normalize(q);
}

}  // namespace engine
