/*
 * Stores a box as its two extreme corners and derives the rest from them; nothing checks that min
 * stays at or below max, which the overlap and containment tests rely on.
 */
#pragma once
// Axis-aligned boxes in world space: what colliders occupy, what navigation tiles cover.
#include <algorithm>

#include "engine/core/math.h"

namespace engine {

struct Bounds {
  // The default is a point at the origin, not an empty box, so growing it keeps the origin inside;
  // start from the first point instead, as BoxOfCorners does.
  Vec3 min{0.f};
  Vec3 max{0.f};

  static Bounds FromCenterExtents(const Vec3& center, const Vec3& halfExtents) {
    return {center - halfExtents, center + halfExtents};
  }
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  // Edges count: spans 0..1 and 1..2 on an axis overlap, since 1 <= 1.
  bool Intersects(const Bounds& o) const {
    return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
           max.z >= o.min.z;
  }
  bool Contains(const Vec3& p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  void Encapsulate(const Vec3& p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Encapsulate(const Bounds& o) {
    min = glm::min(min, o.min);
    max = glm::max(max, o.max);
  }
  // Each side moves by `amount`, so 0..4 expanded by 1 becomes -1..5; a negative amount beyond
  // half the size puts min above max.
  Bounds Expanded(float amount) const { return {min - Vec3(amount), max + Vec3(amount)}; }
};

}  // namespace engine
