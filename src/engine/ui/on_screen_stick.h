#pragma once
// The on-screen stick: sits on the knob's node. One finger drags the knob from its rest
// point, relative to where the finger went down, clamped to movementRange; the offset divided
// by the range (each component -1..1) feeds a named 2D input action through the source
// "stick". Letting go recentres the knob and zeroes the action.
#include <string>

#include "engine/ui/selectable.h"

namespace engine {

class OnScreenStick : public Behaviour<OnScreenStick, Selectable> {
 public:
  static constexpr const char* kActionSource = "stick";
  OnScreenStick() { navigable = false; }
  float movementRange = 50.f;  // canvas units from the rest point
  std::string action = "Move";

  std::string TypeName() const override { return "OnScreenStick"; }
  Vec2 value() const { return value_; }  // as last sent to the action
  bool held() const { return finger_.id != kNoFinger; }
  int finger() const { return finger_.id; }
  Vec2 pressPosition() const { return pressPixels_; }  // pixels where the holding finger went down
  // The knob's anchored position at rest (read when the stick first wakes).
  Vec2 restPosition() const { return rest_; }

  void Awake() override;
  void OnDisable() override { Release(); }
  bool OnPointerDown(const UiPointerEvent& e) override;
  void OnPointerDrag(const UiPointerEvent& e) override;
  void OnPointerUp(const UiPointerEvent& e, bool over) override;
  void OnPointerCancel(const UiPointerEvent& e) override;

 private:
  static constexpr int kNoFinger = -0x7fffffff;
  void Place(Vec2 offsetUnits);
  void Release();
  Vec2 rest_{0.f};
  Vec2 value_{0.f};
  Vec2 pressPixels_{0.f};
  // A clone made from a held stick starts released.
  struct Finger {
    int id = kNoFinger;
    Finger() = default;
    Finger(const Finger&) {}
    Finger& operator=(const Finger&) { return *this; }
  } finger_;
};

}  // namespace engine
