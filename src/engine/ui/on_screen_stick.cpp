/*
 * Follows one finger from press to release and converts its travel into a knob position and an
 * action value. Drag and release both go through Place, which keeps the two in step.
 */
#include "engine/ui/on_screen_stick.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void OnScreenStick::Awake() {
  if (auto* rt = GetComponent<RectTransform>()) rest_ = rt->anchoredPosition;
}

void OnScreenStick::Place(Vec2 offset) {
  const float range = std::max(movementRange, 0.f);
  const float length = glm::length(offset);
  // With range 50, an offset of (60, 80) has length 100 and is halved to (30, 40), giving the
  // value (0.6, 0.8). A zero range pins the knob at rest.
  if (length > range) offset = range > 0 ? offset * (range / length) : Vec2(0.f);
  if (auto* rt = GetComponent<RectTransform>()) rt->anchoredPosition = rest_ + offset;
  value_ = range > 0 ? offset / range : Vec2(0.f);
  if (inScene())
    if (auto* input = scene().GetService<Input>()) input->SetActionSource(action, kActionSource, value_);
}

void OnScreenStick::Release() {
  const bool wasHeld = held();
  finger_.id = kNoFinger;
  // A stick that is neither held nor deflected skips Place, so disabling an idle one writes
  // nothing to the action.
  if (wasHeld || value_ != Vec2(0.f)) Place(Vec2(0.f));
}

bool OnScreenStick::OnPointerDown(const UiPointerEvent& e) {
  if (held()) return false;  // one finger at a time
  finger_.id = e.pointerId;
  pressPixels_ = e.position;
  return true;
}

void OnScreenStick::OnPointerDrag(const UiPointerEvent& e) {
  if (e.pointerId != finger_.id) return;
  auto* rt = GetComponent<RectTransform>();
  const float scale = rt && rt->canvasScale() > 0 ? rt->canvasScale() : 1.f;
  const Vec2 pixels = e.position - pressPixels_;
  // Screen pixels grow downwards, canvas units upwards.
  Place(Vec2(pixels.x, -pixels.y) / scale);
}

void OnScreenStick::OnPointerUp(const UiPointerEvent& e, bool) {
  if (e.pointerId == finger_.id) Release();
}

void OnScreenStick::OnPointerCancel(const UiPointerEvent& e) {
  if (e.pointerId == finger_.id) Release();
}

}  // namespace engine
