#pragma once
// The stalkers (Lurker, Smiler): entities that stay unseen until they place themselves near the
// player. Coming back, they keep their body hidden; while one holds the attacker slot it turns
// to face the player every step (and does its own per-step part); without the slot a shown
// body is hidden again.
#include "engine/core/routine.h"
#include "entities/entity.h"

namespace quarnel {

class StalkerEntity : public Entity {
 protected:
  StalkerEntity() = default;
  StalkerEntity(const StalkerEntity&) = default;

  bool ShowsBodyOnReappearing() const override { return false; }
  // Holding the slot: the encounter; else, with a clear line to the player within the trigger
  // radius: the approach.
  void SpeciesStep() override;
  virtual engine::Routine Status0Routine() = 0;  // approach
  virtual engine::Routine Status1Routine() = 0;  // encounter
  void AfterSpeciesStep() override;
  // The species' own part of a step in which it holds the slot, after turning to the player.
  virtual void WhileHoldingSlot() {}

  // Turns about the vertical axis to look at the player.
  void FacePlayer();
};

}  // namespace quarnel
