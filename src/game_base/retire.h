#pragma once
// Taking a placed node (a room, an entity) out of play. It leaves its parent at once, so code
// later in the same frame (the next level's rooms and first spawns, the entity pass) finds only
// what stays there; it is switched off and destroyed later, which spreads the cost of many
// rooms going at one change of room over several seconds.
namespace engine {
class Node;
}

namespace quarnel {

// Moves `node` under "DeletedRooms" (the scene's root in a scene without one), makes it
// inactive and destroys it after `delaySeconds` of game time (0: at the end of this frame).
// A node outside any scene is left alone.
void RetireNode(engine::Node& node, float delaySeconds);

}  // namespace quarnel
