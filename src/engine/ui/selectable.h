#pragma once
// The base of every control a finger, the mouse or keyboard focus can use: the interactable
// flag, the tint of its target graphic per state, and the hooks the UI system calls.
#include <string>

#include "engine/ui/ui_part.h"

namespace engine {

class Image;
class UiSystem;

struct UiColorTints {
  Color normal = kWhite;
  Color highlighted{0.96f, 0.96f, 0.96f, 1.f};  // has keyboard or gamepad focus
  Color pressed{0.78f, 0.78f, 0.78f, 1.f};
  Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
};

// One pointer (a finger or the mouse) as a control sees it; screen pixels, origin top left.
struct UiPointerEvent {
  int pointerId = 0;
  Vec2 pressPosition{0.f};
  Vec2 position{0.f};
  Vec2 delta{0.f};  // since the previous event of this pointer
};

class Selectable : public UiPart {
 public:
  UiPartKind uiKind() const override { return UiPartKind::Control; }
  bool interactable = true;
  UiColorTints colors;
  // The Image tinted by state: "." the one on this node, "" none, else a path below this node.
  std::string targetGraphic = ".";
  bool navigable = true;  // keyboard and gamepad focus may land here
  // Where a finger may land, beyond the control's own rect: `touchRow` takes the whole row it
  // sits in (its parent's rect: a tap on a setting's label toggles it), `touchSlop` widens the
  // rect by that many canvas units on each side (a slider's thin track gets a band a finger
  // hits). Drawing and focus keep the control's own rect.
  bool touchRow = false;
  Vec2 touchSlop{0.f};

  // Its own flag and every panel group above it allow use.
  bool IsInteractable() const;
  Image* TargetImage() const;
  // The tint for the current state; `usable` is IsInteractable() when the caller knows it.
  Color CurrentTint(bool focused) const { return CurrentTint(focused, IsInteractable()); }
  Color CurrentTint(bool focused, bool usable) const;
  bool pressed() const { return press_.count > 0 && press_.inside; }

  // ---- hooks the UI system calls
  // A pointer went down on this control; false turns the press down (it then belongs to no one).
  virtual bool OnPointerDown(const UiPointerEvent& e) { return true; }
  virtual void OnPointerDrag(const UiPointerEvent& e) {}
  // `over`: released on this control, not after sliding off it or onto something covering it.
  virtual void OnPointerUp(const UiPointerEvent& e, bool over) {}
  virtual void OnPointerCancel(const UiPointerEvent& e) {}
  virtual void OnSubmit() {}  // Enter, Space or the pad's "a" while focused
  // A focus move key while focused; true keeps the focus here (a slider takes left and right).
  virtual bool OnNavigate(Vec2 direction) { return false; }
  virtual bool takesFocus() const { return navigable; }

 private:
  friend class UiSystem;
  // Live pointer state; a clone made from a control under a finger starts unpressed.
  struct PressState {
    int count = 0;        // pointers holding this control
    bool inside = false;  // the last of them is over it
    PressState() = default;
    PressState(const PressState&) {}
    PressState& operator=(const PressState&) { return *this; }
  } press_;
};

}  // namespace engine
