#pragma once
// A group of UI nodes shown, faded and switched as one screen: its alpha multiplies down the
// tree, and its flags gate the controls below it (a false anywhere up the chain wins).
#include "engine/ui/ui_part.h"

namespace engine {

class PanelGroup : public Behaviour<PanelGroup, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::PanelGroup; }
  float alpha = 1.f;            // 0..1; at 0 nothing below draws or takes touches
  bool interactable = true;     // controls below can be used
  bool blocksRaycasts = true;   // touches can land on anything below (a screen "takes input")
  bool navigation = true;       // keyboard and gamepad focus may move to controls below

  std::string TypeName() const override { return "PanelGroup"; }
};

// Clips its subtree (drawing and touches) to its own rect, for lists and scroll views.
class RectMask : public Behaviour<RectMask, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::RectMask; }
  std::string TypeName() const override { return "RectMask"; }
};

}  // namespace engine
