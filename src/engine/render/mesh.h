#pragma once
// Meshes made by code: primitives (box, plane, cylinder, sphere, capsule) and compositions of
// them, with normals and UVs. A mesh is immutable once built and shared by every renderer that
// shows it, which is what lets the renderer draw all of them in one instanced call.
//
// Winding: a triangle (a, b, c) faces the side that cross(b - a, c - a) points to.
// UVs: boxes and planes run in world units (one texture repeat per unit before the material's
// tiling), curved primitives run 0..1 around and along.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Aabb {
  Vec3 min{0.f};
  Vec3 max{0.f};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool empty() const { return max.x < min.x; }
  void Grow(const Vec3& p);
  // The box around this one carried through `m` (an affine transform).
  Aabb Transformed(const Mat4& m) const;
  static Aabb Empty() { return {Vec3(1e30f), Vec3(-1e30f)}; }
};

struct Vertex {
  Vec3 position{0.f};
  Vec3 normal{0.f, 1.f, 0.f};
  Vec2 uv{0.f};
};

// A skinned vertex follows two bones; the weights sum to one.
struct SkinWeight {
  uint8_t bones[4] = {0, 0, 0, 0};  // the first two are used; four keep the GPU layout aligned
  float weights[2] = {1.f, 0.f};
};
static_assert(sizeof(SkinWeight) == 12, "the skin buffer layout expects 12 bytes");

struct Skeleton;

class Mesh {
 public:
  Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::string name = "");
  // A skinned mesh: one weight per vertex, over `skeleton`.
  Mesh(std::vector<Vertex> vertices, std::vector<uint32_t> indices, std::string name, std::vector<SkinWeight> skin,
       std::shared_ptr<const Skeleton> skeleton);

  const std::vector<Vertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  size_t triangleCount() const { return indices_.size() / 3; }
  const Aabb& bounds() const { return bounds_; }  // local space
  const std::string& name() const { return name_; }
  uint64_t id() const { return id_; }  // unique per mesh in the process; the GPU cache key
  bool skinned() const { return skeleton_ != nullptr; }
  const std::vector<SkinWeight>& skin() const { return skin_; }  // empty unless skinned
  const std::shared_ptr<const Skeleton>& skeleton() const { return skeleton_; }

 private:
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  Aabb bounds_;
  std::string name_;
  uint64_t id_;
  std::vector<SkinWeight> skin_;
  std::shared_ptr<const Skeleton> skeleton_;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Builds one mesh from parts; each primitive is centred on the origin of its transform.
class MeshBuilder {
 public:
  explicit MeshBuilder(std::string name = "") : name_(std::move(name)) {}

  // ---- primitives (sizes in units; segment counts are clamped to sane minimums)
  MeshBuilder& Box(const Vec3& size, const Mat4& transform = Mat4(1.f));
  // A quad in the XZ plane facing +y.
  MeshBuilder& Plane(const Vec2& size, const Mat4& transform = Mat4(1.f));
  // Along y, capped at both ends.
  MeshBuilder& Cylinder(float radius, float height, int segments = 16, const Mat4& transform = Mat4(1.f));
  MeshBuilder& Sphere(float radius, int segments = 16, int rings = 12, const Mat4& transform = Mat4(1.f));
  // Along y; `height` is the full height including the two hemispheres (at least 2 * radius).
  MeshBuilder& Capsule(float radius, float height, int segments = 16, const Mat4& transform = Mat4(1.f));
  // ---- composition
  MeshBuilder& Append(const Mesh& mesh, const Mat4& transform = Mat4(1.f));
  // Faces pointing inward instead (a room seen from inside a box).
  MeshBuilder& FlipLastPart();

  bool empty() const { return indices_.empty(); }
  MeshPtr Build() const;

 private:
  void BeginPart() { partStart_ = static_cast<uint32_t>(vertices_.size()); partIndexStart_ = indices_.size(); }
  void Quad(const Mat4& t, Vec3 origin, Vec3 du, Vec3 dv, Vec2 uvSize);
  MeshBuilder& Rounded(float radius, float stretch, int segments, int ringsPerHalf, const Mat4& t);
  void AddVertex(const Mat4& t, const glm::mat3& normalMatrix, Vec3 p, Vec3 normal, Vec2 uv);
  void AddTriangle(uint32_t a, uint32_t b, uint32_t c);

  std::string name_;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  uint32_t partStart_ = 0;
  size_t partIndexStart_ = 0;
};

}  // namespace engine
