#pragma once
// A value between minValue and maxValue, shown by a fill child that stretches from the left
// edge (and a handle child that sits at the value). Used as a meter bar, or dragged when
// interactable.
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Slider : public Behaviour<Slider, Selectable> {
 public:
  Slider() { targetGraphic = ""; }
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  std::string fill;    // path below this node of the fill rect, its right anchor follows the value
  std::string handle;  // path below this node of the handle, its anchors follow the value
  std::vector<UiBindingCall> onValueChanged;  // authored
  UiEvent<float> changed;                     // code listeners

  std::string TypeName() const override { return "Slider"; }
  float value() const { return value_; }
  float normalizedValue() const;
  // Clamped to the range (and rounded for whole numbers); notifies when it changes.
  void SetValue(float value);
  void SetValueWithoutNotify(float value);
  // Re-places fill and handle, for a range changed after the value.
  void UpdateVisuals();

  void Awake() override { SetValueWithoutNotify(value_); }
  bool OnPointerDown(const UiPointerEvent& e) override;
  void OnPointerDrag(const UiPointerEvent& e) override;
  bool OnNavigate(Vec2 direction) override;

 private:
  float Clamp(float v) const;
  void SetFromPointer(Vec2 position);
  float value_ = 0.f;
};

}  // namespace engine
