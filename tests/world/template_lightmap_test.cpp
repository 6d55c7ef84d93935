// Templates that carry their baked light: merging their maps into the global list as clones
// wake, the direction and shadow-mask rules, the scene-loaded re-merge, the content form, and
// (under Xvfb) a baked room drawn lit with its lamps' light coming from the map alone.
#include <gtest/gtest.h>

#include "engine/app/window_host.h"
#include "engine/content/content_db.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/lightmaps.h"
#include "engine/render/png.h"
#include "engine/render/render_content.h"
#include "engine/render/renderer.h"
#include "engine/render/xvfb_display.h"
#include "test_support.h"
#include "world/room_plan.h"
#include "world/template_lightmap_data.h"

namespace {

using namespace quarnel;
using engine::BitmapPtr;
using engine::LightmapSettings;
using engine::LightmapsMode;
using engine::MeshRenderer;
using engine::Node;
using engine::Vec3;
using engine::Vec4;

BitmapPtr Map(uint8_t grey, int size = 4) {
  auto b = std::make_shared<engine::Bitmap>();
  b->width = b->height = size;
  b->rgba.assign(static_cast<size_t>(size) * size * 4, grey);
  return b;
}

// Log errors, collected; the echo is off so expected errors do not clutter the output.
struct ErrorLog {
  std::vector<std::string> lines;
  int id = engine::Log::AddListener([this](const std::string& t, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Error) lines.push_back(t);
  });
  ErrorLog() { engine::Log::SetEcho(false); }
  ~ErrorLog() {
    engine::Log::RemoveListener(id);
    engine::Log::SetEcho(true);
  }
};

// A room as the baker leaves it: floor and walls in two maps of their own, the lamp baked.
struct LitRoom : ::testing::Test {
  engine::Scene scene;
  std::unique_ptr<Node> tmpl = Node::CreateDetached("Lit Room");
  TemplateLightmapData* data = nullptr;
  BitmapPtr floorMap = Map(200), wallMap = Map(120);

  void SetUp() override {
    LightmapSettings::Reset();
    Node* visual = tmpl->CreateChild("1")->CreateChild("Visual");
    for (const char* name : {"Floor", "Walls"}) {
      auto* r = visual->CreateChild(name)->AddComponent<MeshRenderer>();
      r->mesh = engine::MeshBuilder().Box(Vec3(1)).Build();
      r->material = std::make_shared<engine::Material>(name);
    }
    tmpl->Find("1")->CreateChild("Lamps")->CreateChild("Lamp 0")->AddComponent<engine::Light>();
    data = tmpl->AddComponent<TemplateLightmapData>();
    data->m_Lightmaps = {floorMap, wallMap};
    data->m_RendererInfo = {{nullptr, "1/Visual/Floor", 0, Vec4(0.1f, 0.125f, 0, 0)},
                            {nullptr, "1/Visual/Walls", 1, Vec4(0.5f, 0.5f, 0.5f, 0)}};
    data->m_LightInfo = {{nullptr, "1/Lamps/Lamp 0", static_cast<int>(engine::LightmapBakeType::Baked),
                          static_cast<int>(engine::MixedLightingMode::Subtractive)}};
  }
  void TearDown() override { LightmapSettings::Reset(); }

  static MeshRenderer* R(Node* room, const char* part) {
    return room->Find(std::string("1/Visual/") + part)->GetComponent<MeshRenderer>();
  }
};

