#pragma once
// An on/off switch: a click flips it; its graphic (a check mark) is shown while on. A change,
// by click or by SetIsOn, calls the authored bindings with their authored arguments, then the
// code listeners with the new state.
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_event.h"

namespace engine {

class Toggle : public Behaviour<Toggle, Selectable> {
 public:
  std::string graphic;                        // path below this node shown while on; "" none
  std::vector<UiBindingCall> onValueChanged;  // authored
  UiEvent<bool> changed;                      // code listeners

  std::string TypeName() const override { return "Toggle"; }
  bool isOn() const { return isOn_; }
  // Notifies only when the state changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Awake() override { ShowGraphic(); }
  void OnPointerUp(const UiPointerEvent& e, bool over) override;
  void OnSubmit() override;

 private:
  void ShowGraphic();
  bool isOn_ = false;
};

}  // namespace engine
