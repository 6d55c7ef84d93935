/*
 * Flips a stored on/off state on pointer release or submit, with one silent setter updating state
 * and graphic for both loading and notifying changes.
 */
#include "engine/ui/toggle.h"

#include "engine/core/scene.h"

namespace engine {

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  ShowGraphic();
}

void Toggle::SetIsOn(bool on) {
  if (on == isOn_) return;
  SetIsOnWithoutNotify(on);
  // Outside a scene the state and graphic still change, but neither bindings nor listeners are
  // called.
  if (!inScene()) return;
  InvokeBindings(*this, "onValueChanged", onValueChanged);
  Scene::Guard(this, "onValueChanged", [this, on] { changed.Invoke(on); });
}

void Toggle::ShowGraphic() {
  if (graphic.empty() || !nodePtr()) return;
  if (Node* g = node().Find(graphic)) g->SetActive(isOn_);
}

void Toggle::OnPointerUp(const UiPointerEvent&, bool over) {
  if (over && IsInteractable()) SetIsOn(!isOn_);
}

void Toggle::OnSubmit() {
  if (IsInteractable()) SetIsOn(!isOn_);
}

}  // namespace engine
