/*
 * Turns the scene's enabled mesh renderers, lights and cameras into one FramePlan per frame and
 * hands it to the render device. Components sit in three lists, and each one's slot records which
 * renderer holds it. BuildFrame works in a fixed order: light maps, camera uniforms, lights in
 * view, culling, sorting, then batches, with each step reading what earlier ones left in plan_.
 * RenderFrame, run by the scene's Render hook, builds the plan and then adds the UI list. The plan
 * and the scratch lists are members rewritten in place, so a returned plan holds only until the
 * next build.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/frustum.h"
#include "engine/render/light.h"
#include "engine/render/lightmaps.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/skeleton.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

namespace {

// Owns the renderer on behalf of the scene: it sits on the root, whose components go last when
// the scene is torn down, after every renderer, light and camera below.
class RendererHost : public Component {
 public:
  std::unique_ptr<Renderer> renderer;
  ~RendererHost() override { renderer.reset(); }
  std::string TypeName() const override { return "RendererHost"; }
};

}  // namespace

// Calling this again on the same scene returns the renderer already there. A null device leaves
// the current one in place, so a later call without a device does not detach it.
Renderer& Renderer::Install(Scene& scene, RenderDevice* device) {
  Renderer* r = Of(scene);
  if (!r) {
    auto* host = scene.root().AddComponent<RendererHost>();
    host->renderer = std::make_unique<Renderer>(&scene);
    r = host->renderer.get();
  }
  if (device) r->SetDevice(device);
  return *r;
}

Renderer* Renderer::Of(const Scene& scene) { return scene.GetService<Renderer>(); }

// A null scene is allowed: nothing is registered or hooked, and frames are planned only when
// BuildFrame or RenderFrame is called directly.
Renderer::Renderer(Scene* scene) : scene_(scene) {
  if (!scene_) return;
  scene_->SetService<Renderer>(this);
  hook_ = scene_->AddStageHook(Stage::Render, "render", [this] { RenderFrame(); });
  scene_->inspection().Register("Renderer", this);
  // Components enabled before the renderer existed join now.
  for (auto* c : scene_->root().GetComponentsInChildren<MeshRenderer>()) if (c->isActiveAndEnabled()) Add(c);
  for (auto* c : scene_->root().GetComponentsInChildren<Light>()) if (c->isActiveAndEnabled()) Add(c);
  for (auto* c : scene_->root().GetComponentsInChildren<Camera>()) if (c->isActiveAndEnabled()) Add(c);
}

// Components may outlive the renderer, so their slots are cleared first; otherwise they would keep
// a pointer to freed memory. The hook has to go too, because its lambda captured this.
Renderer::~Renderer() {
  for (auto* c : renderers_) c->slot_.renderer = nullptr;
  for (auto* c : lights_) c->slot_.renderer = nullptr;
  for (auto* c : cameras_) c->slot_.renderer = nullptr;
  if (scene_) {
    scene_->RemoveStageHook(hook_);
    scene_->inspection().Unregister("Renderer", this);
    // Another renderer may have taken over the service since, and its entry must stay.
    if (scene_->GetService<Renderer>() == this) scene_->SetService<Renderer>(nullptr);
  }
}

template <class T>
void Renderer::AddTo(std::vector<T*>& list, T* item) {
  // Adding twice is harmless. The constructor's sweep relies on this if a component has already
  // joined.
  if (item->slot_.renderer == this) return;
  item->slot_.renderer = this;
  item->slot_.index = list.size();
  list.push_back(item);
}

// Removes in constant time by moving the last item into the gap, so list order is not kept.
// Removing A from [A, B, C] gives [C, B], and C's index changes from 2 to 0. When the item is
// itself the last, it is written over itself and popped.
template <class T>
void Renderer::SwapRemove(std::vector<T*>& list, T* item) {
  RenderSlot& slot = item->slot_;
  // An item that was never added, or was already removed, fails this test and the list stays
  // untouched.
  if (slot.renderer != this || slot.index >= list.size() || list[slot.index] != item) return;
  T* last = list.back();
  list[slot.index] = last;
  last->slot_.index = slot.index;
  list.pop_back();
  slot.renderer = nullptr;
}

void Renderer::Add(MeshRenderer* r) { AddTo(renderers_, r); }
void Renderer::Remove(MeshRenderer* r) { SwapRemove(renderers_, r); }
void Renderer::Add(Light* l) { AddTo(lights_, l); }
void Renderer::Remove(Light* l) { SwapRemove(lights_, l); }
// The slot's index is left unset here: erasing from the middle shifts later cameras, so a stored
// position would go stale.
void Renderer::Add(Camera* c) {
  if (c->slot_.renderer == this) return;
  c->slot_.renderer = this;
  cameras_.push_back(c);
}
void Renderer::Remove(Camera* c) {
  // Cameras keep their order: the first registered wins a tie of depth.
  auto it = std::find(cameras_.begin(), cameras_.end(), c);
  if (it != cameras_.end()) cameras_.erase(it);
  c->slot_.renderer = nullptr;
}

// The strict comparison keeps the earlier camera on a tie: depths 0, 1, 1 pick the second camera.
// Returns null when no camera is registered.
Camera* Renderer::activeCamera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras_)
    if (!best || c->depth > best->depth) best = c;
  return best;
}

// Needs the camera and fog fields of plan_.frame already filled in. Fills plan_.lights for the
// device and frameLights_ for AssignLights in step, so one index names the same light in both.
void Renderer::CollectLights(const QualitySettings& q) {
  frameLights_.clear();
  plan_.lights.clear();
  const Frustum frustum = Frustum::FromViewProjection(plan_.frame.viewProjection);
  const Vec3 eye = plan_.frame.cameraPosition;
  struct Candidate {
    float distance;
    const Light* light;
  };
  static thread_local std::vector<Candidate> found;
  found.clear();
  for (const Light* l : lights_) {
    if (l->range <= 0 || l->intensity <= 0) continue;
    const Vec3 p = l->node().position();
    if (!frustum.Intersects(p, l->range)) continue;
    const float d = glm::length(p - eye);
    if (plan_.frame.fog && d - l->range > plan_.frame.fogEnd) continue;  // lights only what fog hides
    found.push_back({d, l});
  }
  // Counted before the cut below, so this figure can exceed the number of lights in the plan.
  plan_.stats.lightsVisible = static_cast<int>(found.size());
  const size_t keep = std::min<size_t>({found.size(), static_cast<size_t>(q.maxFrameLights),
                                        static_cast<size_t>(kMaxFrameLights)});
  // Only the nearest `keep` lights need ordering; the rest are dropped, so a full sort would be
  // wasted work.
  std::partial_sort(found.begin(), found.begin() + keep, found.end(),
                    [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
  for (size_t i = 0; i < keep; ++i) {
    const Light* l = found[i].light;
    const Vec3 p = l->node().position();
    const Color lin = SrgbToLinear(l->color);
    GpuLight g;
    g.positionRange = Vec4(p, l->range);
    g.colorInner = Vec4(Vec3(lin) * l->intensity, 0.f);
    // An outer value of -2 lies below any cosine, which sets lights without a cone apart from
    // spots.
    g.directionOuter = Vec4(0, 0, 1, -2.f);
    if (l->type == LightType::Spot) {
      // Cone limits are stored as cosines of half angles. A spotAngle of 60 with softness 0.5
      // gives an outer half angle of 30 degrees (0.866) and an inner one of 15 (0.966). Softness 0
      // makes the two equal, a hard edge.
      const float half = glm::radians(std::clamp(l->spotAngle, 1.f, 179.f)) * 0.5f;
      const float inner = half * (1.f - std::clamp(l->spotSoftness, 0.f, 1.f));
      g.directionOuter = Vec4(l->node().forward(), std::cos(half));
      g.colorInner.w = std::cos(inner);
    }
    plan_.lights.push_back(g);
    // Brightness is the strongest linear colour channel times intensity, a single number by which
    // AssignLights can rank lights.
    frameLights_.push_back({l, p, l->range, l->intensity * std::max({lin.r, lin.g, lin.b}), l->cullingMask,
                            l->bakingOutput.fullyBaked()});
  }
}

// Picks the strongest lights for one object and packs their indices into the instance. A light
// must share the object's layer and its range must touch the bounds.
void Renderer::AssignLights(DrawInstance& inst, const Aabb& bounds, int layer, int maxLights, bool lightmapped) {
  candidates_.clear();
  const LayerMask bit = 1u << static_cast<unsigned>(layer);
  const Vec3 c = bounds.center();
  for (size_t i = 0; i < frameLights_.size(); ++i) {
    const FrameLight& fl = frameLights_[i];
    if (!(fl.mask & bit)) continue;
    if (lightmapped && fl.fullyBaked) continue;  // its light is in the map already
    if (!SphereIntersectsAabb(fl.position, fl.range, bounds)) continue;
    const Vec3 q = glm::clamp(fl.position, bounds.min, bounds.max);
    // The distance used for ranking is that to the nearest point of the box plus a quarter of that
    // to its centre, so lights touching the same large box still differ. With 2 to the box and 4
    // to the centre, d is 3; at range 10 the falloff is 0.7, and brightness 2 scores about 2 *
    // 0.49 = 0.98.
    const float d = glm::length(q - fl.position) + 0.25f * glm::length(c - fl.position);
    const float falloff = std::max(0.f, 1.f - d / fl.range);
    // Scores are negated so that an ascending sort puts the strongest first. Equal scores fall
    // back to the lower index, which is the light nearer the camera.
    candidates_.push_back({-fl.brightness * falloff * falloff - 1e-6f, static_cast<int>(i)});
  }
  const size_t n = std::min(candidates_.size(), static_cast<size_t>(maxLights));
  std::partial_sort(candidates_.begin(), candidates_.begin() + n, candidates_.end());
  inst.lights[0] = inst.lights[1] = 0;
  // Each index takes one byte, four to a word: the sixth light (k = 5) goes into lights[1],
  // shifted by 8 bits. The words must start at zero because the bytes are OR-ed in.
  for (size_t k = 0; k < n; ++k) inst.lights[k / 4] |= static_cast<uint32_t>(candidates_[k].second) << (8 * (k % 4));
  inst.lightCount = static_cast<uint32_t>(n);
}

// Rebuilds the plan's list only when the settings' revision has changed. Direction maps are passed
// on only in CombinedDirectional mode, and are null otherwise.
void Renderer::SyncLightmaps() {
  if (plan_.lightmapsRevision == LightmapSettings::revision()) return;
  plan_.lightmapsRevision = LightmapSettings::revision();
  const bool directional = LightmapSettings::lightmapsMode() == LightmapsMode::CombinedDirectional;
  plan_.lightmaps.clear();
  for (const LightmapData& d : LightmapSettings::lightmaps())
    plan_.lightmaps.push_back({d.lightmapColor, directional ? d.lightmapDir : nullptr});
}

// Gives -1 for an index outside the list, an entry without a colour map, or an unlit material. The
// renderer must have a material, and plan_.lightmaps must be synced first.
int Renderer::LightmapOf(const MeshRenderer& r) const {
  const int i = r.lightmapIndex;
  if (i < 0 || static_cast<size_t>(i) >= plan_.lightmaps.size() || !plan_.lightmaps[static_cast<size_t>(i)].color) return -1;
  // Baked light replaces lighting, which unlit surfaces have none of.
  return r.material->shader && r.material->shader->lit ? i : -1;
}

// Without a camera the plan has no instances, batches or lights, and plan_.frame keeps its earlier
// values, so hasCamera must be checked before using it.
const FramePlan& Renderer::BuildFrame() {
  const QualitySettings q = Quality::Settings();
  FrameStats& st = plan_.stats;
  st = FrameStats{};
  plan_.quality = q;
  plan_.viewportPixels = viewport_;
  plan_.instances.clear();
  plan_.batches.clear();
  plan_.bones.clear();
  plan_.lights.clear();
  st.objectsTotal = static_cast<int>(renderers_.size());
  st.lightsTotal = static_cast<int>(lights_.size());
  SyncLightmaps();

  Camera* cam = activeCamera();
  plan_.hasCamera = cam != nullptr;
  plan_.clearColor = SrgbToLinear(cam ? cam->clearColor : kBlack);
  const bool hdr = q.hdrTarget && device_ && device_->hdrTargetAvailable(q);
  plan_.post = ComputePostUniforms(cam ? cam->GetComponent<PostProcessing>() : nullptr, hdr);
  if (!cam) {
    st.drawCalls = 1;  // the post pass still runs over the cleared view
    return plan_;
  }

  FrameUniforms& fu = plan_.frame;
  // A viewport without height falls back to 16:9 rather than dividing by zero.
  const float aspect = viewport_.y > 0 ? viewport_.x / viewport_.y : 16.f / 9.f;
  fu.view = cam->ViewMatrix();
  fu.projection = cam->ProjectionMatrix(aspect);
  fu.viewProjection = fu.projection * fu.view;
  fu.cameraPosition = cam->node().position();
  fu.ambient = Vec3(SrgbToLinear(settings_.ambient));
  // Fog whose end is not beyond its start counts as off, which also turns off the fog culling of
  // lights and objects.
  fu.fog = settings_.fog && settings_.fogEnd > settings_.fogStart;
  fu.fogColor = Vec3(SrgbToLinear(settings_.fogColor));
  fu.fogStart = settings_.fogStart;
  fu.fogEnd = settings_.fogEnd;

  CollectLights(q);

  // ---- culling: frustum, camera layers, and the fog's end (nothing shows through full fog)
  const Frustum frustum = Frustum::FromViewProjection(fu.viewProjection);
  items_.clear();
  for (const MeshRenderer* r : renderers_) {
    if (!r->mesh || !r->material || r->mesh->indices().empty()) continue;
    const int layer = r->node().layer();
    if (!(cam->cullingMask & (1u << static_cast<unsigned>(layer)))) continue;
    const Aabb& b = r->worldBounds();
    if (!frustum.Intersects(b)) continue;
    // Fog culling measures to the nearest point of the box, so a long wall that starts close by
    // stays even if its centre lies beyond the fog. The distance stored for sorting is to the
    // centre instead.
    const Vec3 nearest = glm::clamp(fu.cameraPosition, b.min, b.max);
    const float distance = glm::length(nearest - fu.cameraPosition);
    if (fu.fog && distance > fu.fogEnd) continue;
    items_.push_back({0, glm::length(b.center() - fu.cameraPosition), r, LightmapOf(*r)});
  }
  st.objectsVisible = static_cast<int>(items_.size());
  st.objectsCulled = st.objectsTotal - st.objectsVisible;

  // ---- batching: opaque by shader, material, light map and mesh; transparent far to near
  std::sort(items_.begin(), items_.end(), [](const VisibleItem& a, const VisibleItem& b) {
    const bool ta = a.renderer->material->transparent(), tb = b.renderer->material->transparent();
    if (ta != tb) return tb;
    if (ta) return a.distance > b.distance;
    const Material* ma = a.renderer->material.get();
    const Material* mb = b.renderer->material.get();
    if (ma->shader != mb->shader) return std::less<const ShaderInfo*>()(ma->shader, mb->shader);
    if (ma != mb) return std::less<const Material*>()(ma, mb);
    if (a.lightmap != b.lightmap) return a.lightmap < b.lightmap;
    return std::less<const Mesh*>()(a.renderer->mesh.get(), b.renderer->mesh.get());
  });
  // The lower bound matters: AssignLights casts this to size_t, where a negative number would
  // become huge.
  const int maxLights = std::clamp(q.lightsPerObject, 0, kMaxLightsPerObject);
  plan_.instances.reserve(items_.size());
  for (const VisibleItem& it : items_) {
    const MeshRenderer* r = it.renderer;
    const bool transparent = r->material->transparent();
    DrawBatch* batch = plan_.batches.empty() ? nullptr : &plan_.batches.back();
    // The light map is bound per draw call (GLSL ES 3.00 cannot pick a sampler per instance),
    // so renderers in different maps split the batch; the place within the map is per instance.
    // A skinned body has its own pose, so it is a draw call of its own.
    const bool skinned = r->mesh->skinned();
    // Only the latest batch is compared, so batching depends on the sort above. Transparent
    // neighbours may still share a batch, since instances keep their far to near order.
    if (!batch || skinned || batch->firstBone >= 0 || batch->mesh.get() != r->mesh.get() ||
        batch->material != r->material.get() || batch->transparent != transparent || batch->lightmapIndex != it.lightmap) {
      // The first instance is the current count, taken before this item is pushed. Three matching
      // items and then a different one give batches starting at 0 and 3, with counts 3 and 1.
      plan_.batches.push_back({r->mesh, r->material.get(), static_cast<uint32_t>(plan_.instances.size()), 0, transparent,
                               it.lightmap});
      batch = &plan_.batches.back();
      if (skinned) {
        const size_t n = r->mesh->skeleton()->bones.size();
        batch->firstBone = static_cast<int>(plan_.bones.size());
        batch->boneCount = static_cast<int>(n);
        // If the pose does not match the skeleton's bone count, identity matrices stand in and the
        // body is drawn in its rest pose. Either way exactly n matrices are added, so firstBone
        // and boneCount stay right.
        if (r->boneMatrices.size() == n) plan_.bones.insert(plan_.bones.end(), r->boneMatrices.begin(), r->boneMatrices.end());
        else plan_.bones.resize(plan_.bones.size() + n, Mat4(1.f));
        ++st.skinned;
      }
    }
    DrawInstance inst;
    inst.model = r->node().localToWorld();
    inst.layer = static_cast<uint32_t>(r->node().layer());
    if (it.lightmap >= 0) {
      inst.lightmapScaleOffset = r->lightmapScaleOffset;
      ++st.lightmapped;
    }
    if (r->material->shader && r->material->shader->lit)
      AssignLights(inst, r->worldBounds(), r->node().layer(), maxLights, it.lightmap >= 0);
    st.lightAssignments += static_cast<int>(inst.lightCount);
    st.triangles += r->mesh->triangleCount();
    plan_.instances.push_back(inst);
    ++batch->instanceCount;
  }
  st.batches = static_cast<int>(plan_.batches.size());
  // The extra call is the post pass, as in the branch without a camera.
  st.drawCalls = st.batches + 1;
  return plan_;
}

// The getters hold a reference into plan_, which BuildFrame resets in place, so they read current
// figures as long as the renderer lives.
void Renderer::Inspect(FieldList& f) {
  const FrameStats& s = plan_.stats;
  f.AddReadOnly("drawCalls", [&s] { return s.drawCalls; });
  f.AddReadOnly("batches", [&s] { return s.batches; });
  f.AddReadOnly("uiDrawCalls", [&s] { return s.uiDrawCalls; });
  f.AddReadOnly("objectsVisible", [&s] { return s.objectsVisible; });
  f.AddReadOnly("objectsTotal", [&s] { return s.objectsTotal; });
  f.AddReadOnly("lightsVisible", [&s] { return s.lightsVisible; });
  f.AddReadOnly("lightsTotal", [&s] { return s.lightsTotal; });
  f.AddReadOnly("lightmapped", [&s] { return s.lightmapped; });
  f.AddReadOnly("skinned", [&s] { return s.skinned; });
  f.AddReadOnly("qualityLevel", [] { return Quality::level(); });
}

void Renderer::RenderFrame() {
  BuildFrame();
  if (!device_) return;
  const UiDrawList* ui = nullptr;
  if (auto* source = scene_ ? scene_->GetService<UiDrawSource>() : nullptr) {
    ui = &source->BuildDrawList(viewport_);
    // Added after BuildFrame because that call resets the stats.
    plan_.stats.uiDrawCalls = static_cast<int>(ui->commands.size());
    plan_.stats.drawCalls += plan_.stats.uiDrawCalls;
  }
  device_->Submit(plan_, ui);
}

}  // namespace engine
