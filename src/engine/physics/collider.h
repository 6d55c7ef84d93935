#pragma once
// Colliders: the shapes the physics world knows, one Bullet collision object each.
//
// A collider is in the world while it is enabled and its node is active in the hierarchy;
// it follows its node (position, rotation, scale, layer) at every physics step and before the
// first query after a change. Triggers are hit by ray casts (unless the query ignores them) but
// never block a character mover and never shape the navigation mesh.
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/physics/bounds.h"
#include "engine/physics/triangle_mesh.h"

class btCollisionObject;
class btCollisionShape;

namespace engine {

class PhysicsWorld;

class Collider : public Component {
 public:
  Collider();
  Collider(const Collider& other);  // copies the settings, never the world state
  ~Collider() override;

  // ---- settings
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);

  // ---- world state
  bool inWorld() const { return world_ != nullptr; }
  PhysicsWorld* world() const { return world_; }
  const Bounds& worldBounds() const { return bounds_; }  // as of the last sync; meaningful while inWorld
  int layer() const { return layer_; }                   // the node's layer as of the last sync

  // World-space triangles of the collider's surface, appended to the arrays (indices are offset
  // by the positions already there). Outward-facing for solid shapes.
  virtual void AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const = 0;
  // Whether the triangles of AppendWorldTriangles have a reliable winding (false for authored
  // meshes, whose facing the navigation mesh then infers from the slope alone).
  virtual bool hasOutwardWinding() const { return true; }
  // Whether the collider itself reaches into `bounds`, once its world bounds do (a set of boxes
  // spread over a room does not fill its bounds).
  virtual bool ReachesInto(const Bounds&) const { return true; }

  // ---- hooks (derived colliders that override these must call them)
  void OnEnable() override;
  void OnDisable() override;

 protected:
  // The Bullet shape for the current settings at `scale` (the node's absolute world scale, or 1
  // for colliders that keep their size); null (after logging why) when the settings cannot make
  // a shape, which keeps the collider out of the world.
  // The shape may be shared with copies of the collider, as long as nothing changes it.
  virtual std::shared_ptr<btCollisionShape> BuildShape(const Vec3& scale) const = 0;
  // Offset of the shape from its node, in the node's local space.
  virtual Vec3 localCenter() const = 0;
  // Whether the node's scale scales the shape (a character capsule keeps its size).
  virtual bool scalesWithNode() const { return true; }
  // Call after changing a setting the shape depends on: the collider re-enters the world.
  void ShapeChanged();
  // Moves the Bullet object to the node's pose now (the mover does this after each move).
  void SyncNow();
  // Leaves the world at once; a derived collider whose members the shape points into calls it
  // from its destructor, before those members go.
  void LeaveWorld();
  btCollisionObject* collisionObject() const { return object_.get(); }

 private:
  friend class PhysicsWorld;
  bool ApplyPose();  // node pose -> Bullet transform, shape scale and bounds; false if the shape failed

  bool isTrigger_ = false;
  PhysicsWorld* world_ = nullptr;
  std::shared_ptr<btCollisionShape> shape_;
  std::unique_ptr<btCollisionObject> object_;
  Bounds bounds_;
  int layer_ = 0;
  uint64_t syncedVersion_ = ~0ull;
  Vec3 syncedScale_{1.f};
  size_t worldIndex_ = 0;  // slot in the world's collider list
};

// A box, centred on `center` in the node's space, `size` long on each local axis.
class BoxCollider : public Behaviour<BoxCollider, Collider> {
 public:
  BoxCollider() = default;
  BoxCollider(const Vec3& center, const Vec3& size, bool isTrigger = false);

  const Vec3& center() const { return center_; }
  void SetCenter(const Vec3& center);
  const Vec3& size() const { return size_; }
  void SetSize(const Vec3& size);

  void AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const override;
  // The eight corners in world space, as AppendWorldTriangles places them.
  void WorldCorners(Vec3 (&corners)[8]) const;

 protected:
  std::shared_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return center_; }

 private:
  Vec3 center_{0.f};
  Vec3 size_{1.f};
};

// A static triangle mesh. Clones of one collider share the mesh and its bounding volume tree.
// Triangles are two-sided for ray casts and sweeps.
class MeshCollider : public Behaviour<MeshCollider, Collider> {
 public:
  MeshCollider() = default;
  explicit MeshCollider(std::shared_ptr<const TriangleMesh> mesh, bool isTrigger = false);
  MeshCollider(const MeshCollider&) = default;
  ~MeshCollider() override;

  const std::shared_ptr<const TriangleMesh>& mesh() const { return mesh_; }
  void SetMesh(std::shared_ptr<const TriangleMesh> mesh);

  void AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const override;
  bool hasOutwardWinding() const override { return false; }

  struct SharedShape;  // the mesh's Bullet data, built once per mesh

 protected:
  std::shared_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return Vec3(0.f); }

 private:
  std::shared_ptr<const TriangleMesh> mesh_;
  mutable std::shared_ptr<SharedShape> shared_;
};

// Boxes fixed to one node, each along the node's axes, as one collider: a room's walls and
// pillars come and go with the room as one Bullet object rather than dozens, and every copy
// shares one shape. Ray casts, sweeps and the navigation mesh see the boxes, not their bounds.
class BoxSetCollider : public Behaviour<BoxSetCollider, Collider> {
 public:
  struct Box {
    Vec3 center{0.f}, size{1.f};  // in the node's space
  };
  BoxSetCollider() = default;
  explicit BoxSetCollider(std::vector<Box> boxes);
  BoxSetCollider(const BoxSetCollider& other);  // shares the boxes and their shape

  const std::vector<Box>& boxes() const;
  void SetBoxes(std::vector<Box> boxes);

  void AppendWorldTriangles(std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const override;
  // The triangles (as AppendWorldTriangles) and the eight corners of box `i` alone, in world space.
  void AppendWorldTriangles(size_t i, std::vector<Vec3>& positions, std::vector<uint32_t>& indices) const;
  void WorldCorners(size_t i, Vec3 (&corners)[8]) const;
  bool ReachesInto(const Bounds& bounds) const override;

  struct Shared;  // the boxes and their Bullet shape at the node's own scale

 protected:
  std::shared_ptr<btCollisionShape> BuildShape(const Vec3& scale) const override;
  Vec3 localCenter() const override { return Vec3(0.f); }

 private:
  std::shared_ptr<const Shared> shared_;
  // World bounds of each box, as of `boundsVersion_` of the node's transform.
  mutable std::vector<Bounds> worldBoxes_;
  mutable uint64_t boundsVersion_ = ~0ull;
};

}  // namespace engine