TEST_F(LitRoom, TwoClonesOfOneTemplateAddItsMapsOnceAndBothPointAtThem) {
  const BitmapPtr foreign = Map(30);
  LightmapSettings::SetLightmaps({{foreign, nullptr, nullptr}});  // a template cloned earlier

  Node* first = scene.Instantiate(*tmpl);
  const auto& list = LightmapSettings::lightmaps();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].lightmapColor, foreign);
  EXPECT_EQ(list[1].lightmapColor, floorMap);
  EXPECT_EQ(list[2].lightmapColor, wallMap);
  EXPECT_EQ(list[1].lightmapDir, nullptr);  // no direction maps: none attached
  EXPECT_EQ(LightmapSettings::lightmapsMode(), LightmapsMode::NonDirectional);
  EXPECT_EQ(R(first, "Floor")->lightmapIndex, 1);
  EXPECT_EQ(R(first, "Floor")->lightmapScaleOffset, Vec4(0.1f, 0.125f, 0, 0));
  EXPECT_EQ(R(first, "Walls")->lightmapIndex, 2);
  EXPECT_EQ(R(first, "Walls")->lightmapScaleOffset, Vec4(0.5f, 0.5f, 0.5f, 0));
  engine::LightBakingOutput baked;
  baked.probeOcclusionLightIndex = 0;
  baked.occlusionMaskChannel = 0;
  baked.lightmapBakeType = static_cast<int>(engine::LightmapBakeType::Baked);
  baked.mixedLightingMode = static_cast<int>(engine::MixedLightingMode::Subtractive);
  baked.isBaked = true;
  EXPECT_EQ(first->Find("1/Lamps/Lamp 0")->GetComponent<engine::Light>()->bakingOutput, baked);
  // The template itself stays as authored.
  EXPECT_EQ(R(tmpl.get(), "Floor")->lightmapIndex, -1);

  // The second clone finds both maps already there: nothing is added, its own renderers (not
  // the first clone's) are pointed at the same entries.
  const uint64_t revision = LightmapSettings::revision();
  Node* second = scene.Instantiate(*tmpl);
  EXPECT_EQ(LightmapSettings::lightmaps().size(), 3u);
  EXPECT_GT(LightmapSettings::revision(), revision);  // replaced all the same, with the same entries
  EXPECT_EQ(R(second, "Floor")->lightmapIndex, 1);
  EXPECT_EQ(R(second, "Walls")->lightmapIndex, 2);
  EXPECT_EQ(second->GetComponent<TemplateLightmapData>()->m_RendererInfo[0].renderer.get(), R(second, "Floor"));
  EXPECT_EQ(first->GetComponent<TemplateLightmapData>()->m_RendererInfo[0].renderer.get(), R(first, "Floor"));

  // Without renderer records a template touches nothing, not even the mode.
  LightmapSettings::SetLightmapsMode(LightmapsMode::CombinedDirectional);
  data->m_RendererInfo.clear();
  data->m_Lightmaps.push_back(Map(1));
  scene.Instantiate(*tmpl);
  EXPECT_EQ(LightmapSettings::lightmaps().size(), 3u);
  EXPECT_EQ(LightmapSettings::lightmapsMode(), LightmapsMode::CombinedDirectional);
}

TEST_F(LitRoom, DirectionAndShadowMaskListsAttachOnlyWhenTheyMatchTheColourMaps) {
  const BitmapPtr d0 = Map(128), d1 = Map(129), m0 = Map(255), m1 = Map(254);
  struct Case {
    const char* what;
    std::vector<BitmapPtr> dirs, masks;
    LightmapsMode mode;
    BitmapPtr dir0, dir1, mask0;
  } cases[] = {
      {"no direction maps", {}, {}, LightmapsMode::NonDirectional, nullptr, nullptr, nullptr},
      {"fewer direction maps than colour maps", {d0}, {m0}, LightmapsMode::NonDirectional, nullptr, nullptr, nullptr},
      {"one direction entry empty", {d0, nullptr}, {m0, m1}, LightmapsMode::NonDirectional, d0, nullptr, m0},
      {"every direction map present", {d0, d1}, {}, LightmapsMode::CombinedDirectional, d0, d1, nullptr},
  };
  for (const Case& k : cases) {
    LightmapSettings::Reset();
    data->m_LightmapsDir = k.dirs;
    data->m_ShadowMasks = k.masks;
    scene.Instantiate(*tmpl);
    const auto& list = LightmapSettings::lightmaps();
    ASSERT_EQ(list.size(), 2u) << k.what;
    EXPECT_EQ(LightmapSettings::lightmapsMode(), k.mode) << k.what;
    EXPECT_EQ(list[0].lightmapDir, k.dir0) << k.what;
    EXPECT_EQ(list[1].lightmapDir, k.dir1) << k.what;
    EXPECT_EQ(list[0].shadowMask, k.mask0) << k.what;
  }
  // The mode is whatever the last template to merge asked for.
  data->m_LightmapsDir = {d0};
  scene.Instantiate(*tmpl);
  EXPECT_EQ(LightmapSettings::lightmapsMode(), LightmapsMode::NonDirectional);
}

