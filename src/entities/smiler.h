#pragma once
// The Smiler: invisible until it has placed itself behind the player, then a grin in the dark
// that freezes while the player stares at it, creeps closer in the flashlight, and charges when
// the player looks away or has stared too long. Contact is an instant kill; hiding, or breaking
// the line of sight before the charge, makes it give up.
#include "engine/core/routine.h"
#include "entities/stalker.h"

namespace quarnel {

class EntitySmiler : public engine::Behaviour<EntitySmiler, StalkerEntity> {
 public:
  // ---- fields, in their declared order
  bool attacking = false;              // charging: drives the white screen effect
  int32_t starePauses = 0;             // pauses completed in the current encounter's stare

  // ---- lifecycle
  void Start() override;
  void OnDisable() override;

  // ---- status routines
  engine::Routine Status0Routine() override;  // approach: take the slot, place itself behind the player
  engine::Routine Status1Routine() override;  // encounter: lurk, stare, charge, end

  // ---- constants
  static constexpr float kBehindUnits = 5.f;          // where it places itself behind the player
  static constexpr float kPlacementUnits = 2.f;       // reach of the mesh around a target point
  static constexpr float kRevealUnits = 8.f;          // shows itself once this far away
  static constexpr double kLurkPassSeconds = 0.12;
  static constexpr float kLurkCloseUnits = 3.f;       // closes in only from farther than this
  static constexpr float kTooCloseUnits = 2.f;        // jumps back behind the player when nearer unseen
  static constexpr double kStarePauseSeconds = 0.25;
  static constexpr int kStarePausesBeforeCreep = 4;   // with the flashlight on
  static constexpr int kLastStarePause = 11;          // 12 pauses, then it charges
  static constexpr float kIdleChance = 0.025f;        // per stare pass
  static constexpr double kGiveUpSeconds = 0.2;
  static constexpr float kKillUnits = 1.2f;
  static constexpr float kWhiteClearUnits = 3.f;      // the overlay is clear from here out
  static constexpr float kWhiteSpanUnits = -1.8f;     // and fully white 1.8 units nearer

  // The charge overlay's opacity at a distance: clear at 3 units, fully white at 1.2.
  static float ChargeOverlayAlpha(float distanceUnits);

  void Inspect(engine::FieldList& fields) override;
  std::string TypeName() const override { return "EntitySmiler"; }
  std::string HarmCause() const override { return "death_cause_smiler"; }

 protected:
  void WhileHoldingSlot() override;  // the white of its charge

 private:
  engine::Vec3 PointNearPlayer() const;  // mesh point within 2 units of the player, or own position
  void TintOverlay(float alpha);
};

}  // namespace quarnel
