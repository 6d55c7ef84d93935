#pragma once
// Baked lighting that travels with a template. A room baked on its own has light maps numbered
// from 0; once cloned into the maze those maps must join the one global list and the clone's
// renderers must point at wherever the maps landed there. The component does that by itself
// when its clone wakes, and again whenever a scene finishes loading while it is active. Nothing
// else calls it.
//
// Content (the fields the baker fills; paths run from the component's node, "" is the node itself):
//   {"type": "TemplateLightmapData",
//    "m_RendererInfo": [{"renderer": "1/Visual/Floor", "lightmapIndex": 0,
//                        "lightmapOffsetScale": [0.125, 0.1, 0, 0]}],
//    "m_Lightmaps": ["lightmaps/level0/hall"], "m_LightmapsDir": [], "m_ShadowMasks": [],
//    "m_LightInfo": [{"light": "1/Lamps/Lamp 0", "lightmapBaketype": 2, "mixedLightingMode": 0}]}
// A texture is the id of a "lightmap" asset, a procedural texture name, or null (direction and
// shadow-mask lists only). The "lightmap" asset: {"type": "lightmap", "width": w, "height": h,
// "channels": 1 or 3, "rows": [hex strings, row 0 first]} (engine/render/lightmaps.h).
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture.h"

namespace engine {
class ContentDb;
class Scene;
}  // namespace engine

namespace quarnel {

class TemplateLightmapData : public engine::Behaviour<TemplateLightmapData> {
 public:
  struct RendererInfo {
    engine::Ref<engine::MeshRenderer> renderer;  // resolved from rendererPath in each clone
    std::string rendererPath;                    // authored: from this node to the renderer's node
    int lightmapIndex = 0;                       // into this component's own m_Lightmaps
    engine::Vec4 lightmapOffsetScale{1.f, 1.f, 0.f, 0.f};  // scale x, y, offset x, y within that map
  };
  struct LightInfo {
    engine::Ref<engine::Light> light;  // resolved from lightPath in each clone
    std::string lightPath;
    int lightmapBaketype = static_cast<int>(engine::LightmapBakeType::Baked);  // engine::LightmapBakeType
    int mixedLightingMode = static_cast<int>(engine::MixedLightingMode::IndirectOnly);
  };

  // ---- baked data (authored with the template)
  std::vector<RendererInfo> m_RendererInfo;      // one per renderer that uses baked light
  std::vector<engine::BitmapPtr> m_Lightmaps;    // colour maps
  std::vector<engine::BitmapPtr> m_LightmapsDir; // direction maps; shorter or with nulls: non-directional
  std::vector<engine::BitmapPtr> m_ShadowMasks;  // used only when exactly as many as m_Lightmaps
  std::vector<LightInfo> m_LightInfo;            // lights whose baking state is restored

  // ---- merging
  // Adds the maps the global list lacks (a clone of a template seen before adds nothing), sets
  // the global mode, and points the renderers and lights at the merged list.
  void Init();
  // Renderer i of `infos` gets the global index lightmapOffsetIndex[infos[i].lightmapIndex] and
  // its scale and offset; each light gets a baked output with the recorded bake type and mode.
  static void ApplyRendererInfo(const std::vector<RendererInfo>& infos, const std::vector<int>& lightmapOffsetIndex,
                                const std::vector<LightInfo>& lightsInfo);
  void OnSceneLoaded(engine::Scene& scene);

  // ---- lifecycle
  void Awake() override;      // resolves the paths in this clone, then Init
  void OnEnable() override;   // subscribes OnSceneLoaded
  void OnDisable() override;  // unsubscribes
  ~TemplateLightmapData() override;

 private:
  // A clone starts unsubscribed, whatever its source was.
  struct Subscription {
    int id = 0;
    Subscription() = default;
    Subscription(const Subscription&) {}
    Subscription& operator=(const Subscription&) { return *this; }
  };
  void ResolveReferences();
  Subscription sceneLoaded_;
};

// The asset type "lightmap" and the component "TemplateLightmapData".
void RegisterTemplateLightmapData(engine::ContentDb& db);

}  // namespace quarnel
