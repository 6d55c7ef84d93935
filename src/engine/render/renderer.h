#pragma once
// The renderer service: a forward renderer drawn in the scene's Render stage.
//
//   Renderer& r = Renderer::Install(scene, device);   // device null: plan frames only (headless)
//   r.settings().fogEnd = 18;
//   const FramePlan& plan = r.BuildFrame();            // or let the Render hook run it
//
// Each frame: the active camera; culling of renderers against the view frustum and the fog's
// end; the lights that touch the view (nearest first, up to the quality's limit); for each
// visible renderer the brightest lights that reach it and light its layer; instanced batches of
// renderers sharing a mesh, a material and a light map; the post-processing uniforms of the camera; then the
// device draws the view into an offscreen target, runs the post pass and draws the UI list.
#include <memory>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/inspection.h"
#include "engine/core/layers.h"
#include "engine/render/frame_plan.h"

namespace engine {

class Scene;
class MeshRenderer;
class Light;
class Camera;

// The look of the space around the lights.
struct RenderSettings {
  Color ambient{0.045f, 0.045f, 0.05f, 1.f};  // sRGB; dim, so unlit areas fall toward darkness
  bool fog = true;
  Color fogColor{0.f, 0.f, 0.f, 1.f};  // sRGB
  float fogStart = 4.f;                // units from the camera where fog begins
  float fogEnd = 24.f;                 // fully fogged (and culled) beyond this
};

// Scripts read the last frame's figures as "Renderer.drawCalls", "Renderer.batches",
// "Renderer.objectsVisible", "Renderer.lightsVisible", "Renderer.lightmapped", "Renderer.skinned",
// "Renderer.qualityLevel" (window runs).
class Renderer : public Handled, public Inspectable {
 public:
  static Renderer& Install(Scene& scene, RenderDevice* device = nullptr);
  static Renderer* Of(const Scene& scene);
  explicit Renderer(Scene* scene);
  ~Renderer() override;

  // ---- settings
  RenderSettings& settings() { return settings_; }
  void SetDevice(RenderDevice* device) { device_ = device; }
  RenderDevice* device() const { return device_; }
  void SetViewportSize(Vec2 pixels) { viewport_ = pixels; }
  Vec2 viewportSize() const { return viewport_; }

  // ---- frames
  const FramePlan& BuildFrame();
  void RenderFrame();  // the Render stage: build, then submit to the device with the UI list
  const FramePlan& lastFrame() const { return plan_; }
  const FrameStats& stats() const { return plan_.stats; }
  Camera* activeCamera() const;

  // ---- registration (by the components, as they are enabled and disabled)
  void Add(MeshRenderer* r);
  void Remove(MeshRenderer* r);
  void Add(Light* l);
  void Remove(Light* l);
  void Add(Camera* c);
  void Remove(Camera* c);
  size_t rendererCount() const { return renderers_.size(); }
  size_t lightCount() const { return lights_.size(); }

  void Inspect(FieldList& fields) override;

 private:
  struct VisibleItem {
    uint64_t key;
    float distance;
    const MeshRenderer* renderer;
    int lightmap;  // usable light-map index, or -1
  };
  template <class T>
  void AddTo(std::vector<T*>& list, T* item);
  template <class T>
  void SwapRemove(std::vector<T*>& list, T* item);
  void CollectLights(const QualitySettings& q);
  void AssignLights(DrawInstance& inst, const Aabb& bounds, int layer, int maxLights, bool lightmapped);
  void SyncLightmaps();
  int LightmapOf(const MeshRenderer& r) const;

  Scene* scene_;
  RenderDevice* device_ = nullptr;
  RenderSettings settings_;
  Vec2 viewport_{1280.f, 720.f};
  std::vector<MeshRenderer*> renderers_;
  std::vector<Light*> lights_;
  std::vector<Camera*> cameras_;
  int hook_ = 0;
  FramePlan plan_;
  // Scratch reused across frames so a steady frame allocates nothing.
  std::vector<VisibleItem> items_;
  struct FrameLight {
    const Light* light;
    Vec3 position;
    float range;
    float brightness;
    LayerMask mask;
    bool fullyBaked;  // already in the light maps
  };
  std::vector<FrameLight> frameLights_;
  std::vector<std::pair<float, int>> candidates_;
};

}  // namespace engine
