#include "player/input_manager.h"

#include "engine/app/app.h"
#include "engine/core/bindings.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/on_screen_stick.h"
#include "engine/ui/panel_group.h"
#include "engine/ui/rect_transform.h"
#include "game_base/applied_options.h"
#include "game_base/game_events.h"
#include "game_base/play_state.h"
#include "game_base/player_state.h"
#include "game_base/scene_names.h"
#include "player/game_mechanics.h"
#include "player/player_inspect.h"
#include "player/player_movement.h"

namespace quarnel {

using engine::Vec2;

namespace {

bool RunningBlocked() { return GameMechanics::instance && GameMechanics::instance->runningBlocked; }

// Presses a play-screen button as a finger would: only while it is shown, its screen takes
// input and it is pressable.
bool PressControl(engine::Scene& scene, const char* path) {
  engine::Node* n = scene.Find(path);
  auto* button = n ? n->GetComponent<engine::Button>() : nullptr;
  if (!button || !button->isActiveAndEnabled()) return false;
  for (const engine::Node* a = n; a; a = a->parent())
    if (auto* g = a->GetComponent<engine::PanelGroup>(); g && g->enabled())
      if (!(g->alpha > 0.f) || !g->blocksRaycasts) return false;
  return button->Click();
}

constexpr const char* kInteractControl = scene_paths::kPlayInteract;
constexpr const char* kFlashlightControl = scene_paths::kPlayFlashlightImage;
constexpr const char* kDrinkControl = scene_paths::kPlayDrinkImage;
constexpr const char* kPauseControl = scene_paths::kPlayPause;
constexpr const char* kHideControl = scene_paths::kPlayHideButton;

}  // namespace

// ---- lifecycle

void InputManager::BeforeDestroy() {
  if (input && input->pointerCaptured()) input->SetPointerCaptured(false);
}

void InputManager::AddBindings(engine::Bindings& b) {
  b.Add<void>("InputManager.RunButton", std::function<void()>(&InputManager::RunButton));
}

void InputManager::Start() {
  engine::Scene& s = scene();
  input = engine::Input::Of(s);
  if (engine::Node* knob = s.Find(scene_paths::kPlayStick))
    leftStick = knob->GetComponent<engine::RectTransform>();
  if (engine::Node* right = s.Find(scene_paths::kPlayRight))
    if (engine::Node* first = right->child(0)) runButton = first->GetComponent<engine::Button>();
  touchID = kNoTouch;
}

void InputManager::RunButton() {
  InputManager* im = instance;
  if (!im) return;
  im->runButtonBool = true;
  if (auto* b = im->runButton.get()) b->interactable = false;
}

// ---- every frame: movement and look

void InputManager::Update() {
  if (!input) input = engine::Input::Of(scene());
  if (!input) return;
  UpdatePointerCapture();
  if (PlayState::Paused()) return;
  if (PlayerMovement* pm = PlayerMovement::instance) pm->MovePlayer(input->ReadAction("Move"));
  LookTouch();
  DesktopLook();
  Shortcuts();
}

void InputManager::LookTouch() {
  PlayerMovement* pm = PlayerMovement::instance;
  const auto& touches = input->touches();
  const float leftThird = input->screenSize().x / 3.f;
  // One touch is handled per frame. A touch that begins on the right two thirds takes the look
  // over even while another look touch is held; it comes first because new touches are listed
  // after the ones already down, where a plain scan in list order would stop at the held look
  // touch and never let it happen.
  for (const engine::Touch& t : touches)
    if (t.phase == engine::TouchPhase::Began && t.position.x >= leftThird) {
      touchID = t.fingerId;
      return;
    }
  for (const engine::Touch& t : touches) {
    if (t.fingerId != touchID) continue;
    if (t.phase == engine::TouchPhase::Moved) {
      // Screen pixels grow downwards here; the look deltas are defined on an upward y, where
      // dragging up gives a negative vertical delta. So x is negated and y passes as it is.
      if (pm) pm->CameraRotation(Vec2(-t.deltaPosition.x, t.deltaPosition.y) * AppliedOptions::Now().touch);
    } else if (t.phase == engine::TouchPhase::Ended) {
      touchID = kNoTouch;
    }
    break;
  }
  if (touches.empty()) touchID = kNoTouch;
}

void InputManager::DesktopLook() {
  PlayerMovement* pm = PlayerMovement::instance;
  if (!pm) return;
  // Inverted look on a mouse or a stick inverts the vertical axis only, as desktop players
  // expect; the setting flips both signs of the sensitivity (the touch rule), so the horizontal
  // delta is flipped back here.
  const float horizontal = pm->sensitivity.x > 0.f ? -1.f : 1.f;
  auto look = [&](Vec2 delta) { pm->CameraRotation(Vec2(delta.x * horizontal, delta.y)); };
  if (!input->touchEmulation) {
    if (input->pointerCaptured()) {
      const Vec2 d = input->mouseDelta();
      if (d != Vec2(0.f)) look(Vec2(-d.x, d.y) * mouseLookScale * PlayerMovement::MouseLookScale());
    } else if (input->GetMouseButton(0)) {
      // Development mode keeps the pointer free for the on-screen controls: the view turns
      // while the button is held, starting without a jump on the frame it goes down.
      const Vec2 p = input->mousePosition();
      if (!input->GetMouseButtonDown(0))
        look(Vec2(mousePos.x - p.x, p.y - mousePos.y) * PlayerMovement::MouseLookScale());
      mousePos = p;
    }
  }
  const Vec2 pad = input->padLook();
  if (pad != Vec2(0.f)) look(Vec2(-pad.x, pad.y) * padLookPixelsPerSecond * time().deltaTime);
}

void InputManager::Shortcuts() {
  engine::Scene& s = scene();
  // In a locker the use key leaves it, as the hide button does under a finger.
  if (input->GetKeyDown("E") || input->GetPadButtonDown("x"))
    if (!PressControl(s, kHideControl)) PressControl(s, kInteractControl);
  if (input->GetKeyDown("F") || input->GetPadButtonDown("y")) PressControl(s, kFlashlightControl);
  if (input->GetKeyDown("Q") || input->GetPadButtonDown("b"))
    if (!PressControl(s, kDrinkControl))
      if (const PlayerState* p = PlayerState::current(); p && p->Inventory().almondWater > 0 && !PlayState::Paused())
        game_events::Publish(game_events::DrinkNotYet{});
  if (input->GetPadButtonDown("start")) PressControl(s, kPauseControl);
}

void InputManager::UpdatePointerCapture() {
  const engine::App* app = engine::App::current();
  const bool dev = app && app->devMode();
  const bool capture = !dev && !input->touchEmulation && !PlayState::Paused();
  if (capture != input->pointerCaptured()) input->SetPointerCaptured(capture);
}

// ---- every physics step: the run flag and the run toggle

Vec2 InputManager::StickOffset() const {
  const engine::RectTransform* knob = leftStick.get();
  if (!knob) return Vec2(0.f);
  const auto* stick = knob->GetComponent<engine::OnScreenStick>();
  return knob->anchoredPosition - (stick ? stick->restPosition() : Vec2(0.f));
}

void InputManager::FixedUpdate() {
  if (PlayState::Paused()) return;
  if (!input) input = engine::Input::Of(scene());
  const float knob = glm::length(StickOffset());
  const float kx = input ? input->GetAxis("Horizontal") : 0.f;
  const float ky = input ? input->GetAxis("Vertical") : 0.f;
  // A gamepad's left stick moves the player through the same action without moving the knob;
  // it counts as movement too, so its walk does not end the toggle.
  const bool padMoving = input && knob <= 0.f && input->ReadAction("Move") != Vec2(0.f);
  const bool idle = knob <= 0.f && kx == 0.f && ky == 0.f && !padMoving;
  const bool toggled = runButton && !runButton->interactable;
  const bool keyRun = input && (input->GetKey("Left Shift") || input->GetKey("Right Shift") ||
                                input->GetPadButton("leftshoulder") ||
                                input->GetPadButton("leftstick"));
  const bool wanted = knob > kStickRunUnits || keyRun || toggled;
  const bool blocked = RunningBlocked();
  const bool fastEnough =
      PlayerMovement::currentSpeed > kRunMinUnitsPerSecond * PlayerMovement::currentSpeedSeconds;
  running = wanted && !blocked && fastEnough;

  if (runButtonBool && running) {
    runButtonBool = false;  // the press has been taken up
    return;
  }
  if (!idle || running) return;
  if (runButtonBool || !runButton || runButton->interactable || blocked) return;
  runButton->interactable = true;
}

void InputManager::Inspect(engine::FieldList& f) {
  f.Add("running", running);
  f.Add("runButtonBool", runButtonBool);
  f.Add("touchID", touchID);
  AddVec2(f, "mousePos", mousePos);
  f.Add("mouseLookScale", mouseLookScale);
  f.Add("padLookPixelsPerSecond", padLookPixelsPerSecond);
  f.AddReadOnly("runButton", [this] { return runButton ? runButton->node().Path() : std::string(); }, "node");
  f.AddReadOnly("leftStick", [this] { return leftStick ? leftStick->node().Path() : std::string(); }, "node");
  f.AddReadOnly("stickOffset", [this] {
    const Vec2 o = StickOffset();
    return nlohmann::json::array({o.x, o.y});
  }, "vec2");
}

}  // namespace quarnel
