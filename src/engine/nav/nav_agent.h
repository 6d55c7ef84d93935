#pragma once
// A navigation agent: walks its node over the navigation mesh towards a destination along the
// straight path of its polygon corridor, turning to face where it goes. It moves in the
// Navigation stage, after tiles are swapped in, by the game time of the frame.
//
// Disabling the component (or its node) takes the agent off the mesh; enabling it places the
// agent on the mesh point nearest its node, or leaves it off the mesh (isOnNavMesh() false) when
// there is none near. An agent off the mesh tries again whenever tiles change.
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/nav/nav_mesh_world.h"

namespace engine {

class NavAgent : public Behaviour<NavAgent> {
 public:
  NavAgent() = default;
  NavAgent(const NavAgent& other);  // copies the settings, never the path or the placement
  ~NavAgent() override;

  // ---- settings
  float speed = 3.5f;            // top speed, units per second
  float acceleration = 8.f;      // units per second squared, also used to brake before the end
  float angularSpeed = 120.f;    // turning, degrees per second
  float stoppingDistance = 0.f;  // the agent stops (and has no path) this close to the end, units
  bool autoBraking = true;       // slow down before the end instead of stopping dead
  bool updateRotation = true;    // turn the node to face its motion
  bool isStopped = false;        // keeps the path but does not move
  int areaMask = kNavAllAreas;

  // ---- driving
  // Plans a path to the mesh point nearest `target`; an unreachable target plans to the nearest
  // reachable point. False (and no path) when the agent is disabled, the target is not finite,
  // or no mesh lies near the target. Off the mesh, the destination is kept and planned once the
  // agent is placed.
  bool SetDestination(const Vec3& target);
  // Moves the node to `position` and places the agent on the nearest mesh point there, dropping
  // any path. False, with the node at `position`, when no mesh is near (or the agent is disabled).
  bool Warp(const Vec3& position);
  void ResetPath();

  // ---- state
  const Vec3& destination() const { return destination_; }  // where the current path ends
  bool hasPath() const { return hasPath_; }                 // false once within stoppingDistance of the end
  bool pathComplete() const { return pathComplete_; }
  float remainingDistance() const { return hasPath_ ? remaining_ : 0.f; }  // along the path, units
  bool isOnNavMesh() const { return polyRef_ != 0 && world_ != nullptr; }
  Vec3 velocity() const { return velocity_; }                        // units per second, last frame
  const std::vector<Vec3>& pathCorners() const { return corners_; }  // from the agent to the end

  // ---- hooks
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class NavMeshWorld;
  void Step(float dt);  // called by the world in the Navigation stage
  void Detach();        // the world goes away
  bool Place(const Vec3& around);
  bool Plan(const Vec3& target);
  void RefreshCorners();
  void Arrive();
  void WriteNode(const Vec3& pos);
  void TurnTowards(const Vec3& dir, float dt);

  NavMeshWorld* world_ = nullptr;
  uint32_t polyRef_ = 0;
  Vec3 position_{0.f};  // on the mesh
  std::vector<uint32_t> corridor_;
  std::vector<Vec3> corners_;
  Vec3 destination_{0.f};
  Vec3 wanted_{0.f};  // the target as asked, kept while off the mesh
  bool wantsDestination_ = false;
  bool hasPath_ = false;
  bool pathComplete_ = false;
  float remaining_ = 0.f;
  float currentSpeed_ = 0.f;
  Vec3 velocity_{0.f};
  uint64_t writtenVersion_ = ~0ull;  // node transform version after our own last write
  uint64_t meshVersion_ = ~0ull;     // mesh version when placement was last tried
};

}  // namespace engine
