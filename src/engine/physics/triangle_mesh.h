#pragma once
// A plain indexed triangle mesh: the input of mesh colliders and of the navigation mesh.
// The renderer's procedural meshes and tests fill one the same way.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct TriangleMesh {
  std::vector<Vec3> positions;    // local space
  std::vector<uint32_t> indices;  // three per triangle

  size_t triangleCount() const { return indices.size() / 3; }
  // Empty when the mesh is usable; otherwise what is wrong with it (for the log).
  std::string Validate() const;

  // An axis-aligned box centred on `center`, faces wound counter-clockwise seen from outside
  // in a right-handed frame (outward normals by the cross product of the first two edges).
  static TriangleMesh Box(const Vec3& center, const Vec3& size);
  // A single quad in the xz-plane at height y, facing up.
  static TriangleMesh Quad(const Vec3& center, float sizeX, float sizeZ);
};

}  // namespace engine
