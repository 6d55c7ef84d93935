#pragma once
// Point and spot lights. A light lights only the layers in its culling mask, fades to nothing
// at its range, and takes part while the component is enabled and its node active.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/render/render_slot.h"

namespace engine {

enum class LightType { Point, Spot };

class Light : public Behaviour<Light> {
 public:
  LightType type = LightType::Point;
  float range = 10.f;             // units; no light reaches past it
  float intensity = 1.f;          // multiplies the colour
  Color color = kWhite;           // sRGB
  float spotAngle = 30.f;         // degrees, the full cone (spot lights point along the node's +z)
  float spotSoftness = 0.3f;      // fraction of the cone's half-angle over which the edge fades
  LayerMask cullingMask = Layers::kAll;

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;

 private:
  friend class Renderer;
  RenderSlot slot_;
};

}  // namespace engine
