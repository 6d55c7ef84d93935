/*
 * Works out whether a control may be used, which image shows its state, and which tint that image
 * gets.
 */
#include "engine/ui/selectable.h"

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/panel_group.h"

namespace engine {

bool Selectable::IsInteractable() const {
  if (!interactable) return false;
  // The walk starts at the control's own node, so a group beside it counts too; disabled groups
  // are ignored.
  for (const Node* n = nodePtr(); n; n = n->parent()) {
    for (auto& c : n->components())
      if (auto* g = dynamic_cast<const PanelGroup*>(c.get()); g && g->enabled() && !g->interactable) return false;
  }
  return true;
}

Image* Selectable::TargetImage() const {
  if (targetGraphic.empty()) return nullptr;
  const Node* n = targetGraphic == "." ? nodePtr() : node().Find(targetGraphic);
  return n ? n->GetComponent<Image>() : nullptr;
}

Color Selectable::CurrentTint(bool focused, bool usable) const {
  // Order sets priority: disabled beats pressed, which beats focus.
  if (!usable) return colors.disabled;
  if (pressed()) return colors.pressed;
  if (focused) return colors.highlighted;
  return colors.normal;
}

}  // namespace engine
