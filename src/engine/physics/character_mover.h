#pragma once
// The capsule character mover: moves its node through the world by sweeps, sliding along walls
// and furniture, climbing ledges up to `stepOffset` and stopping on floors. It never ends a move
// inside geometry, however long the move.
//
// It is a collider too (its capsule, on its node's layer), so rays can hit it. It collides with
// the layers the physics world's layer table gives its node's layer, and never with triggers.
#include <cstdint>
#include <memory>

#include "engine/physics/collider.h"

class btConvexShape;

namespace engine {

enum CollisionFlags : uint32_t {
  kCollidedNone = 0,
  kCollidedSides = 1u << 0,  // a wall, a steep slope or a ledge too high to climb
  kCollidedAbove = 1u << 1,  // a ceiling
  kCollidedBelow = 1u << 2,  // something under the capsule: it stands
};

class CharacterMover : public Behaviour<CharacterMover, Collider> {
 public:
  CharacterMover();
  CharacterMover(const CharacterMover& other);
  ~CharacterMover() override;

  // ---- settings (read at each Move; the node's scale does not change the capsule)
  float radius = 0.5f;      // units
  float height = 2.f;       // end to end, both caps included; at least 2 × radius
  Vec3 center{0.f};         // capsule centre in the node's local space
  float stepOffset = 0.3f;  // highest ledge climbed by walking into it, units
  float slopeLimit = 45.f;  // steepest walkable slope, degrees
  float skinWidth = 0.08f;  // gap kept between the capsule and what it touches, units

  // ---- moving
  // Moves by `displacement` (world units, not per second) and returns the CollisionFlags met.
  // Long moves are cut into pieces no longer than the radius, so each piece can climb a step.
  // A non-finite displacement, or a mover that is not active, logs a warning and moves nothing.
  uint32_t Move(const Vec3& displacement);
  bool isGrounded() const { return (flags_ & kCollidedBelow) != 0; }
  uint32_t collisionFlags() const { return flags_; }
  Vec3 velocity() const { return velocity_; }  // of the last Move, units per second of game time

  void AppendWorldTriangles(std::vector<Vec3>&, std::vector<uint32_t>&) const override {}

 protected:
  std::shared_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return center; }
  bool scalesWithNode() const override { return false; }

 private:
  struct Shape {
    float radius, height, skin;
  };
  struct Hit {
    float distance;  // along the sweep, units
    Vec3 normal;
    Vec3 point;
  };
  Shape Effective() const;
  void EnsureShapes();
  bool Sweep(const Vec3& from, const Vec3& delta, Hit& hit) const;
  Vec3 Depenetrate(Vec3 c, uint32_t& flags) const;
  Vec3 MoveChunk(Vec3 c, const Vec3& d, uint32_t& flags) const;
  Vec3 SlideSideways(Vec3 c, const Vec3& d, float footY, uint32_t& flags) const;
  Vec3 SettleDown(Vec3 c, float drop, uint32_t& flags, float& standY) const;
  Vec3 SurfaceNormal(const Vec3& c, const Hit& hit) const;

  std::unique_ptr<btConvexShape> sweepShape_;  // the capsule grown by the skin
  Shape built_{0, 0, -1};
  uint32_t flags_ = kCollidedNone;
  Vec3 velocity_{0.f};
};

}  // namespace engine
