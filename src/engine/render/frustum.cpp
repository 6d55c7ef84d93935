/*
 * Extracts six inward-facing planes from a matrix and rejects a box or sphere once it lies wholly
 * behind one of them.
 */
#include "engine/render/frustum.h"

#include <algorithm>
#include <cmath>

namespace engine {

Frustum Frustum::FromViewProjection(const Mat4& m) {
  // Gribb and Hartmann: each plane is the fourth row of the matrix plus or minus one of the others.
  Frustum f;
  // glm indexes by column first, so a row is gathered across the four columns.
  const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  f.planes[0] = r3 + r0;
  f.planes[1] = r3 - r0;
  f.planes[2] = r3 + r1;
  f.planes[3] = r3 - r1;
  f.planes[4] = r3 + r2;
  f.planes[5] = r3 - r2;
  for (Vec4& p : f.planes) {
    // Unit normals make the plane value a real distance, which the sphere test compares with a
    // radius.
    const float len = glm::length(Vec3(p));
    if (len > 0) p /= len;
  }
  return f;
}

bool Frustum::Intersects(const Aabb& box) const {
  const Vec3 c = box.center(), e = box.extents();
  for (const Vec4& p : planes) {
    // Half extents (1, 1, 1) against normal (0.6, 0.8, 0) reach 1.4 towards the plane.
    const float r = e.x * std::fabs(p.x) + e.y * std::fabs(p.y) + e.z * std::fabs(p.z);
    if (glm::dot(Vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

bool Frustum::Intersects(const Vec3& center, float radius) const {
  for (const Vec4& p : planes)
    if (glm::dot(Vec3(p), center) + p.w < -radius) return false;
  return true;
}

bool SphereIntersectsAabb(const Vec3& center, float radius, const Aabb& box) {
  const Vec3 q = glm::clamp(center, box.min, box.max);
  const Vec3 d = center - q;
  return glm::dot(d, d) <= radius * radius;
}

}  // namespace engine
