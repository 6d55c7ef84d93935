#pragma once
// Point and spot lights. A light lights only the layers in its culling mask, fades to nothing
// at its range, and takes part while the component is enabled and its node active. A light
// whose baking output says it is fully baked leaves renderers drawn with a light map alone:
// their map already holds its light.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/render/render_slot.h"

namespace engine {

enum class LightType { Point, Spot };

// How a light's contribution was baked. Bake types are flags, so a mask can select several.
enum class LightmapBakeType : int { Mixed = 1, Baked = 2, Realtime = 4 };
enum class MixedLightingMode : int { IndirectOnly = 0, Subtractive = 1, Shadowmask = 2 };

// What the light baker recorded for a light; records hand these numbers back unchanged, so an
// unknown value survives a round trip.
struct LightBakingOutput {
  int probeOcclusionLightIndex = -1;
  int occlusionMaskChannel = -1;  // channel of the shadow mask, -1 for none
  int lightmapBakeType = static_cast<int>(LightmapBakeType::Realtime);
  int mixedLightingMode = static_cast<int>(MixedLightingMode::IndirectOnly);
  bool isBaked = false;
  bool operator==(const LightBakingOutput&) const = default;
  // Its light is already in the light maps: renderers drawn with one skip it.
  bool fullyBaked() const { return isBaked && lightmapBakeType == static_cast<int>(LightmapBakeType::Baked); }
};

class Light : public Behaviour<Light> {
 public:
  LightType type = LightType::Point;
  float range = 10.f;             // units; no light reaches past it
  float intensity = 1.f;          // multiplies the colour
  Color color = kWhite;           // sRGB
  float spotAngle = 30.f;         // degrees, the full cone (spot lights point along the node's +z)
  float spotSoftness = 0.3f;      // fraction of the cone's half-angle over which the edge fades
  LayerMask cullingMask = Layers::kAll;
  LightBakingOutput bakingOutput;

  void OnEnable() override;
  void OnDisable() override;
  ~Light() override;

 private:
  friend class Renderer;
  RenderSlot slot_;
};

}  // namespace engine
