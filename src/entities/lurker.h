#pragma once
// The Lurker: a stalker in three types (eye colour, speed, lethality). Seeing the player in clear
// view within its trigger radius, it slips unseen to a spot ten units behind them, shows itself
// and follows at that distance. Looked at, or come close to while it watches, it darkens the
// screen to half; then it lunges at a player still looking at it, or vanishes and lets the
// darkness rise unless the player runs. Full darkness kills.
#include <cstdint>
#include <vector>

#include "engine/core/routine.h"
#include "engine/render/material.h"
#include "entities/stalker.h"

namespace quarnel {

class EntityLurker : public engine::Behaviour<EntityLurker, StalkerEntity> {
 public:
  // ---- fields, in their declared order (the type is kept below, behind SetType)
  std::vector<engine::MaterialPtr> eyeMaterials;  // authored; entry lurkerType colours the eyes

  // ---- lifecycle
  void Start() override;
  void OnDisable() override;

  // ---- status routines
  engine::Routine Status0Routine() override;  // approach: take the slot, slip behind the player, show itself
  engine::Routine Status1Routine() override;  // encounter: watch, fade, then lunge or darkness, end

  // ---- the three types
  struct TypeTraits {
    float speedDivisor;     // agent speed = runspeed / this
    float fadeSteps;        // T: physics steps of the full fade; half of it is used
    float darknessPerStep;  // rise of the darkness per physics step while the player stands
  };
  static const TypeTraits& Traits(int32_t type);
  // The two-draw rule: 0 at or below 0.6, else 1 when a second draw is at most 0.75, else 2.
  static int32_t DrawType(float first, float second);
  // The type, 0, 1 or 2: drawn before the first frame unless set by then. Setting it (here or
  // as the field "lurkerType" from a script) gives the eyes and the agent speed of that type.
  int32_t lurkerType() const { return lurkerType_; }
  void SetType(int32_t type);

  // ---- constants
  static constexpr float kTypeZeroChance = 0.6f;
  static constexpr float kTypeOneShare = 0.75f;      // of the rest: 0.3 of all
  static constexpr float kSightingChance = 0.5f;
  static constexpr double kSettleSeconds = 2.0;      // before it slips behind the player
  static constexpr float kBehindUnits = 10.f;
  static constexpr float kPlacementUnits = 3.f;      // reach of the mesh around a target point
  static constexpr float kFollowUnits = 10.f;        // shows itself and follows from this far
  static constexpr float kNoticeCloseUnits = 8.f;    // watching, it strikes a player this close
  static constexpr double kWatchPassSeconds = 0.25;
  static constexpr int kLungeSteps = 15;
  static constexpr int kDarknessSteps = 150;
  static constexpr float kDarknessStart = 0.5f;
  static constexpr float kRunningRelief = 0.01f;     // per physics step while the player runs
  static constexpr float kShakenOff = 0.1f;
  static constexpr double kAfterStrikeSeconds = 1.0;

  void Inspect(engine::FieldList& fields) override;
  std::string TypeName() const override { return "EntityLurker"; }
  std::string HarmCause() const override { return "death_cause_lurker"; }

 private:
  int32_t lurkerType_ = 0;
  bool typeChosen_ = false;  // set from outside before the first frame: no draw then
  void Darken(float alpha);
  bool PlayerRunning() const;
};

}  // namespace quarnel
