/*
 * Works out where a node's rect lies inside its parent's and fills the layout fields from a preset
 * name. The overload that knows the orientation only picks which values count, then leaves the
 * arithmetic to the static one.
 */
#include "engine/ui/rect_transform.h"

#include <array>
#include <utility>

namespace engine {

UiRect RectTransform::Resolve(const UiRect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                              Vec2 anchoredPosition, Vec2 sizeDelta) {
  const Vec2 parentSize = parent.size();
  const Vec2 a0 = parent.min + anchorMin * parentSize;
  const Vec2 a1 = parent.min + anchorMax * parentSize;
  const Vec2 size = (a1 - a0) + sizeDelta;
  // The pivot splits the anchor span as well as the rect. Parent (0,0)-(200,100), anchors and
  // pivot (1,1), position (-10,-10), size (50,20): the pivot lands at (190,90) and the rect is
  // (140,70)-(190,90).
  const Vec2 pivotAt = a0 + (a1 - a0) * pivot + anchoredPosition;
  const Vec2 min = pivotAt - size * pivot;
  return {min, min + size};
}

UiRect RectTransform::Resolve(const UiRect& parent, bool upright) const {
  if (!upright || !portrait) return Resolve(parent);
  const Portrait& p = *portrait;
  return Resolve(parent, p.anchorMin.value_or(anchorMin), p.anchorMax.value_or(anchorMax), p.pivot.value_or(pivot),
                 p.anchoredPosition.value_or(anchoredPosition), p.sizeDelta.value_or(sizeDelta));
}

bool RectTransform::SetAnchorPreset(const std::string& name) {
  static const std::array<std::pair<const char*, Vec2>, 9> points = {{
      {"topLeft", {0, 1}}, {"top", {0.5f, 1}}, {"topRight", {1, 1}},
      {"left", {0, 0.5f}}, {"center", {0.5f, 0.5f}}, {"right", {1, 0.5f}},
      {"bottomLeft", {0, 0}}, {"bottom", {0.5f, 0}}, {"bottomRight", {1, 0}},
  }};
  if (name == "stretch") {
    anchorMin = Vec2(0.f);
    anchorMax = Vec2(1.f);
    pivot = Vec2(0.5f);
    // Stretched to the parent, a node fills it exactly unless an offset is asked for after.
    sizeDelta = Vec2(0.f);
    anchoredPosition = Vec2(0.f);
    return true;
  }
  for (auto& [n, p] : points)
    if (name == n) {
      // Unlike "stretch", a point preset leaves sizeDelta and anchoredPosition as they were.
      anchorMin = anchorMax = pivot = p;
      return true;
    }
  return false;
}

}  // namespace engine
