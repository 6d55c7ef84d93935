#pragma once
// Automation for the player: the script command
//
//   aim NAME [explore N]
//
// stands the player before the nearest live node named NAME in the maze (an item such as
// "interactables_item_almond", a furniture name such as "Locker", an entrance such as
// "interactables_interact_vent") and turns body and camera so that the interaction ray meets
// it; the next physics step shows its prompt. With `explore N` it first walks into up to N
// neighbouring rooms, one at a time, until such a node exists. It fails, naming why, when no
// node of that name is live or no standing spot lets the ray reach it. Prints
// {"aim": NAME, "target": PATH, "rooms": ROOMS ENTERED}.
#include <functional>
#include <string>

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace quarnel {

// Places and turns the player so the interaction ray meets `target`; false with `why`.
bool AimPlayerAt(engine::Scene& scene, engine::Node& target, std::string* why);
// The live node named `name` under "Rooms" nearest to the player, or null.
engine::Node* NearestLiveNode(engine::Scene& scene, const std::string& name);
// Walks into neighbouring rooms (running frames with `runFrame` so the maze follows) until a
// node named `name` is live or `maxRooms` rooms were entered; returns the rooms entered, and
// sets `found` to the node (null when none turned up).
int ExploreFor(engine::Scene& scene, const std::string& name, int maxRooms, const std::function<void()>& runFrame,
               engine::Node*& found);

void InstallPlayerScripting();

}  // namespace quarnel
