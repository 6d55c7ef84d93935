#pragma once
// Small helpers the menu fills share: write a text, show a node, make a button pressable.
#include <string>

#include "engine/core/node.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

namespace quarnel::menu_widgets {

inline engine::Node* Under(engine::Node* root, const std::string& path) { return root ? root->Find(path) : nullptr; }

inline void SetText(engine::Node* n, const std::string& text) {
  if (auto* t = n ? n->GetComponent<engine::Text>() : nullptr) t->SetText(text);
}

inline void SetShown(engine::Node* n, bool shown) {
  if (n) n->SetActive(shown);
}

inline void SetPressable(engine::Node* n, bool pressable) {
  if (auto* b = n ? n->GetComponent<engine::Button>() : nullptr) b->interactable = pressable;
}

}  // namespace quarnel::menu_widgets
