// Baked light on the renderer's CPU side: the global light-map list, what a frame plan carries
// for renderers in a light map (batches split by map, per-instance place in it), the lights a
// baked renderer no longer takes, the text form of light maps, and the scene-loaded event.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/lightmaps.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

namespace {

using namespace engine;

// The grey value goes into all four channels, alpha included, so the default 2 x 2 map holds 16
// equal bytes. Each call makes a new bitmap, which lets tests tell maps apart by pointer.
BitmapPtr Solid(uint8_t grey, int size = 2) {
  auto b = std::make_shared<Bitmap>();
  b->width = b->height = size;
  b->rgba.assign(static_cast<size_t>(size) * size * 4, grey);
  return b;
}

class RenderLightmapTest : public ::testing::Test {
 protected:
  // The light-map list and mode are global, not part of the scene, so they are reset before the
  // test fills them. Fog is off because a fogged-out renderer is culled and would have no instance
  // to look up. The camera stays unrotated and looks along +z, which is why the tests place their
  // slabs at z = 5 or 6.
  RenderLightmapTest() : renderer(Renderer::Install(scene)) {
    LightmapSettings::Reset();
    renderer.settings().fog = false;
    Node* eye = scene.CreateNode("Camera");
    eye->SetPosition(Vec3(0, 1.6f, 0));
    eye->AddComponent<Camera>();
  }
  // Without this second reset, the list and mode set by one test would still be there for later
  // tests in the same process.
  ~RenderLightmapTest() override { LightmapSettings::Reset(); }

  // Each renderer gets a root node and the shared slab mesh, so batches can differ only by
  // material and light map. Positions must be unique within a test, because InstanceOf finds an
  // instance by its position alone. A null material means the shared floor material.
  MeshRenderer* Add(const char* name, Vec3 at, int lightmapIndex, Vec4 scaleOffset = Vec4(1, 1, 0, 0),
                    MaterialPtr material = nullptr) {
    Node* n = scene.CreateNode(name);
    n->SetPosition(at);
    auto* r = n->AddComponent<MeshRenderer>();
    r->mesh = slab;
    r->material = material ? material : floor;
    r->lightmapIndex = lightmapIndex;
    r->lightmapScaleOffset = scaleOffset;
    return r;
  }
  // Instances carry no link back to their renderer, so the translation column of the model matrix
  // is compared with the node's position. Exact float equality works because the nodes are
  // unparented, unrotated and unscaled. The result refers into plan.instances. When nothing
  // matches, the test is marked failed and the first instance stands in, which needs a plan that
  // is not empty.
  const DrawInstance& InstanceOf(const FramePlan& plan, const MeshRenderer* r) {
    const Vec3 at = r->node().position();
    for (const DrawInstance& inst : plan.instances)
      if (Vec3(inst.model[3]) == at) return inst;
    ADD_FAILURE() << "no instance for " << r->node().name();
    return plan.instances.front();
  }
  // The pointer difference recovers the instance's index, which is valid only because InstanceOf
  // returns a reference into the plan's own contiguous array; a copy would break it. A batch
  // covers a half-open range: firstInstance 1 with instanceCount 2 holds indices 1 and 2.
  const DrawBatch& BatchOf(const FramePlan& plan, const MeshRenderer* r) {
    const auto k = static_cast<uint32_t>(&InstanceOf(plan, r) - plan.instances.data());
    for (const DrawBatch& b : plan.batches)
      if (k >= b.firstInstance && k < b.firstInstance + b.instanceCount) return b;
    ADD_FAILURE() << "no batch for " << r->node().name();
    return plan.batches.front();
  }

