/*
 * Chooses a stalker's routine from the slot, the line of sight and the distance, and after that
 * step either turns the slot's holder to the player or hides a shown body.
 */
#include "entities/stalker.h"

#include <cmath>

namespace quarnel {

using engine::Vec3;

void StalkerEntity::SpeciesStep() {
  if (HoldsSlot()) activeRoutine = StartRoutine(Status1Routine());
  else if (!colliderBetween && distance <= triggerRadius) activeRoutine = StartRoutine(Status0Routine());
}

void StalkerEntity::AfterSpeciesStep() {
  if (HoldsSlot()) {
    FacePlayer();
    WhileHoldingSlot();
  } else if (ModelShown()) {
    EntityAppearance(true, false);
  }
}

void StalkerEntity::FacePlayer() {
  if (!player) return;
  const Vec3 d = player->position() - node().position();
  if (d.x * d.x + d.z * d.z < 1e-12f) return;  // straight above or below: no yaw to take
  // Yaw 0 looks along +z: a player due -x gives -90, which becomes 270.
  float yaw = static_cast<float>(std::atan2(d.x, d.z) * 180.0 / 3.14159265358979323846);
  if (yaw < 0.f) yaw += 360.f;
  node().SetRotation(engine::EulerDegrees(Vec3(0, yaw, 0)));
}

}  // namespace quarnel
