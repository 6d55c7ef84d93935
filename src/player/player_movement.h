#pragma once
// The player's body: walks and runs it through the rooms on a capsule mover, keeps it pressed to
// the floor, plays carpet footsteps, and turns it with a first-person look (the body turns left
// and right, the camera tilts up and down). Measures how far the body moved each frame, which
// the run rule needs. Reads no devices itself: InputManager calls MovePlayer every frame and
// CameraRotation whenever a look delta arrives.
//
// The node's origin is the capsule's centre; the camera ("Main Camera") is a child above it.
#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "engine/core/math.h"
#include "game_base/manager.h"
#include "game_base/update_order.h"

namespace engine {
class CharacterMover;
}

namespace quarnel {

class PlayerMovement : public Manager<PlayerMovement>, public engine::Inspectable {
 public:
  static constexpr const char* kName = "PlayerMovement";

  // ---- fields, in their declared order
  engine::Ref<engine::CharacterMover> cc;  // the capsule mover on this node
  engine::NodeRef cam;                     // "Main Camera", a child of this node
  engine::Vec2 sensitivity{-0.2f, -0.15f}; // degrees per look pixel: x body turn, y camera tilt; negative = normal control
  float xRotation = 0;                     // camera tilt, degrees; positive looks down
  static float currentSpeed;               // distance moved during the last measured frame, units per frame
  float moveSpeed = 3;                     // units per second: 3 walking, 6 running
  engine::Vec3 v{0.f};                     // falling velocity; only y changes
  bool grounded = false;                   // the last ground test hit the floor
  bool hidden = false;                     // inside a hiding place; set only by GameMechanics::Hide
  engine::Vec2 lastStep{0.f};              // (x, z) where the last footstep sounded
  engine::Vec3 lastPlayerPos{0.f};         // position at the previous measured frame

  // Game seconds of the frame `currentSpeed` was measured over, so callers can read it as a
  // speed per second whatever the frame rate.
  static float currentSpeedSeconds;
  // `currentSpeed` as units per second; 0 before any measured frame.
  static float CurrentSpeedPerSecond();

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kMovement; }
  void AfterAwake() override;
  void Start() override;
  void Update() override;

  // ---- movement and look
  // `move`: the stick, each component -1..1. Does nothing while hidden or disabled.
  void MovePlayer(engine::Vec2 move);
  // `touchPos`: a look delta in pixels, with the signs InputManager gives it.
  void CameraRotation(engine::Vec2 touchPos);
  // The run-button setting: stick range 110 and the run button shown when on, 200 and hidden otherwise.
  static void SettingRunButton(bool on);
  // What a mouse delta is multiplied by before it turns the view: the applied mouse factor on
  // both axes, the vertical one brought to the horizontal one's degrees per count, so a circle
  // of the mouse turns the view in a circle.
  static engine::Vec2 MouseLookScale();
  // The inverted-look setting: both sensitivity components positive when on, negative when off.
  void SetInvertedControl(bool on);

  // ---- constants
  static constexpr float kWalkSpeed = 3.f;
  static constexpr float kRunSpeed = 6.f;
  static constexpr float kStickGain = 4.f;
  static constexpr float kGroundRayUnits = 1.1f;
  static constexpr float kGravity = -9.81f;
  static constexpr float kMaxFallVelocity = -2.f;
  static constexpr float kWalkStepUnits = 1.25f;
  static constexpr float kRunStepUnits = 2.f;
  static constexpr float kTiltLimit = 60.f;
  static constexpr float kHiddenTiltUpLimit = -30.f;
  static constexpr float kStickRangeWithRunButton = 110.f;
  static constexpr float kStickRangeWithoutRunButton = 200.f;

  void Inspect(engine::FieldList& fields) override;

 private:
  void AddBindings(engine::Bindings& b) override;
};

}  // namespace quarnel
