#pragma once
// Our light baker: ambient occlusion and the direct light of a template's own point lights,
// shadowed by the template's geometry, baked onto chosen faces of its renderers and recorded
// in a TemplateLightmapData on the template, with those lights marked as baked.
//
// Only one face direction per renderer is baked (the floor's top, the ceiling's underside): the
// engine's boxes and planes start every face's UVs at 0, so other faces of the same mesh would
// land on the same texels.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/math.h"
#include "world/template_lightmap_data.h"

namespace quarnel::baking {

struct BakeSettings {
  float texelsPerUnit = 4.f;  // mesh UVs run in units, so this is texels per unit of surface
  int maxSize = 64;           // edge of a map, texels
  int rays = 48;              // occlusion rays per texel
  float occlusionDistance = 1.2f;  // units; farther geometry does not occlude
  float sky = 0.10f;          // linear light reaching an unoccluded texel from everywhere
};

struct Surface {
  std::string rendererPath;  // from the template's root
  engine::Vec3 facing;       // the face direction to bake, in template space
};

struct BakeResult {
  int texelsBaked = 0;
  int lightsBaked = 0;
};

// Replaces any TemplateLightmapData on `root`. Surfaces that find no renderer or no face are
// skipped with a warning.
BakeResult Bake(engine::Node& root, const std::vector<Surface>& surfaces, const BakeSettings& settings = {});

// The component as content JSON, and its maps as "lightmap" assets with ids `idPrefix`/N.
nlohmann::ordered_json ComponentJson(const TemplateLightmapData& data, const std::string& idPrefix);
std::vector<nlohmann::ordered_json> LightmapAssets(const TemplateLightmapData& data, const std::string& idPrefix);

}  // namespace quarnel::baking
