#pragma once
// The walkers (Bacteria, Skin Stealer): entities that roam and chase on foot with their body
// shown. Coming back, they show it at once; inactive, they hide it and still the gait; every
// active step measures the movement into the animator's "Speed".
#include <string>

#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "entities/entity.h"

namespace quarnel {

class WalkerEntity : public Entity {
 public:
  // ---- fields (first in every walker's list)
  engine::Vec3 fixedMoveSpeed{0.f};  // displacement over the last physics step
  engine::Vec3 fixedLastPos{0.f};    // position at the end of the last physics step

 protected:
  WalkerEntity() = default;
  WalkerEntity(const WalkerEntity&) = default;

  bool ShowsBodyOnReappearing() const override { return true; }
  void InactiveStep() override { HideWalkerBody(); }
  void AfterSpeciesStep() override { MeasureMovement(); }

  // Displacement over the last physics step, into the animator's "Speed".
  void MeasureMovement();
  // Hides a shown body and stills its gait.
  void HideWalkerBody();
  // The player's point: the nearest mesh point within `reach` of the player, or the entity's
  // own position when there is none.
  engine::Vec3 PlayerPoint(float reach) const;
  // The search after a chase: at walking speed to the player's point; unless it sees the player
  // at once, and while the player is not hidden, until it sees them or comes within `arrival`
  // of the point. Not seeing the player then, the player has escaped: reported for
  // `speciesName`, the slot released, and `escaped` set for the species' own ending.
  engine::Routine SearchPlayerPoint(std::string speciesName, float reach, float arrival, bool& escaped);
};

}  // namespace quarnel
