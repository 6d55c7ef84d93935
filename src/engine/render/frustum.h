#pragma once
// View-frustum tests for culling, with planes taken from a view-projection matrix.
#include "engine/core/math.h"
#include "engine/render/mesh.h"

namespace engine {

struct Frustum {
  Vec4 planes[6];  // (normal, d) with normal pointing inside: inside when dot(n, p) + d >= 0

  static Frustum FromViewProjection(const Mat4& viewProjection);
  bool Intersects(const Aabb& box) const;                      // conservative: may keep a few outside
  bool Intersects(const Vec3& center, float radius) const;
};

// Whether a sphere and a box overlap.
bool SphereIntersectsAabb(const Vec3& center, float radius, const Aabb& box);

}  // namespace engine
