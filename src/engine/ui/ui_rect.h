#pragma once
// An axis-aligned rectangle, in canvas units (y up) or in screen pixels (y down) by context.
#include <algorithm>

#include "engine/core/math.h"

namespace engine {

struct UiRect {
  Vec2 min{0.f};
  Vec2 max{0.f};

  static UiRect FromPositionSize(Vec2 position, Vec2 size) { return {position, position + size}; }
  Vec2 size() const { return max - min; }
  Vec2 center() const { return (min + max) * 0.5f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  bool empty() const { return max.x <= min.x || max.y <= min.y; }
  // Half-open, so two touching rects never both contain a point on their shared edge.
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x < max.x && p.y >= min.y && p.y < max.y; }
  UiRect Intersect(const UiRect& o) const {
    UiRect r{glm::max(min, o.min), glm::min(max, o.max)};
    r.max = glm::max(r.max, r.min);
    return r;
  }
  bool operator==(const UiRect&) const = default;
};

// An unbounded clip, as the draw list's default scissor.
inline constexpr UiRect kNoClip{Vec2(-1e9f), Vec2(1e9f)};

}  // namespace engine
