/*
 * Checks indexed triangle meshes and builds boxes and quads whose triangles share corners, wound
 * so that faces point outward or up.
 */
#include "engine/physics/triangle_mesh.h"

#include <cmath>

namespace engine {

std::string TriangleMesh::Validate() const {
  if (indices.empty()) return "the mesh has no triangles";
  if (indices.size() % 3 != 0) return "index count " + std::to_string(indices.size()) + " is not a multiple of 3";
  for (size_t i = 0; i < positions.size(); ++i) {
    const Vec3& p = positions[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
      return "position " + std::to_string(i) + " is not finite";
  }
  // Empty positions need no check of their own: any index then fails here.
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] >= positions.size())
      return "index " + std::to_string(i) + " points past the " + std::to_string(positions.size()) + " positions";
  return {};
}

TriangleMesh TriangleMesh::Box(const Vec3& c, const Vec3& size) {
  const Vec3 h = size * 0.5f;
  TriangleMesh m;
  m.positions = {
      c + Vec3(-h.x, -h.y, -h.z), c + Vec3(h.x, -h.y, -h.z), c + Vec3(h.x, h.y, -h.z), c + Vec3(-h.x, h.y, -h.z),
      c + Vec3(-h.x, -h.y, h.z),  c + Vec3(h.x, -h.y, h.z),  c + Vec3(h.x, h.y, h.z),  c + Vec3(-h.x, h.y, h.z),
  };
  // Corners 0 to 3 lie at -z. Triangle 0, 2, 1 goes along +x+y, then -y, whose cross product is
  // -z, outward; one negative size component would turn every face inward.
  m.indices = {
      0, 2, 1, 0, 3, 2,  // -z
      4, 5, 6, 4, 6, 7,  // +z
      0, 4, 7, 0, 7, 3,  // -x
      1, 2, 6, 1, 6, 5,  // +x
      3, 7, 6, 3, 6, 2,  // +y
      0, 1, 5, 0, 5, 4,  // -y
  };
  return m;
}

TriangleMesh TriangleMesh::Quad(const Vec3& c, float sizeX, float sizeZ) {
  const float hx = sizeX * 0.5f, hz = sizeZ * 0.5f;
  TriangleMesh m;
  m.positions = {c + Vec3(-hx, 0, -hz), c + Vec3(hx, 0, -hz), c + Vec3(hx, 0, hz), c + Vec3(-hx, 0, hz)};
  // Triangle 0, 3, 2 runs along +z, then +x; z cross x is +y, up.
  m.indices = {0, 3, 2, 0, 2, 1};
  return m;
}

}  // namespace engine
