#pragma once
// The game's physics and render layers, and the masks the code casts rays and lights with.
// The masks are constants: nothing compares layer names while the game runs.
#include "engine/core/layers.h"

namespace quarnel::layers {

// ---- layer numbers (content names them: "Room", "Object", ...)
inline constexpr int kRoom = 6;             // "Room": floors, walls and ceilings of the rooms
inline constexpr int kObject = 7;           // "Object": furniture and items
inline constexpr int kEntrance = 8;         // "Entrance": doors and vents into other levels
inline constexpr int kTriggerCollider = 9;  // "Trigger Collider": spots only the interaction ray sees
inline constexpr int kPlayer = 10;          // "Player"
inline constexpr int kEntity = 11;          // "Entity"

// ---- masks
using engine::LayerMask;
using engine::Layers::Bit;
inline constexpr LayerMask kRoomMask = Bit(kRoom);  // the floor ray under the player
// What the interaction ray can aim at.
inline constexpr LayerMask kInteractionMask = Bit(kObject) | Bit(kEntrance) | Bit(kRoom) | Bit(kTriggerCollider);
// What blocks a body: the level's geometry and everything standing in it.
inline constexpr LayerMask kSolidMask = Bit(engine::Layers::kDefault) | Bit(kRoom) | Bit(kObject) | Bit(kEntrance);
// What the furnishing's lamp lights light.
inline constexpr LayerMask kLampLightMask = Bit(kObject) | Bit(kEntrance);

// Names the layers in the engine's table, sets the collision matrix new physics worlds start
// from (trigger spots collide with nothing; the player meets neither itself nor an entity:
// hunters harm by distance, and a body in a doorway must not pin the player) and the layers the
// navigation mesh is built from (room floors, cut by objects). Before content loads; again is
// harmless.
void RegisterGameLayers();

}  // namespace quarnel::layers