TEST_F(LitRoom, ASceneLoadMergesAgainOnlyTheActiveClones) {
  const size_t handlers = engine::SceneEvents::sceneLoadedHandlerCount();
  Node* active = scene.Instantiate(*tmpl);
  Node* hidden = scene.Instantiate(*tmpl);
  Node* gone = scene.Instantiate(*tmpl);
  EXPECT_EQ(engine::SceneEvents::sceneLoadedHandlerCount(), handlers + 3);
  hidden->SetActive(false);
  scene.Destroy(gone);
  scene.Frame(0.016);
  EXPECT_EQ(engine::SceneEvents::sceneLoadedHandlerCount(), handlers + 1);

  // A foreign map now sits first, as if another template had merged before the load.
  LightmapSettings::SetLightmaps({{Map(7), nullptr, nullptr}});
  engine::SceneEvents::RaiseSceneLoaded(scene);
  EXPECT_EQ(LightmapSettings::lightmaps().size(), 3u);
  EXPECT_EQ(R(active, "Floor")->lightmapIndex, 1);
  EXPECT_EQ(R(hidden, "Floor")->lightmapIndex, 0);  // asleep: keeps what it had

  hidden->SetActive(true);
  engine::SceneEvents::RaiseSceneLoaded(scene);
  EXPECT_EQ(LightmapSettings::lightmaps().size(), 3u);
  EXPECT_EQ(R(hidden, "Floor")->lightmapIndex, 1);
  EXPECT_EQ(R(hidden, "Walls")->lightmapIndex, 2);
}

TEST_F(LitRoom, APathThatFindsNothingIsReportedAndTheOtherRecordsStillApply) {
  ErrorLog log;
  data->m_RendererInfo[0].rendererPath = "1/Visual/Flor";
  data->m_LightInfo[0].lightPath = "1/Visual/Walls";  // a node without a light
  Node* clone = scene.Instantiate(*tmpl);
  ASSERT_EQ(log.lines.size(), 2u);
  EXPECT_NE(log.lines[0].find("no MeshRenderer at \"1/Visual/Flor\""), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[1].find("no Light at \"1/Visual/Walls\""), std::string::npos) << log.lines[1];
  EXPECT_EQ(R(clone, "Floor")->lightmapIndex, -1);
  EXPECT_EQ(R(clone, "Walls")->lightmapIndex, 1);
}

// ---- content

struct LightmapContent : ::testing::Test {
  engine::ContentDb db;
  nlohmann::ordered_json room = nlohmann::ordered_json::parse(R"({
    "type": "template", "name": "Baked",
    "components": [{"type": "TemplateLightmapData",
      "m_RendererInfo": [{"renderer": "Floor", "lightmapIndex": 0, "lightmapOffsetScale": [0.25, 0.5, 0, 0.5]},
                         {"renderer": "Floor/Rug", "lightmapIndex": 1}],
      "m_Lightmaps": ["lightmaps/floor", "white"],
      "m_LightmapsDir": [null, "lightmaps/floor"],
      "m_LightInfo": [{"light": "Lamp", "lightmapBaketype": 1, "mixedLightingMode": 2}]}],
    "children": [
      {"name": "Floor", "components": [{"type": "MeshRenderer", "mesh": {"plane": [4, 4]}, "material": {"color": [1, 1, 1]}}],
       "children": [{"name": "Rug", "components": [{"type": "MeshRenderer", "mesh": {"plane": [1, 1]}, "material": {"color": [1, 0, 0]}}]}]},
      {"name": "Lamp", "components": [{"type": "Light", "range": 4}]}]})");
  nlohmann::ordered_json map = nlohmann::ordered_json::parse(
      R"({"type": "lightmap", "width": 2, "height": 2, "channels": 1, "rows": ["ff80", "4000"]})");

  void SetUp() override {
    LightmapSettings::Reset();
    engine::RegisterRenderComponents(db.components());
    engine::RegisterRenderAssets(db);
    RegisterTemplateLightmapData(db);
  }
  void TearDown() override { LightmapSettings::Reset(); }
  void Load() {
    db.AddJson("lightmaps/floor.json", map);
    db.AddJson("rooms/baked.json", room);
  }
};

