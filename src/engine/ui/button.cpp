/*
 * Gates every click on the control being usable and enabled, then counts it before any binding or
 * listener runs.
 */
#include "engine/ui/button.h"

#include "engine/core/scene.h"

namespace engine {

bool Button::Click() {
  if (!IsInteractable() || !isActiveAndEnabled()) return false;
  ++clickCount_;
  InvokeBindings(*this, "onClick", onClick);
  Scene::Guard(this, "onClick", [this] { clicked.Invoke(); });
  return true;
}

void Button::OnPointerUp(const UiPointerEvent&, bool over) {
  if (over) Click();
}

}  // namespace engine
