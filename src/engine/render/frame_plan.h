#pragma once
// One frame of the 3D view as the CPU prepares it: culled objects grouped into instanced
// batches, the lights each instance uses, and every uniform the shaders will receive. A device
// only uploads and draws it, so everything here can be checked without a GL context.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/post_processing.h"
#include "engine/render/quality.h"
#include "engine/render/texture.h"

namespace engine {

inline constexpr int kMaxLightsPerObject = 8;
inline constexpr int kMaxFrameLights = 64;  // the shader's light array

// One light as the lit shader sees it (all linear, world space).
struct GpuLight {
  Vec4 positionRange{0.f};   // xyz position, w range
  Vec4 colorInner{0.f};      // rgb colour x intensity, w cos of the inner cone (spot)
  Vec4 directionOuter{0.f};  // xyz spot direction, w cos of the outer cone; -2 for point lights
};

struct DrawInstance {
  Mat4 model{1.f};
  uint32_t lights[2] = {0, 0};  // up to 8 indices into FramePlan::lights, 8 bits each
  uint32_t lightCount = 0;
  uint32_t layer = 0;
  Vec4 lightmapScaleOffset{1.f, 1.f, 0.f, 0.f};  // mesh UV * xy + zw = light-map UV
};
static_assert(sizeof(DrawInstance) == 96, "the instance buffer layout expects 96 bytes");

struct DrawBatch {
  MeshPtr mesh;
  const Material* material = nullptr;
  uint32_t firstInstance = 0;
  uint32_t instanceCount = 0;
  bool transparent = false;
  int lightmapIndex = -1;  // into FramePlan::lightmaps; -1 draws without baked light
  int firstBone = -1;      // skinned: its skin matrices start here in FramePlan::bones (one instance)
  int boneCount = 0;
};

// A light map as the lit shader samples it.
struct FrameLightmap {
  BitmapPtr color;      // sRGB baked light
  BitmapPtr direction;  // null unless the mode is combined directional and the entry has one
};

struct FrameUniforms {
  Mat4 view{1.f}, projection{1.f}, viewProjection{1.f};
  Vec3 cameraPosition{0.f};
  Vec3 ambient{0.f};         // linear
  Vec3 fogColor{0.f};        // linear
  float fogStart = 0.f, fogEnd = 0.f;
  bool fog = false;
};

struct FrameStats {
  int drawCalls = 0;        // every draw call of the frame: 3D batches, the post pass, the UI
  int batches = 0;          // instanced 3D draw calls
  int uiDrawCalls = 0;
  int objectsTotal = 0;     // renderers registered
  int objectsVisible = 0;   // after culling
  int objectsCulled = 0;
  int lightsTotal = 0;
  int lightsVisible = 0;    // lights whose range touches the view
  int lightAssignments = 0; // sum over instances of the lights each uses
  int lightmapped = 0;      // instances drawn with a light map
  uint64_t triangles = 0;
  int skinned = 0;          // skinned bodies drawn (one call each)
};

struct FramePlan {
  bool hasCamera = false;
  Vec2 viewportPixels{0.f};  // the window's drawable size
  Color clearColor{0.f, 0.f, 0.f, 1.f};  // linear
  FrameUniforms frame;
  PostUniforms post;
  QualitySettings quality;
  std::vector<GpuLight> lights;
  std::vector<DrawInstance> instances;
  std::vector<Mat4> bones;  // skin matrices of the skinned batches
  std::vector<DrawBatch> batches;  // opaque first (sorted by shader, material, light map, mesh), then transparent far to near
  std::vector<FrameLightmap> lightmaps;  // the light-map list, re-read only when it changed
  uint64_t lightmapsRevision = 0;
  FrameStats stats;
};

struct UiDrawList;

// What draws a plan (the GL device); the renderer runs without one in headless runs and tests.
class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  // Whether the device can give the scene a high-dynamic-range target at the plan's quality.
  virtual bool hdrTargetAvailable(const QualitySettings& quality) const = 0;
  virtual void Submit(const FramePlan& plan, const UiDrawList* ui) = 0;
};

}  // namespace engine
