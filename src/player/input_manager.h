#pragma once
// Turns the hands into movement and look: every frame the on-screen stick (and the keyboard,
// and a gamepad's left stick, which feed the same "Move" action) moves the player, and one
// tracked finger, the look touch, turns the camera; on a desktop the captured mouse and the
// gamepad's right stick turn it too. Every physics step it decides whether the player runs,
// and it owns the run button's toggle.
//
// Desktop and gamepad shortcuts press the play screen's own controls, so a key does exactly
// what its button does and nothing while that button could not be pressed.
#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "game_base/manager.h"
#include "game_base/update_order.h"

namespace engine {
class Button;
class Input;
class RectTransform;
}  // namespace engine

namespace quarnel {

class InputManager : public Manager<InputManager>, public engine::Inspectable {
 public:
  static constexpr const char* kName = "InputManager";

  // ---- fields, in their declared order
  engine::Input* input = nullptr;              // the scene's input, holding the action "Move"
  engine::Ref<engine::RectTransform> leftStick;  // the stick's knob; its offset from rest in UI units
  bool running = false;                        // the run flag, recomputed every physics step
  engine::Ref<engine::Button> runButton;       // first child of "GUI/PlayUI/Right"; not interactable = run toggle on
  bool runButtonBool = false;                  // a run-button press not yet taken up by running
  int touchID = kNoTouch;                      // finger id of the look touch
  engine::Vec2 mousePos{0.f};                  // mouse position of the previous frame, pixels

  // ---- desktop look (authored)
  float mouseLookScale = 0.5f;      // look pixels per pixel of captured mouse motion
  float padLookPixelsPerSecond = 900.f;  // look pixels per second at full right-stick deflection

  static constexpr int kNoTouch = 99;
  static constexpr float kStickRunUnits = 160.f;  // knob offset beyond which the stick alone runs
  // Running needs the body to move at least this fast. The rule was written as 0.05 units per
  // frame at the phone's 30 frames per second; per frame it would stop a walker at 60 fps or
  // more from ever running, so it is held as a speed.
  static constexpr float kRunMinUnitsPerSecond = 1.5f;

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kInput; }
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void BeforeDestroy() override;

  // The run button's press: the toggle turns on and waits for running to start.
  static void RunButton();

  void Inspect(engine::FieldList& fields) override;

 private:
  void LookTouch();
  void DesktopLook();
  void Shortcuts();
  void UpdatePointerCapture();
  engine::Vec2 StickOffset() const;
  void AddBindings(engine::Bindings& b) override;
};

}  // namespace quarnel
