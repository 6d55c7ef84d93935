#pragma once
// Shows a mesh with a material at its node. Shared meshes and materials are what the renderer
// batches on: renderers with the same pair are drawn in one instanced call.
#include <vector>

#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_slot.h"

namespace engine {

class MeshRenderer : public Behaviour<MeshRenderer> {
 public:
  MeshPtr mesh;
  MaterialPtr material;  // shared; copy it first to change one renderer alone
  // Baked light (lightmaps.h): the entry of LightmapSettings::lightmaps() this renderer shows,
  // -1 for none, and where its mesh UVs land in that map (scale x, y, then offset x, y).
  int lightmapIndex = -1;
  Vec4 lightmapScaleOffset{1.f, 1.f, 0.f, 0.f};
  // A skinned mesh's pose: one skin matrix per bone of its skeleton (rest model space -> posed),
  // written by the animator. Until it has as many as the skeleton, the rest pose shows.
  std::vector<Mat4> boneMatrices;

  // World-space box around the mesh, recomputed only when the node's transform changed.
  const Aabb& worldBounds() const;

  void OnEnable() override;
  void OnDisable() override;
  ~MeshRenderer() override;

 private:
  friend class Renderer;
  RenderSlot slot_;
  mutable Aabb bounds_;
  mutable uint64_t boundsVersion_ = ~0ull;
  mutable const Mesh* boundsMesh_ = nullptr;
};

}  // namespace engine