TEST_F(LightmapContent, ATemplateReadsItsRecordsAndItsMapsFromContent) {
  Load();
  auto tmpl = db.Template("rooms/baked");
  engine::Scene scene;
  Node* clone = scene.Instantiate(*tmpl);
  const auto& list = LightmapSettings::lightmaps();
  ASSERT_EQ(list.size(), 2u);
  ASSERT_NE(list[0].lightmapColor, nullptr);
  EXPECT_EQ(list[0].lightmapColor->Pixel(1, 0), engine::Color(128, 128, 128, 255) / 255.f);
  EXPECT_EQ(list[0].lightmapColor->Pixel(0, 1), engine::Color(64, 64, 64, 255) / 255.f);
  EXPECT_EQ(list[1].lightmapColor, engine::ProceduralTextures::Get("white"));
  EXPECT_EQ(list[0].lightmapDir, nullptr);  // an empty entry
  EXPECT_EQ(list[1].lightmapDir, list[0].lightmapColor);
  auto* floor = clone->Find("Floor")->GetComponent<MeshRenderer>();
  EXPECT_EQ(floor->lightmapIndex, 0);
  EXPECT_EQ(floor->lightmapScaleOffset, Vec4(0.25f, 0.5f, 0, 0.5f));
  EXPECT_EQ(clone->Find("Floor/Rug")->GetComponent<MeshRenderer>()->lightmapScaleOffset, Vec4(1, 1, 0, 0));
  const auto& out = clone->Find("Lamp")->GetComponent<engine::Light>()->bakingOutput;
  EXPECT_EQ(out.lightmapBakeType, 1);
  EXPECT_EQ(out.mixedLightingMode, 2);
  EXPECT_TRUE(out.isBaked);
}

TEST_F(LightmapContent, BadRecordsFailAtLoadNamingTheField) {
  struct Case {
    const char* pointer;  // into the component
    nlohmann::ordered_json value;
    const char* says;
  } cases[] = {
      {"/m_RendererInfo/1/lightmapIndex", 2, "m_RendererInfo/1/lightmapIndex"},
      {"/m_Lightmaps/1", "plaid", "no lightmap asset or procedural texture named \"plaid\""},
      {"/m_Lightmaps/1", nullptr, "a colour light map cannot be empty"},
      {"/m_RendererInfo/0/renderer", 3, "m_RendererInfo/0/renderer"},
      {"/m_LightInfo/0/shadowCaster", true, "shadowCaster"},
  };
  for (const Case& k : cases) {
    engine::ContentDb fresh;
    engine::RegisterRenderComponents(fresh.components());
    RegisterTemplateLightmapData(fresh);
    nlohmann::ordered_json broken = room;
    broken["components"][0][nlohmann::ordered_json::json_pointer(k.pointer)] = k.value;
    fresh.AddJson("lightmaps/floor.json", map);
    fresh.AddJson("rooms/baked.json", broken);
    try {
      fresh.LoadAll();
      ADD_FAILURE() << "loaded with " << k.pointer;
    } catch (const engine::ContentError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(k.says), std::string::npos) << what;
      EXPECT_NE(what.find("rooms/baked.json"), std::string::npos) << what;
    }
  }
  // A malformed map names its own file.
  map["rows"] = {"ff80"};
  Load();
  try {
    db.LoadAll();
    ADD_FAILURE() << "loaded a map with a missing row";
  } catch (const engine::ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("expected 2 rows"), std::string::npos) << e.what();
  }
}

// ---- drawn (the real GL path under Xvfb)

float Luma(const engine::Bitmap& img, float x0, float y0, float x1, float y1) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); ++y)
    for (int x = static_cast<int>(x0 * img.width); x < static_cast<int>(x1 * img.width); ++x, ++n) {
      const engine::Color c = img.Pixel(x, y);
      sum += 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
    }
  return n ? static_cast<float>(sum / n) : 0.f;
}

// Brightest at column 0 (the room's south end, nearest the camera) falling to dark, or reversed.
BitmapPtr Ramp(bool brightNear) {
  auto b = std::make_shared<engine::Bitmap>();
  b->width = b->height = 16;
  b->rgba.resize(16 * 16 * 4);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float t = (brightNear ? 15 - x : x) / 15.f;
      uint8_t* p = &b->rgba[(y * 16 + x) * 4];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(20 + 235 * t);
      p[3] = 255;
    }
  return b;
}