  // The scene must be declared before the renderer reference, since members are initialised in
  // declaration order and Install needs a constructed scene.
  Scene scene;
  Renderer& renderer;
  MeshPtr slab = MeshBuilder("slab").Box(Vec3(2, 0.1f, 2)).Build();
  MaterialPtr floor = std::make_shared<Material>("floor");
};

TEST_F(RenderLightmapTest, RenderersInOneMapShareABatchAndKeepTheirOwnPlaceInIt) {
  // Two entries with a colour map only; the direction map and the third field stay null.
  LightmapSettings::SetLightmaps({{Solid(200), nullptr, nullptr}, {Solid(90), nullptr, nullptr}});
  MeshRenderer* a = Add("A", Vec3(-2, 0, 6), 0, Vec4(0.5f, 0.5f, 0, 0));
  MeshRenderer* b = Add("B", Vec3(0, 0, 6), 0, Vec4(0.5f, 0.5f, 0.5f, 0));
  MeshRenderer* c = Add("C", Vec3(2, 0, 6), 1, Vec4(1, 1, 0, 0));
  // The 9s are a marker: they must not reach the instance, because a renderer without a map gets
  // the neutral (1, 1, 0, 0).
  MeshRenderer* plain = Add("Plain", Vec3(4, 0, 6), -1, Vec4(9, 9, 9, 9));
  const FramePlan& plan = renderer.BuildFrame();

  // One mesh and one material, three draw calls: no light map, map 0, map 1.
  ASSERT_EQ(plan.batches.size(), 3u);
  EXPECT_EQ(BatchOf(plan, plain).lightmapIndex, -1);
  EXPECT_EQ(BatchOf(plan, a).lightmapIndex, 0);
  // Comparing addresses proves that A and B sit in the very same batch; equal indices alone would
  // also hold for two separate batches of map 0.
  EXPECT_EQ(&BatchOf(plan, a), &BatchOf(plan, b));
  EXPECT_EQ(BatchOf(plan, a).instanceCount, 2u);
  EXPECT_EQ(BatchOf(plan, c).lightmapIndex, 1);
  EXPECT_EQ(InstanceOf(plan, a).lightmapScaleOffset, Vec4(0.5f, 0.5f, 0, 0));
  EXPECT_EQ(InstanceOf(plan, b).lightmapScaleOffset, Vec4(0.5f, 0.5f, 0.5f, 0));
  EXPECT_EQ(InstanceOf(plan, plain).lightmapScaleOffset, Vec4(1, 1, 0, 0));  // unused, so neutral
  // Counts renderers drawn with a map, not maps or batches: A, B and C.
  EXPECT_EQ(plan.stats.lightmapped, 3);
  ASSERT_EQ(plan.lightmaps.size(), 2u);
  EXPECT_EQ(plan.lightmaps[1].color, LightmapSettings::lightmaps()[1].lightmapColor);
}

TEST_F(RenderLightmapTest, AnIndexThatNamesNoUsableMapDrawsWithoutOne) {
  auto unlit = std::make_shared<Material>("sign");
  // This case has a valid index, 0, so it is the shader alone that keeps the map away.
  unlit->SetShader("Unlit");
  // Entry 1 has a direction map but no colour map, so index 1 lies inside the list and still
  // counts as unusable.
  LightmapSettings::SetLightmaps({{Solid(200), nullptr, nullptr}, {nullptr, Solid(128), nullptr}});
  struct Case {
    const char* what;
    int index;
    MaterialPtr material;
  } cases[] = {{"past the end of the list", 2, nullptr},
               {"an entry without a colour map", 1, nullptr},
               {"an unlit material", 0, unlit},
               {"a negative index other than -1", -7, nullptr}};
  float x = -4;
  // x is raised before use, giving positions -2, 0, 2 and 4, all distinct as InstanceOf requires.
  // The scale and offset of 0.5 differ from the neutral value, so the check below can tell whether
  // they were dropped.
  for (const Case& k : cases) Add(k.what, Vec3(x += 2, 0, 6), k.index, Vec4(0.5f), k.material);
  const FramePlan& plan = renderer.BuildFrame();
  for (const DrawBatch& b : plan.batches) EXPECT_EQ(b.lightmapIndex, -1);
  for (const Case& k : cases) {
    const MeshRenderer* r = scene.Find(k.what)->GetComponent<MeshRenderer>();
    EXPECT_EQ(InstanceOf(plan, r).lightmapScaleOffset, Vec4(1, 1, 0, 0)) << k.what;
  }
  EXPECT_EQ(plan.stats.lightmapped, 0);

  // The list is read again when it changes: index 2 now exists.
  std::vector<LightmapData> more = LightmapSettings::lightmaps();
  // The copy grows from two entries to three, which makes index 2 valid without touching its
  // renderer. The other three cases stay unusable, so exactly one renderer counts as light-mapped
  // afterwards.
  more.push_back({Solid(10), nullptr, nullptr});
  LightmapSettings::SetLightmaps(more);
  const FramePlan& next = renderer.BuildFrame();
  EXPECT_EQ(BatchOf(next, scene.Find(cases[0].what)->GetComponent<MeshRenderer>()).lightmapIndex, 2);
  EXPECT_EQ(next.stats.lightmapped, 1);
}

TEST_F(RenderLightmapTest, DirectionMapsReachTheShaderOnlyInCombinedDirectionalMode) {
  const BitmapPtr dir = Solid(128);
  LightmapSettings::SetLightmaps({{Solid(200), dir, nullptr}, {Solid(100), nullptr, nullptr}});
  // Entry 0 does have a direction map, but the mode left by the reset keeps it out of the plan.
  EXPECT_EQ(renderer.BuildFrame().lightmaps[0].direction, nullptr);
  // Only the mode changes here; the list is not set again, and the next frame must still pick the
  // direction map up.
  LightmapSettings::SetLightmapsMode(LightmapsMode::CombinedDirectional);
  const FramePlan& plan = renderer.BuildFrame();
  EXPECT_EQ(plan.lightmaps[0].direction, dir);
  EXPECT_EQ(plan.lightmaps[1].direction, nullptr);
}

// A light is dropped for a renderer only when three things hold together: its type is Baked, it is
// marked as baked, and the renderer uses a light map. Each case below breaks one of these or none,
// and the dynamic renderer always lacks the third.
TEST_F(RenderLightmapTest, AFullyBakedLightSkipsRenderersWhoseMapHoldsIt) {
  LightmapSettings::SetLightmaps({{Solid(200), nullptr, nullptr}});
  MeshRenderer* baked = Add("Baked", Vec3(-1, 0, 5), 0);
  MeshRenderer* dynamic = Add("Dynamic", Vec3(1, 0, 5), -1);
  Node* lamp = scene.CreateNode("Lamp");
  lamp->SetPosition(Vec3(0, 2, 5));
  Light* light = lamp->AddComponent<Light>();
  // Both slabs are about 2.24 units from the lamp (1 across, 2 down), well within 6, so a light
  // count of 0 can only come from the baking rule and not from range.
  light->range = 6;
  struct Case {
    const char* what;
    int bakeType;
    bool isBaked;
    uint32_t bakedRendererLights;
  } cases[] = {{"realtime", static_cast<int>(LightmapBakeType::Realtime), false, 1},
               {"baked", static_cast<int>(LightmapBakeType::Baked), true, 0},
               {"mixed: direct light stays real", static_cast<int>(LightmapBakeType::Mixed), true, 1},
               {"baked type, never baked", static_cast<int>(LightmapBakeType::Baked), false, 1}};
  for (const Case& k : cases) {
    light->bakingOutput.lightmapBakeType = k.bakeType;
    light->bakingOutput.isBaked = k.isBaked;
    const FramePlan& plan = renderer.BuildFrame();
    EXPECT_EQ(InstanceOf(plan, baked).lightCount, k.bakedRendererLights) << k.what;
    EXPECT_EQ(InstanceOf(plan, dynamic).lightCount, 1u) << k.what;  // no map: it needs the real light
  }
}

TEST(LightmapRows, RoundTripAndNamedErrors) {
  auto img = std::make_shared<Bitmap>();
  img->width = 3;
  img->height = 2;
  // Every alpha is 255 on purpose: three-channel rows leave alpha out and decoding fills in 255,
  // so any other alpha would not survive the round trip.
  img->rgba = {0, 1, 2, 255, 16, 32, 48, 255, 250, 251, 252, 255, 9, 9, 9, 255, 128, 64, 32, 255, 255, 0, 127, 255};
  const std::vector<std::string> rows = EncodeLightmapRows(*img, 3);
  // One string per pixel row, two lower-case hex digits per channel: (0, 1, 2) gives 000102, (16,
  // 32, 48) gives 102030 and (250, 251, 252) gives fafbfc.
  EXPECT_EQ(rows[0], "000102102030fafbfc");
  std::string error;
  BitmapPtr back = DecodeLightmapRows(3, 2, 3, rows, &error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(back->rgba, img->rgba);
  // With one channel, each value is copied to red, green and blue with alpha 255: 80 becomes 128
  // and FF becomes 255. Upper-case digits are accepted too.
  BitmapPtr grey = DecodeLightmapRows(2, 1, 1, {"80FF"}, &error);
  ASSERT_NE(grey, nullptr) << error;
  EXPECT_EQ(grey->rgba, (std::vector<uint8_t>{128, 128, 128, 255, 255, 255, 255, 255}));

  // Each case names the fragment its message must contain. The first also has too few digits for
  // two channels (4 where 2 x 2 x 2 = 8 would be needed), so the channel count has to be checked
  // before the row length.
  struct Bad {
    int w, h, channels;
    std::vector<std::string> rows;
    const char* says;
  } bad[] = {{2, 1, 2, {"0000"}, "channels"},
             {2, 2, 1, {"0000"}, "expected 2 rows"},
             {2, 1, 1, {"000"}, "has 3 digits"},
             {2, 1, 1, {"00g0"}, "hex digit"},
             {0, 1, 1, {""}, "width and height"}};
  for (const Bad& b : bad) {
    // Cleared each time so that a message left from the previous case cannot satisfy the search.
    error.clear();
    EXPECT_EQ(DecodeLightmapRows(b.w, b.h, b.channels, b.rows, &error), nullptr) << b.says;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(SceneEvents, HandlersRunInOrderAndMayChangeTheListWhileRaised) {
  Scene scene;
  // The handler list is global, so the final check compares with this count instead of assuming an
  // empty list.
  const size_t before = SceneEvents::sceneLoadedHandlerCount();
  std::vector<std::string> calls;
  // Declared ahead of the handlers because the first one captures both by reference; second
  // receives its id only after that lambda has been created.
  int second = 0, late = 0;
  const int first = SceneEvents::AddSceneLoaded([&](Scene& s) {
    EXPECT_EQ(&s, &scene);
    calls.push_back("first");
    SceneEvents::RemoveSceneLoaded(second);  // removed before its turn: not called
    // The guard keeps the second raise from registering another copy. A handler added during a
    // raise waits for the next one.
    if (!late) late = SceneEvents::AddSceneLoaded([&](Scene&) { calls.push_back("late"); });
  });
  second = SceneEvents::AddSceneLoaded([&](Scene&) { calls.push_back("second"); });
  const int thrower = SceneEvents::AddSceneLoaded([&](Scene&) {
    // Recorded before the throw, so the trace shows that the handler did run.
    calls.push_back("thrower");
    throw std::runtime_error("broken handler");
  });
  const int last = SceneEvents::AddSceneLoaded([&](Scene&) { calls.push_back("last"); });
  std::vector<std::string> exceptions;
  const int listener = Log::AddListener([&](const std::string& text, const std::string&, LogType type) {
    if (type == LogType::Exception) exceptions.push_back(text);
  });
  Log::SetEcho(false);

  SceneEvents::RaiseSceneLoaded(scene);
  // "second" was removed before its turn and "late" was added too late for this round, while
  // "last" still runs although the handler before it threw.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "thrower", "last"}));
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_NE(exceptions[0].find("broken handler"), std::string::npos);
  calls.clear();
  SceneEvents::RaiseSceneLoaded(scene);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "thrower", "last", "late"}));

  Log::SetEcho(true);
  Log::RemoveListener(listener);
  // These lambdas hold references to locals of this test, so they must be gone before it returns.
  // The id in second is left out because the first handler already removed it.
  for (int id : {first, thrower, last, late}) SceneEvents::RemoveSceneLoaded(id);
  EXPECT_EQ(SceneEvents::sceneLoadedHandlerCount(), before);
}

}  // namespace
