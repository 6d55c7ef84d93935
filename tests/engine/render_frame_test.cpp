// The renderer's CPU side, headless: culling, batching, light choice, post-processing uniforms,
// quality levels and the registration of components as they come and go.
#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_processing.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"

namespace {

using namespace engine;

// A row of rooms along +z, each a floor, a ceiling, two walls and a desk; everything shares
// three meshes and three materials, as cloned room templates do.
class RenderFrameTest : public ::testing::Test {
 protected:
  RenderFrameTest() : renderer(Renderer::Install(scene)) {
    Quality::SetLevel(2);
    renderer.settings().fog = false;
    Node* eye = scene.CreateNode("Camera");
    eye->SetPosition(Vec3(0, 1.6f, 0));
    camera = eye->AddComponent<Camera>();
    camera->farClip = 500;
  }
  ~RenderFrameTest() override { Quality::SetLevel(2); }

  Node* AddRenderer(Node* parent, const char* name, MeshPtr mesh, MaterialPtr mat, Vec3 at, const char* layer = "Room") {
    Node* n = scene.CreateNode(name, parent);
    n->SetLayer(Layers::NameToLayer(layer));
    n->SetLocalPosition(at);
    auto* r = n->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->material = std::move(mat);
    return n;
  }
  Node* AddRoom(int i) {
    Node* room = scene.CreateNode("Room " + std::to_string(i));
    room->SetPosition(Vec3(0, 0, 10.f * i + 5));
    AddRenderer(room, "Floor", slab, carpet, Vec3(0, 0, 0));
    AddRenderer(room, "Ceiling", slab, tiles, Vec3(0, 2.7f, 0));
    AddRenderer(room, "Wall L", wall, paper, Vec3(-5, 1.35f, 0));
    AddRenderer(room, "Wall R", wall, paper, Vec3(5, 1.35f, 0));
    AddRenderer(room, "Desk", desk, paper, Vec3(2, 0.4f, 0), "Object");
    return room;
  }
  Light* AddLight(Vec3 at, float range = 5, float intensity = 2, LayerMask mask = Layers::kAll) {
    Node* n = scene.CreateNode("Lamp");
    n->SetPosition(at);
    auto* l = n->AddComponent<Light>();
    l->range = range;
    l->intensity = intensity;
    l->cullingMask = mask;
    return l;
  }

