#pragma once
// A group of UI nodes shown, faded and switched as one screen: its alpha multiplies down the
// tree, and its flags gate the controls below it (a false anywhere up the chain wins).
#include <string>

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
  uint64_t LayoutKey() const override {
    const uint64_t flags = uint64_t{interactable} | uint64_t{blocksRaycasts} << 1 | uint64_t{navigation} << 2;
    return MixKey(MixKey(kKeySeed, alpha), flags);
  }
};

// Shows its subtree only for the input the player uses now: touch controls while fingers play
// (and before any input, so a phone shows them at once); key hints, the crosshair and the like
// once keys, the mouse or a gamepad are used. With `keyboard` or `gamepad` set, the Text on the
// same node shows the name of the key or button for the device in use.
class DeviceVisibility : public Behaviour<DeviceVisibility, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::DeviceVisibility; }
  bool forTouch = true;  // false: for keys, mouse and gamepad
  std::string keyboard, gamepad;

  std::string TypeName() const override { return "DeviceVisibility"; }
  uint64_t LayoutKey() const override {
    return MixKey(MixKey(MixKey(kKeySeed, uint64_t{forTouch}), keyboard), gamepad);
  }
};

// Clips its subtree (drawing and touches) to its own rect, for lists and scroll views.
class RectMask : public Behaviour<RectMask, UiPart> {
 public:
  UiPartKind uiKind() const override { return UiPartKind::RectMask; }
  std::string TypeName() const override { return "RectMask"; }
};

}  // namespace engine
