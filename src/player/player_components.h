#pragma once
// The player's component types as content names them, with their authored fields:
//   InputManager    mouseLookScale, padLookPixelsPerSecond
//   PlayerMovement  sensitivity [x, y] (negative for normal control)
//   GameMechanics   interactionIcons [item, locked entrance, open entrance, hiding place] (UI icon names)
//   CharacterMover  radius, height, center, stepOffset, slopeLimit, skinWidth (the body's capsule)
// Also adds the script command `walk` (player_walker.h).
namespace engine {
class ContentDb;
}

namespace quarnel {
void RegisterPlayerComponents(engine::ContentDb& db);
}  // namespace quarnel