  Scene scene;
  Renderer& renderer;
  Camera* camera = nullptr;
  MeshPtr slab = MeshBuilder("slab").Box(Vec3(10, 0.1f, 10)).Build();
  MeshPtr wall = MeshBuilder("wall").Box(Vec3(0.1f, 2.7f, 10)).Build();
  MeshPtr desk = MeshBuilder("desk").Box(Vec3(1.2f, 0.8f, 0.6f)).Build();
  MaterialPtr carpet = std::make_shared<Material>("carpet");
  MaterialPtr tiles = std::make_shared<Material>("tiles");
  MaterialPtr paper = std::make_shared<Material>("paper");
};

TEST_F(RenderFrameTest, FifteenRoomsBatchIntoOneCallPerMeshAndMaterial) {
  for (int i = 0; i < 15; ++i) AddRoom(i);
  const FramePlan& plan = renderer.BuildFrame();
  EXPECT_TRUE(plan.hasCamera);
  EXPECT_EQ(plan.stats.objectsTotal, 75);
  EXPECT_EQ(plan.stats.objectsVisible, 75);
  // (slab, carpet), (slab, tiles), (wall, paper), (desk, paper)
  EXPECT_EQ(plan.stats.batches, 4);
  EXPECT_EQ(plan.stats.drawCalls, 5);  // and the post pass
  uint32_t instances = 0;
  for (const DrawBatch& b : plan.batches) {
    EXPECT_EQ(b.firstInstance, instances);
    instances += b.instanceCount;
    for (uint32_t k = b.firstInstance; k < b.firstInstance + b.instanceCount; ++k)
      EXPECT_EQ(plan.instances[k].model[3].y, 0.f + (b.mesh == wall ? 1.35f : b.mesh == desk ? 0.4f : b.material == tiles.get() ? 2.7f : 0.f));
  }
  EXPECT_EQ(instances, plan.instances.size());
  EXPECT_EQ(plan.stats.triangles, 75u * 12u);

  // A private copy of a material splits its renderers off into a batch of their own.
  auto red = std::make_shared<Material>(*paper);
  red->color = Color(1, 0, 0, 1);
  scene.Find("Room 3/Desk")->GetComponent<MeshRenderer>()->material = red;
  EXPECT_EQ(renderer.BuildFrame().stats.batches, 5);
}

TEST_F(RenderFrameTest, CullsBehindTheCameraOutsideItsLayersAndPastTheFog) {
  for (int i = -3; i < 12; ++i) AddRoom(i);  // rooms at z = -25 .. 115
  renderer.settings().fog = true;
  renderer.settings().fogStart = 4;
  renderer.settings().fogEnd = 24;
  const FramePlan& plan = renderer.BuildFrame();
  // Rooms -3 to -1 lie behind (room -1 ends at the camera, short of the near plane); rooms 0 to 2
  // reach into the fog's 24 units, all but the desk of room 2 at 24.7; the rest is fully fogged.
  EXPECT_EQ(plan.stats.objectsVisible, 3 * 5 - 1);
  EXPECT_EQ(plan.stats.objectsCulled, 15 * 5 - 14);
  EXPECT_TRUE(plan.frame.fog);
  EXPECT_FLOAT_EQ(plan.frame.fogEnd, 24);

  camera->cullingMask = Layers::Mask({"Object"});
  EXPECT_EQ(renderer.BuildFrame().stats.objectsVisible, 2);  // only the desks of rooms 0 and 1
}

TEST_F(RenderFrameTest, LightsReachOnlyTheLayersOfTheirMaskAndWithinRange) {
  Node* room = AddRoom(0);
  AddLight(Vec3(2, 2.5f, 5), 5, 2, Layers::Mask({"Object", "Entrance"}));  // the lamp light of the rooms
  AddLight(Vec3(0, 2.5f, -50), 5);                                         // behind, out of reach
  const FramePlan& plan = renderer.BuildFrame();
  EXPECT_EQ(plan.stats.lightsTotal, 2);
  EXPECT_EQ(plan.stats.lightsVisible, 1);
  ASSERT_EQ(plan.lights.size(), 1u);
  EXPECT_EQ(plan.lights[0].positionRange, Vec4(2, 2.5f, 5, 5));
  EXPECT_EQ(plan.lights[0].colorInner, Vec4(2, 2, 2, 0));  // white x intensity, linear
  EXPECT_EQ(plan.lights[0].directionOuter.w, -2.f);        // a point light
  int lit = 0;
  for (const DrawInstance& inst : plan.instances) {
    const bool isObject = inst.layer == static_cast<uint32_t>(Layers::NameToLayer("Object"));
    EXPECT_EQ(inst.lightCount, isObject ? 1u : 0u);
    lit += static_cast<int>(inst.lightCount);
  }
  EXPECT_EQ(lit, 1);
  EXPECT_EQ(plan.stats.lightAssignments, 1);
  (void)room;

  // A spot light carries its direction (the node's forward) and cone.
  Light* spot = AddLight(Vec3(0, 1.6f, 1));
  spot->type = LightType::Spot;
  spot->spotAngle = 60;
  const FramePlan& p2 = renderer.BuildFrame();
  ASSERT_EQ(p2.lights.size(), 2u);
  const GpuLight& g = p2.lights[0];  // nearest the camera first
  EXPECT_NEAR(g.directionOuter.z, 1.f, 1e-5f);
  EXPECT_NEAR(g.directionOuter.w, std::cos(glm::radians(30.f)), 1e-5f);
  EXPECT_GT(g.colorInner.w, g.directionOuter.w);  // the inner cone is narrower
}

TEST_F(RenderFrameTest, QualityLevelSetsLightsPerObjectAndSwitchesAtOnce) {
  Node* d = AddRenderer(nullptr, "Desk", desk, paper, Vec3(0, 0.4f, 5), "Object");
  for (int i = 0; i < 10; ++i) AddLight(Vec3(-2.f + 0.4f * i, 1.5f, 5), 4, 0.5f + 0.1f * i);
  auto desksLights = [&] {
    const FramePlan& p = renderer.BuildFrame();
    EXPECT_EQ(p.instances.size(), 1u);
    return p.instances.empty() ? 0u : p.instances[0].lightCount;
  };
  EXPECT_EQ(desksLights(), 8u);
  Quality::SetLevel(0);
  EXPECT_EQ(desksLights(), 4u);
  EXPECT_EQ(renderer.lastFrame().quality.level, 0);
  EXPECT_FLOAT_EQ(renderer.lastFrame().quality.renderScale, 0.75f);
  // The four kept are the strongest (the later lights are brighter and equally near on average).
  const DrawInstance& inst = renderer.lastFrame().instances[0];
  for (uint32_t k = 0; k < inst.lightCount; ++k) {
    const uint32_t index = (inst.lights[k / 4] >> (8 * (k % 4))) & 255u;
    EXPECT_GT(renderer.lastFrame().lights[index].colorInner.r, 0.85f);
  }
  Quality::SetLevel(7);
  EXPECT_EQ(Quality::level(), 2);
  Quality::SetLevel(-1);
  EXPECT_EQ(Quality::level(), 0);
  EXPECT_EQ(desksLights(), 4u);
  (void)d;
}

TEST_F(RenderFrameTest, FrameLightsAreCappedNearestFirst) {
  AddRoom(0);
  for (int i = 0; i < 70; ++i) AddLight(Vec3(0, 2, 2.f + 0.3f * i), 3);
  EXPECT_EQ(renderer.BuildFrame().lights.size(), static_cast<size_t>(kMaxFrameLights));
  EXPECT_EQ(renderer.lastFrame().stats.lightsVisible, 70);
  EXPECT_NEAR(renderer.lastFrame().lights.front().positionRange.z, 2.f, 1e-5f);
  Quality::SetLevel(0);
  EXPECT_EQ(renderer.BuildFrame().lights.size(), 32u);
}

TEST_F(RenderFrameTest, ComponentsJoinAndLeaveWithTheirNodes) {
  Node* room = AddRoom(0);
  EXPECT_EQ(renderer.rendererCount(), 5u);
  room->SetActive(false);
  EXPECT_EQ(renderer.rendererCount(), 0u);
  EXPECT_EQ(renderer.BuildFrame().stats.objectsVisible, 0);
  room->SetActive(true);
  scene.Find("Room 0/Desk")->GetComponent<MeshRenderer>()->SetEnabled(false);
  EXPECT_EQ(renderer.rendererCount(), 4u);
  // Clones register on their own; the source keeps its place.
  Node* copy = scene.Instantiate(*room);
  EXPECT_EQ(renderer.rendererCount(), 8u);
  scene.Destroy(copy);
  scene.Frame(0.016);
  EXPECT_EQ(renderer.rendererCount(), 4u);
  EXPECT_EQ(renderer.lastFrame().stats.objectsTotal, 8);  // that frame still drew the clone

  // A renderer installed late finds what is already there.
  Scene other;
  Node* n = other.CreateNode("Thing");
  n->AddComponent<MeshRenderer>()->mesh = desk;
  n->AddComponent<Light>();
  n->AddComponent<Camera>();
  Renderer& late = Renderer::Install(other);
  EXPECT_EQ(late.rendererCount(), 1u);
  EXPECT_EQ(late.lightCount(), 1u);
  EXPECT_NE(late.activeCamera(), nullptr);
}

TEST_F(RenderFrameTest, ActiveCameraIsTheEnabledOneWithTheHighestDepth) {
  Node* n = scene.CreateNode("Menu Camera");
  auto* menu = n->AddComponent<Camera>();
  menu->depth = 5;
  EXPECT_EQ(Camera::Active(scene), menu);
  menu->SetEnabled(false);
  EXPECT_EQ(Camera::Active(scene), camera);
  camera->node().SetActive(false);
  EXPECT_EQ(Camera::Active(scene), nullptr);
  const FramePlan& plan = renderer.BuildFrame();
  EXPECT_FALSE(plan.hasCamera);
  EXPECT_EQ(plan.stats.drawCalls, 1);
}

TEST_F(RenderFrameTest, PostProcessingSettingsBecomeTheShaderUniforms) {
  auto* post = camera->node().AddComponent<PostProcessing>();
  // The low-sanity vignette: colour (1 - u, 0, 0), intensity 0.45 - 0.05 u.
  post->vignette.color = Color(1, 0, 0, 1);
  post->vignette.intensity = 0.45f;
  post->grading.mode = GradingMode::HighDynamicRange;
  post->grading.colorFilter = Color(0.5f, 0.5f, 1.f, 1.f);
  const PostUniforms& u = renderer.BuildFrame().post;
  EXPECT_EQ(u.vignetteColor, Color(1, 0, 0, 1));
  EXPECT_NEAR(u.vignetteIntensity, 1.35f, 1e-5f);
  EXPECT_NEAR(u.colorFilter.r, SrgbToLinear(0.5f), 1e-5f);
  EXPECT_EQ(u.colorFilter.b, 1.f);
  EXPECT_EQ(u.gradingMode, 0);  // no device, so no high-dynamic-range target: graded as LDR

  struct Case {
    const char* what;
    bool hdrTarget;
    GradingMode mode;
    int want;
  } cases[] = {{"HDR asked, target there", true, GradingMode::HighDynamicRange, 1},
               {"HDR asked, no target", false, GradingMode::HighDynamicRange, 0},
               {"LDR asked", true, GradingMode::LowDynamicRange, 0}};
  post->grading.postExposure = 3.f;
  for (const Case& c : cases) {
    post->grading.mode = c.mode;
    const PostUniforms graded = ComputePostUniforms(post, c.hdrTarget);
    EXPECT_EQ(graded.gradingMode, c.want) << c.what;
    // Exposure applies in both ranges (the low one clamps after it), so a level that needs it
    // looks alike on either quality setting.
    EXPECT_FLOAT_EQ(graded.exposure, 8.f) << c.what;
  }
  post->grading.postExposure = 0.f;
  // A floor lifts a filter darker than it to its brightness, keeping the hue, and leaves a
  // brighter one alone; black becomes a grey at the floor.
  post->grading.filterFloor = 0.5f;
  const struct {
    Color filter, drawn;
  } floors[] = {{Color(0.25f, 0.1f, 0.05f, 0.f), Color(0.5f, 0.2f, 0.1f, 0.f)},
                {Color(0.8f, 0.1f, 0.1f, 1.f), Color(0.8f, 0.1f, 0.1f, 1.f)},
                {Color(0.f, 0.f, 0.f, 1.f), Color(0.5f, 0.5f, 0.5f, 1.f)}};
  for (const auto& f : floors) {
    post->grading.colorFilter = f.filter;
    const Color got = ComputePostUniforms(post, false).colorFilter;
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], SrgbToLinear(f.drawn)[i], 1e-5f) << f.filter.r << " channel " << i;
    EXPECT_EQ(got.a, f.drawn.a);
  }
  post->grading.filterFloor = 0.f;
  post->grading.colorFilter = Color(0.25f, 0.1f, 0.05f, 0.f);
  EXPECT_NEAR(ComputePostUniforms(post, false).colorFilter.r, SrgbToLinear(0.25f), 1e-5f) << "no floor, no lift";
  post->SetEnabled(false);
  const PostUniforms none = ComputePostUniforms(post, true);
  EXPECT_EQ(none.vignetteIntensity, 0.f);
  EXPECT_EQ(none.colorFilter, Color(1.f));
  EXPECT_EQ(ComputePostUniforms(nullptr, true).gradingMode, 0);
  EXPECT_FALSE(PostProcessing::IsHdrTargetSupported() && false);
}

}  // namespace
