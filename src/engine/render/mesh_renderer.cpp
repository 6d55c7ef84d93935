/*
 * Keeps the component listed with its scene's renderer while enabled, and caches a world box that
 * is rebuilt when the node's transform version or the mesh pointer changes.
 */
#include "engine/render/mesh_renderer.h"

#include "engine/core/scene.h"
#include "engine/render/renderer.h"

namespace engine {

const Aabb& MeshRenderer::worldBounds() const {
  const uint64_t v = node().transformVersion();
  if (v != boundsVersion_ || mesh.get() != boundsMesh_) {
    bounds_ = mesh ? mesh->bounds().Transformed(node().localToWorld()) : Aabb{node().position(), node().position()};
    // A posed body reaches past its rest box (a stride, an arm thrown forward): cull generously.
    if (mesh && mesh->skinned()) {
      // A box with a diagonal of 2 units grows by 0.25 * 2 + 0.1 = 0.6 on every side.
      const Vec3 grow(0.25f * glm::length(bounds_.max - bounds_.min) + 0.1f);
      bounds_ = {bounds_.min - grow, bounds_.max + grow};
    }
    boundsVersion_ = v;
    boundsMesh_ = mesh.get();
  }
  return bounds_;
}

void MeshRenderer::OnEnable() {
  if (Renderer* r = Renderer::Of(scene())) r->Add(this);
}

void MeshRenderer::OnDisable() {
  if (slot_.renderer) slot_.renderer->Remove(this);
}

MeshRenderer::~MeshRenderer() {
  if (slot_.renderer) slot_.renderer->Remove(this);
}

}  // namespace engine
