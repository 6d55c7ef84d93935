/*
 * Fills the engine's layer names, default collision pairs and navigation mesh masks from the
 * game's layer constants in one call.
 */
#include "game_base/layers.h"

#include "engine/nav/nav_mesh_settings.h"

namespace quarnel::layers {

void RegisterGameLayers() {
  namespace L = engine::Layers;
  L::SetName(kRoom, "Room");
  L::SetName(kObject, "Object");
  L::SetName(kEntrance, "Entrance");
  L::SetName(kTriggerCollider, "Trigger Collider");
  L::SetName(kPlayer, "Player");
  L::SetName(kEntity, "Entity");
  // Covers every layer index, the trigger layer itself included, not just the six named above.
  for (int other = 0; other < L::kCount; ++other) L::SetDefaultCollide(kTriggerCollider, other, false);
  L::SetDefaultCollide(kPlayer, kPlayer, false);
  L::SetDefaultCollide(kPlayer, kEntity, false);
  engine::NavMeshSettings::projectWalkableLayers = kRoomMask;
  engine::NavMeshSettings::projectObstacleLayers = Bit(kObject);
}

}  // namespace quarnel::layers
