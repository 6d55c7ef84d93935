#pragma once
// A walking bot: steers the player towards a point along a navigation-mesh path, through the
// movement input a player's stick gives ("Move") and by turning the body to face the way. It
// never moves the player itself, so wherever the capsule cannot pass, the walk cannot either.
//
// Used by the script command
//
//   walk TARGET [within S]
//
// (TARGET a JSON array or a readable path such as node:Rooms/#1/#0/Spawnpoint.position), which
// ends when the player stands within 0.5 units of the target, printing
// {"walk": TARGET, "reached": POSITION, "seconds": S}, and fails after S seconds of game time
// (default 60), naming where the player got stuck.
#include <string>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh_world.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace quarnel {

class PlayerWalker {
 public:
  static constexpr float kReachedUnits = 0.5f;
  static constexpr const char* kInputSource = "walk";

  explicit PlayerWalker(engine::Scene& scene) : scene_(scene) {}
  ~PlayerWalker() { Release(); }

  // Sets the movement input and the body's heading for the next frame; true (and the input
  // released) once the player stands within kReachedUnits of `target`.
  bool Steer(const engine::Vec3& target);
  // Lets go of the movement input.
  void Release();
  // Distance from `target` to the player's body (the segment from its feet to its head).
  float DistanceTo(const engine::Vec3& target) const;
  // Where the player stands and in which room, for messages.
  std::string Whereabouts() const;

 private:
  engine::Node* Player() const;
  engine::Scene& scene_;
  engine::NavPath path_;
  bool holding_ = false;
};

void InstallWalkCommand();

}  // namespace quarnel
