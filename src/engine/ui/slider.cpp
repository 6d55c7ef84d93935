/*
 * Keeps a value within its range and mirrors it in the anchors of the fill and handle. Pointer and
 * navigation input both end in SetValue, which stores, redraws, then notifies.
 */
#include "engine/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float Slider::Clamp(float v) const {
  // Sorting the bounds allows a reversed range, since std::clamp requires low not above high.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  if (!std::isfinite(v)) v = lo;
  v = std::clamp(v, lo, hi);
  return wholeNumbers ? std::round(v) : v;
}

float Slider::normalizedValue() const {
  if (maxValue == minValue) return 0.f;
  // Reversed ranges work as well: from 10 to 0, the value 7 gives -3 / -10 = 0.3.
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetValueWithoutNotify(float v) {
  value_ = Clamp(v);
  UpdateVisuals();
}

void Slider::SetValue(float v) {
  const float before = value_;
  SetValueWithoutNotify(v);
  // Compared after clamping, so dragging on past an end does not notify again.
  if (value_ == before || !inScene()) return;
  InvokeBindings(*this, "onValueChanged", onValueChanged);
  // Read after the bindings ran, so listeners receive any value a binding has set meanwhile.
  const float now = value_;
  Scene::Guard(this, "onValueChanged", [this, now] { changed.Invoke(now); });
}

void Slider::UpdateVisuals() {
  if (!nodePtr()) return;
  const float t = normalizedValue();
  if (!fill.empty())
    if (Node* f = node().Find(fill))
      if (auto* rt = f->GetComponent<RectTransform>()) {
        rt->anchorMin.x = 0.f;
        rt->anchorMax.x = t;
      }
  if (!handle.empty())
    if (Node* h = node().Find(handle))
      if (auto* rt = h->GetComponent<RectTransform>()) rt->anchorMin.x = rt->anchorMax.x = t;
}

void Slider::SetFromPointer(Vec2 position) {
  auto* rt = GetComponent<RectTransform>();
  if (!rt || rt->screenRect().width() <= 0) return;
  const UiRect& r = rt->screenRect();
  const float t = std::clamp((position.x - r.min.x) / r.width(), 0.f, 1.f);
  // A rect spanning pixels 100 to 300 pressed at 150 gives t 0.25, which is 2.5 in a 0 to 10
  // range.
  SetValue(minValue + (maxValue - minValue) * t);
}

bool Slider::OnPointerDown(const UiPointerEvent& e) {
  SetFromPointer(e.position);
  return true;
}

void Slider::OnPointerDrag(const UiPointerEvent& e) { SetFromPointer(e.position); }

bool Slider::OnNavigate(Vec2 direction) {
  // Vertical moves and exact diagonals are declined.
  if (std::fabs(direction.x) <= std::fabs(direction.y)) return false;
  const float step = wholeNumbers ? 1.f : (maxValue - minValue) * 0.1f;
  SetValue(value_ + (direction.x > 0 ? step : -step));
  return true;
}

}  // namespace engine