TEST(BakedRoomScreenshot, TheMapLightsTheRoomWhereItsBakedLampsNoLongerReach) {
  render_test::XvfbDisplay display;
  if (!display.ok()) GTEST_SKIP() << display.error();
  LightmapSettings::Reset();
  engine::Scene scene;
  engine::WindowConfig config;
  config.width = 320;
  config.height = 200;
  config.hidden = true;
  config.vsync = false;
  engine::WindowHost host(config);
  std::string error;
  ASSERT_TRUE(host.OpenForScene(scene, &error)) << error;
  engine::Renderer::Of(scene)->settings().fog = false;

  // A real room of the maze, 6 wide and 8 deep, one lamp panel in the middle.
  RoomPlan plan;
  plan.size = {6, 2.7f, 8};
  plan.lamps = {{0, 0}};
  RoomLook look;
  auto material = [](const char* texture, engine::Color c) {
    auto m = std::make_shared<engine::Material>(texture);
    m->texture = texture;
    m->color = c;
    return m;
  };
  look.wall = material("wallpaper", {0.86f, 0.78f, 0.52f, 1});
  look.floor = material("carpet", {0.7f, 0.62f, 0.45f, 1});
  look.ceiling = material("ceiling_tiles", {0.9f, 0.9f, 0.85f, 1});
  std::unique_ptr<Node> tmpl = BuildRoomTemplate(plan, 1, look);
  auto* data = tmpl->AddComponent<TemplateLightmapData>();
  // The floor's top face runs u along z and v along x, both from 0: one map over the floor.
  // Walls and ceiling sample one texel of a flat grey map (scale 0), their UVs overlapping.
  data->m_Lightmaps = {Ramp(true), Map(150)};
  data->m_RendererInfo = {{nullptr, "1/Visual/Floor", 0, Vec4(1 / 8.f, 1 / 6.f, 0, 0)},
                          {nullptr, "1/Visual/Walls", 1, Vec4(0, 0, 0.5f, 0.5f)},
                          {nullptr, "1/Visual/Ceiling", 1, Vec4(0, 0, 0.5f, 0.5f)}};
  data->m_LightInfo = {{nullptr, "1/Lamps/Lamp 0", static_cast<int>(engine::LightmapBakeType::Baked), 0}};

  Node* eye = scene.CreateNode("Main Camera");
  eye->SetPosition(Vec3(0, 1.6f, -3.6f));
  eye->SetRotation(engine::EulerDegrees({20, 0, 0}));  // looking north and down at the floor
  eye->AddComponent<engine::Camera>()->fieldOfView = 70;

  auto render = [&](Node* room, const char* name) {
    room->SetActive(true);
    for (int i = 0; i < 2; ++i) {
      host.BeginFrame();
      scene.Frame(1.0 / 60);
      host.EndFrame();
    }
    engine::Bitmap img;
    EXPECT_TRUE(host.device()->ReadFrame(img));
    engine::WritePng(testing_support::TempDir("baked_room") / (std::string(name) + ".png"), img, &error);
    room->SetActive(false);
    return img;
  };

  // Unbaked with the lamp off: only the dim ambient. Then baked with the lamp on, but marked
  // baked, so its light on the room comes from the map alone; then the map reversed.
  std::unique_ptr<Node> unbaked = BuildRoomTemplate(plan, 1, look);
  unbaked->Find("1/Lamps/Lamp 0")->GetComponent<engine::Light>()->SetEnabled(false);
  Node* dark = scene.Instantiate(*unbaked);
  dark->SetActive(false);
  Node* near = scene.Instantiate(*tmpl);
  near->SetActive(false);
  data->m_Lightmaps[0] = Ramp(false);
  Node* far = scene.Instantiate(*tmpl);
  far->SetActive(false);
  EXPECT_EQ(LightmapSettings::lightmaps().size(), 3u);  // the grey map is shared by both clones

  const engine::Bitmap imgDark = render(dark, "unbaked_lamp_off");
  const engine::Bitmap imgNear = render(near, "baked_bright_near");
  const engine::Bitmap imgFar = render(far, "baked_bright_far");
  // The bottom of the view is the floor near the camera, the middle is the floor's far end.
  const float darkAll = Luma(imgDark, 0, 0, 1, 1), nearAll = Luma(imgNear, 0, 0, 1, 1);
  EXPECT_GT(nearAll, 0.2f);
  EXPECT_GT(nearAll, darkAll * 3);
  const float nearBottom = Luma(imgNear, 0.3f, 0.85f, 0.7f, 1), nearMiddle = Luma(imgNear, 0.4f, 0.45f, 0.6f, 0.55f);
  const float farBottom = Luma(imgFar, 0.3f, 0.85f, 0.7f, 1), farMiddle = Luma(imgFar, 0.4f, 0.45f, 0.6f, 0.55f);
  EXPECT_GT(nearBottom, nearMiddle * 1.5f);
  EXPECT_GT(farMiddle, farBottom * 1.5f);
  EXPECT_GT(nearBottom, farBottom * 2);
  host.Close();
  LightmapSettings::Reset();
}

}  // namespace
