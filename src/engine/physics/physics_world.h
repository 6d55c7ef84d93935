#pragma once
// The physics world: every live collider of a scene in one Bullet collision world (no dynamics),
// ray casts against named layers, and the layer table character movers collide by.
//
//   PhysicsWorld& physics = PhysicsWorld::Install(scene);   // once, by the app or a test
//   if (auto hit = physics.Raycast(origin, Vec3(0, -1, 0), 3.f, floorMask))
//     Node* floor = hit->node;
//
// Colliders follow their nodes at every physics step (the PhysicsSync stage), before the first
// query of each step or frame, and, for colliders added since, before every query. A node that
// was already in the world, moved and queried within the same step, is seen after
// SyncTransforms().
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/physics/bounds.h"

class btCollisionWorld;

namespace engine {

class Collider;
class Node;
class Scene;

// Every layer but "Ignore Raycast": the mask a ray uses when it names none.
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << 2);

// Whether a query reports trigger colliders. The default is to hit them: the game aims its
// interaction ray at trigger spots, and a layer mask already says what a ray sees.
enum class QueryTriggers { Collide, Ignore };

struct RaycastHit {
  Node* node = nullptr;  // the collider's node; alive until the end of the frame (keep a NodeRef longer)
  Collider* collider = nullptr;
  Vec3 point{0.f};       // world space
  Vec3 normal{0.f};      // unit surface normal, facing the ray's origin
  float distance = 0.f;  // from the origin along the ray, units
};

// What a listener hears when the set of colliders changes (the navigation mesh listens).
struct ColliderEvent {
  enum class Kind { Added, Moved, Removed };
  Kind kind = Kind::Added;
  Collider* collider = nullptr;  // still alive during the call
  Bounds before;                 // Moved, Removed: where it was
  Bounds after;                  // Added, Moved: where it is now
  int layerBefore = 0;           // Moved, Removed
  int layer = 0;                 // Added, Moved
  bool isTrigger = false;
};

class ColliderListener {
 public:
  virtual ~ColliderListener() = default;
  virtual void ColliderChanged(const ColliderEvent& event) = 0;
  // The world goes away before the listener: forget it.
  virtual void PhysicsWorldDestroyed() {}
};

class PhysicsWorld {
 public:
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();
  static constexpr float kMaxRayLength = 100000.f;  // longer (and infinite) rays are cut here

  // Creates the scene's world (owned by the scene, gone with it), hangs it on the scene as a
  // service, syncs it in the PhysicsSync stage and takes in the colliders already live.
  // Calling it again returns the same world.
  static PhysicsWorld& Install(Scene& scene);
  // The scene's world, or null when none was installed.
  static PhysicsWorld* Of(const Scene& scene);

  explicit PhysicsWorld(Scene* scene);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // ---- ray casts
  // Nearest hit along `direction` (normalised here) within `maxDistance` units on the layers of
  // `mask`. A zero or non-finite direction, a non-finite origin or a negative or NaN distance
  // logs a warning and hits nothing. A ray that starts inside a box does not hit that box.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                    LayerMask mask = kDefaultRaycastLayers,
                                    QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider the ray meets (its nearest point on each), nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                     LayerMask mask = kDefaultRaycastLayers,
                                     QueryTriggers triggers = QueryTriggers::Collide);

  // ---- overlaps
  // Colliders on the layers of `mask` whose bounds touch `bounds`, appended to `out`.
  void CollidersInBounds(const Bounds& bounds, LayerMask mask, std::vector<Collider*>& out,
                         QueryTriggers triggers = QueryTriggers::Collide);

  // ---- the layer table: which layers a character mover on one layer collides with
  // Symmetric. A new world copies the project's matrix (Layers::DefaultCollide, which the game
  // sets up at start-up); changes here touch this world only.
  bool LayersCollide(int a, int b) const;
  void SetLayersCollide(int a, int b, bool collide);
  LayerMask CollisionMask(int layer) const;

  // ---- bookkeeping
  // Brings every collider to its node's current pose and layer now.
  void SyncTransforms();
  size_t colliderCount() const { return colliders_.size(); }
  const std::vector<Collider*>& colliders() const { return colliders_; }
  void AddListener(ColliderListener* listener);
  void RemoveListener(ColliderListener* listener);
  Scene* scene() const { return scene_; }

  // The Bullet world, for sweeps and contact tests of the character mover.
  btCollisionWorld& bullet() const;

 private:
  friend class Collider;
  struct Impl;
  void Add(Collider* c);
  void Remove(Collider* c);
  void SyncOne(Collider* c);
  void Notify(const ColliderEvent& e);
  void SyncIfStale();
  bool ValidRay(const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& unitDir, float& length) const;
  void TakeInLiveColliders();

  Scene* scene_ = nullptr;
  std::unique_ptr<Impl> impl_;
  std::vector<Collider*> colliders_;
  std::vector<Collider*> fresh_;  // added since the last full sync
  std::vector<ColliderListener*> listeners_;
  std::array<LayerMask, Layers::kCount> layerMatrix_{};
  size_t membershipChanges_ = 0;  // adds and removes since the last sync
  size_t rebalanceDebt_ = 0;      // reinsertion passes owed to the tree
  uint64_t changedFrame_ = ~0ull;  // the frame colliders last came or went in
  static constexpr size_t kRebalancePassesPerSync = 192;
  static constexpr size_t kMaxRebalanceDebt = 1024;
  uint64_t syncedFrame_ = ~0ull;
  uint64_t syncedStep_ = ~0ull;
  int syncHook_ = 0;
};

}  // namespace engine
