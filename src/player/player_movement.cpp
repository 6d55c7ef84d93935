/*
 * Turns stick, key and look input into motion of the player's body and camera. MovePlayer tests
 * for the floor, moves the capsule and spaces the footsteps; CameraRotation tilts the camera and
 * turns the body; Update separately measures how far the body really got, whatever moved it. The
 * measured speed is static, so it can be read without an instance and must be reset for each new
 * player. Start finds the camera and mover the other methods use, then leaves the component
 * disabled, which makes MovePlayer return at once.
 */
#include "player/player_movement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/bindings.h"
#include "engine/core/layers.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/on_screen_stick.h"
#include "game_base/applied_options.h"
#include "game_base/play_state.h"
#include "game_base/sound_player.h"
#include "game_base/profile_keys.h"
#include "game_base/scene_names.h"
#include "player/input_manager.h"
#include "player/player_inspect.h"
#include "game_base/layers.h"

namespace quarnel {

using engine::Vec2;
using engine::Vec3;

float PlayerMovement::currentSpeed = 0.f;
float PlayerMovement::currentSpeedSeconds = 0.f;

// Dividing by the measured frame's own duration removes the frame rate: 0.05 units in 1/60 s reads
// as 3 units per second.
float PlayerMovement::CurrentSpeedPerSecond() {
  return currentSpeedSeconds > 0.f ? currentSpeed / currentSpeedSeconds : 0.f;
}

// ---- lifecycle

void PlayerMovement::AfterAwake() {
  // Statics outlive the component, so the last player's speed is cleared here. Seeding the
  // position keeps the first Update from measuring a jump from the origin.
  currentSpeed = 0.f;
  currentSpeedSeconds = 0.f;
  lastPlayerPos = node().position();
}

void PlayerMovement::AddBindings(engine::Bindings& b) {
  b.Add<void, bool>("PlayerMovement.SettingRunButton", std::function<void(bool)>(&PlayerMovement::SettingRunButton));
  b.Add("PlayerMovement.SetInvertedControl", this, &PlayerMovement::SetInvertedControl);
  engine::Ref<PlayerMovement> self(this);
  b.Add<void, float, float>("PlayerMovement.CameraRotation", std::function<void(float, float)>([self](float x, float y) {
    self->CameraRotation(Vec2(x, y));
  }), this);
}

void PlayerMovement::Start() {
  cam = node().FindChild(below::kPlayerCamera);
  cc = GetComponent<engine::CharacterMover>();
  // No movement until a game starts; the screen transition enables it.
  SetEnabled(false);
  const engine::Prefs& prefs = scene().prefs();
  // Only a stored 1 changes the authored signs; any other value leaves them as content gave them.
  if (prefs.GetInt(keys::kSettingsInvertedControl) == 1) sensitivity = glm::abs(sensitivity);
  SettingRunButton(prefs.GetInt(keys::kSettingsRunButton) == 1);
}

void PlayerMovement::Update() {
  // A pause keeps the last measured speed and position rather than recording a standstill.
  if (PlayState::Paused()) return;
  const Vec3 p = node().position();
  currentSpeed = glm::length(p - lastPlayerPos);
  currentSpeedSeconds = time().deltaTime;
  lastPlayerPos = p;
}

// ---- movement

void PlayerMovement::MovePlayer(Vec2 move) {
  if (hidden || !isActiveAndEnabled()) return;
  engine::Node& body = node();
  auto* physics = engine::PhysicsWorld::Of(scene());
  // The ray starts at the capsule's centre, so 1.1 units must cover half the body and a little
  // more. Without a physics world the player counts as airborne.
  grounded = physics && physics->Raycast(body.position(), Vec3(0, -1, 0), kGroundRayUnits,
                                         layers::kRoomMask).has_value();
  // Clamped before this frame's gravity is added, so the value applied below can pass the limit
  // slightly: at 60 frames per second, -2 becomes about -2.16.
  if (v.y < kMaxFallVelocity) v.y = kMaxFallVelocity;

  float kx = 0.f, ky = 0.f;
  if (auto* input = scene().GetService<engine::Input>()) {
    kx = input->GetAxis("Horizontal");
    ky = input->GetAxis("Vertical");
  }
  const Vec2 keys(kx, ky);
  // Standing still on the floor ends here, so gravity does not build up. In the air the method
  // goes on without input, or the body would hang there.
  if (grounded && glm::dot(move, move) < 1e-10f && glm::dot(keys, keys) < 1e-10f) return;

  const bool running = InputManager::instance && InputManager::instance->running;
  moveSpeed = running ? kRunSpeed : kWalkSpeed;
  // The gain makes a quarter of the stick's travel full speed; keys are already full at 1.
  const Vec2 m = move * kStickGain + keys;
  Vec3 d = moveSpeed * (m.y * body.forward() + m.x * body.right());
  d.y = 0.f;
  const float len = glm::length(d);
  // Caps the speed but leaves gentler input slow. Two keys held while running give a length of
  // about 8.5, scaled back to 6.
  if (len > moveSpeed) d *= moveSpeed / len;

  const float dt = time().deltaTime;
  v.y += kGravity * dt;
  if (auto* mover = cc.get()) {
    mover->Move(d * dt);
    // The falling velocity is applied as a displacement, not scaled by the frame: every moving
    // frame presses the body about two units down, and the floor stops it.
    mover->Move(v);
  }

  const Vec3 p = body.position();
  // Measured from the position after the move, in a straight line from the last footstep, so
  // pushing against a wall makes no sound. Unhindered walking sounds every 1.25 units at 3 units
  // per second, or 2.4 times a second.
  const float s = glm::length(Vec2(p.x, p.z) - lastStep);
  const float stepLength = moveSpeed == kWalkSpeed ? kWalkStepUnits : kRunStepUnits;
  if (s >= stepLength) {
    SoundPlayer::Play(running ? "Steps Player Carpet Running" : "Steps Player Carpet Walking", 0.f);
    lastStep = Vec2(p.x, p.z);
  }
}

// ---- look

void PlayerMovement::CameraRotation(Vec2 touchPos) {
  // A look that is no finite number (a float that overflowed on its way here) would turn the
  // body to NaN, and the player's position with it; no finger or mouse gives one.
  if (!std::isfinite(touchPos.x * sensitivity.x) || !std::isfinite(touchPos.y * sensitivity.y)) return;
  xRotation -= touchPos.y * sensitivity.y;
  // Negative tilt looks up, so hiding narrows only the upward view, from 60 to 30 degrees. A
  // steeper tilt is pulled in at the next look.
  const float lower = hidden ? kHiddenTiltUpLimit : -kTiltLimit;
  xRotation = std::clamp(xRotation, lower, kTiltLimit);
  // The tilt is set whole from the clamped total, while the body's turn below is added to its
  // present rotation and has no limit.
  if (engine::Node* c = cam.get()) c->SetLocalRotation(engine::EulerDegrees(Vec3(xRotation, 0.f, 0.f)));
  engine::Node& body = node();
  body.SetLocalRotation(body.localRotation() * engine::EulerDegrees(Vec3(0.f, touchPos.x * sensitivity.x, 0.f)));
}

engine::Vec2 PlayerMovement::MouseLookScale() {
  // The look turns the body by |x| and tilts the camera by |y| degrees per count; the mouse
  // gets the same degrees per count on both axes.
  const float mouse = AppliedOptions::Now().mouse;
  // With sensitivity (-0.2, -0.15) the ratio is 1.333, and 1.333 * 0.15 gives the vertical axis
  // the same 0.2 degrees. A y near zero keeps 1 to avoid the division.
  float ratio = 1.f;
  if (PlayerMovement* pm = PlayerMovement::instance)
    if (std::fabs(pm->sensitivity.y) > 1e-6f) ratio = std::fabs(pm->sensitivity.x / pm->sensitivity.y);
  return engine::Vec2(mouse, mouse * ratio);
}

void PlayerMovement::SettingRunButton(bool on) {
  engine::Scene* s = engine::Scene::current();
  if (!s) return;
  if (engine::Node* knob = s->Find(scene_paths::kPlayStick))
    if (auto* stick = knob->GetComponent<engine::OnScreenStick>())
      stick->movementRange = on ? kStickRangeWithRunButton : kStickRangeWithoutRunButton;
  if (engine::Node* run = s->Find(scene_paths::kPlayRunButton)) run->SetActive(on);
}

void PlayerMovement::SetInvertedControl(bool on) {
  // Going through abs makes repeated calls harmless: the sign depends on `on`, not on the previous
  // state.
  sensitivity = on ? glm::abs(sensitivity) : -glm::abs(sensitivity);
}

void PlayerMovement::Inspect(engine::FieldList& f) {
  AddVec2(f, "sensitivity", sensitivity);
  f.Add("xRotation", xRotation);
  f.Add("currentSpeed", currentSpeed);
  f.AddReadOnly("currentSpeedPerSecond", [] { return CurrentSpeedPerSecond(); }, "float");
  f.Add("moveSpeed", moveSpeed);
  AddVec3(f, "v", v);
  f.Add("grounded", grounded);
  f.Add("hidden", hidden);
  AddVec2(f, "lastStep", lastStep);
  AddVec3(f, "lastPlayerPos", lastPlayerPos);
  AddEnabled(f, *this);
  f.AddReadOnly("cam", [this] { return cam ? cam->Path() : std::string(); }, "node");
}

}  // namespace quarnel
