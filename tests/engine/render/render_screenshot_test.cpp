// The real GL path under a private Xvfb (Mesa's software renderer): a lit corridor with fog,
// checked by pixel statistics rather than a golden image.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <cmath>
#include <iterator>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/app/window_host.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/gl/gl_device.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/png.h"
#include "engine/render/post_processing.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_draw_list.h"
#include "engine/render/xvfb_display.h"
#include "test_support.h"

namespace {

using namespace engine;

constexpr int kW = 320, kH = 200;

// Mean colour (0..1, sRGB as written) over a rectangle of the image given in fractions.
Vec3 Mean(const Bitmap& img, float x0, float y0, float x1, float y1) {
  Vec3 sum(0.f);
  int n = 0;
  for (int y = static_cast<int>(y0 * img.height); y < static_cast<int>(y1 * img.height); ++y)
    for (int x = static_cast<int>(x0 * img.width); x < static_cast<int>(x1 * img.width); ++x, ++n)
      sum += Vec3(img.Pixel(x, y));
  return n ? sum / static_cast<float>(n) : sum;
}
float Luma(Vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

class RenderScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display.ok()) GTEST_SKIP() << display.error();
    WindowConfig config;
    config.width = kW;
    config.height = kH;
    config.hidden = true;
    config.vsync = false;
    host = std::make_unique<WindowHost>(config);
    std::string error;
    ASSERT_TRUE(host->OpenForScene(scene, &error)) << error;
    Quality::SetLevel(2);
    BuildCorridor();
  }
  void TearDown() override {
    if (host) host->Close();
  }

  // A corridor 3 wide, 2.7 high and 40 long seen from inside, one lamp near the camera.
  void BuildCorridor() {
    auto wall = std::make_shared<Material>("wall");
    wall->color = Color(0.85f, 0.8f, 0.6f, 1.f);
    wall->texture = "wallpaper";
    Node* room = scene.CreateNode("Corridor");
    room->SetLayer(Layers::NameToLayer("Object"));
    room->SetPosition(Vec3(0, 1.35f, 20));
    auto* mr = room->AddComponent<MeshRenderer>();
    mr->mesh = MeshBuilder("corridor").Box(Vec3(3, 2.7f, 40)).FlipLastPart().Build();
    mr->material = wall;

    Node* lamp = scene.CreateNode("Lamp");
    lamp->SetPosition(Vec3(0, 2.4f, 1.5f));
    light = lamp->AddComponent<Light>();
    light->range = 5;
    light->intensity = 2;
    light->cullingMask = Layers::Mask({"Object", "Entrance"});

    Node* eye = scene.CreateNode("Main Camera");
    eye->SetPosition(Vec3(0, 1.6f, 0.5f));
    camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 65;
    post = eye->AddComponent<PostProcessing>();
    Renderer::Of(scene)->settings().fogColor = fogColor;
    Renderer::Of(scene)->settings().fogStart = 4;
    Renderer::Of(scene)->settings().fogEnd = 18;
  }

  Bitmap Render(const char* name) {
    for (int i = 0; i < 2; ++i) {
      host->BeginFrame();
      scene.Frame(1.0 / 60);
      host->EndFrame();
    }
    Bitmap img;
    EXPECT_TRUE(host->device()->ReadFrame(img));
    // Kept for a person to look at when a check fails.
    std::string error;
    WritePng(testing_support::TempDir("render") / (std::string(name) + ".png"), img, &error);
    return img;
  }

  render_test::XvfbDisplay display;
  Scene scene;
  std::unique_ptr<WindowHost> host;
  Light* light = nullptr;
  Camera* camera = nullptr;
  PostProcessing* post = nullptr;
  Color fogColor{0.12f, 0.14f, 0.22f, 1.f};
};

TEST_F(RenderScreenshotTest, LampFallsOffAndFogTakesTheFarEnd) {
  const Bitmap img = Render("corridor");
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  // Under the lamp (upper part, near: the ceiling above and the walls beside it) is bright; the
  // vanishing point at the centre is deep in the fog and takes its colour.
  const float nearWalls = Luma(Mean(img, 0.0f, 0.2f, 0.12f, 0.5f));
  const Vec3 farEnd = Mean(img, 0.47f, 0.45f, 0.53f, 0.55f);
  EXPECT_GT(nearWalls, 0.25f);
  EXPECT_NEAR(farEnd.r, fogColor.r, 0.05f);
  EXPECT_NEAR(farEnd.g, fogColor.g, 0.05f);
  EXPECT_NEAR(farEnd.b, fogColor.b, 0.05f);
  // Between them the walls fall off: a band just off the centre is darker than the near walls.
  const float midWalls = Luma(Mean(img, 0.3f, 0.4f, 0.36f, 0.6f));
  EXPECT_LT(midWalls, nearWalls * 0.8f);

  // Switching the lamp off leaves the dim ambient: far darker than lit.
  light->SetEnabled(false);
  const Bitmap dark = Render("corridor_unlit");
  EXPECT_LT(Luma(Mean(dark, 0.0f, 0.2f, 0.12f, 0.5f)), nearWalls * 0.4f);
}

TEST_F(RenderScreenshotTest, VignetteAndColourFilterReachTheImage) {
  const Bitmap plain = Render("plain");
  post->vignette.color = Color(1, 0, 0, 1);  // the red of low sanity
  post->vignette.intensity = 0.45f;
  const Bitmap vignetted = Render("vignette");
  // The corners tint toward red (green falls, red holds), the centre barely changes.
  const Vec3 cornerPlain = Mean(plain, 0, 0, 0.08f, 0.1f), cornerVig = Mean(vignetted, 0, 0, 0.08f, 0.1f);
  EXPECT_LT(cornerVig.g, cornerPlain.g * 0.7f);
  EXPECT_NEAR(Mean(vignetted, 0.45f, 0.45f, 0.55f, 0.55f).g, Mean(plain, 0.45f, 0.45f, 0.55f, 0.55f).g, 0.03f);

  // Over a room gone dark the red still shows at the edges: low sanity must read in the dark.
  light->SetEnabled(false);
  const Bitmap darkVig = Render("vignette_dark");
  const Vec3 darkCorner = Mean(darkVig, 0, 0, 0.08f, 0.1f);
  EXPECT_GT(darkCorner.r, 0.15f);
  EXPECT_GT(darkCorner.r, darkCorner.g * 3);
  light->SetEnabled(true);

  post->vignette.intensity = 0;
  post->grading.colorFilter = Color(1, 0, 0, 1);
  const Bitmap red = Render("filter_red");
  const Vec3 all = Mean(red, 0, 0, 1, 1);
  EXPECT_GT(all.r, 0.05f);
  EXPECT_LT(all.g, 0.01f);
  EXPECT_LT(all.b, 0.01f);
}

TEST_F(RenderScreenshotTest, QualityZeroRendersAtScaleAndScreenshotWritesPng) {
  Quality::SetLevel(0);
  const Bitmap low = Render("quality0");
  Quality::SetLevel(2);
  EXPECT_EQ(low.width, kW);  // the final image keeps the window size; only the 3D view is scaled
  EXPECT_GT(Luma(Mean(low, 0.0f, 0.2f, 0.12f, 0.5f)), 0.2f);
  const auto file = testing_support::TempDir("render_png") / "shot.png";
  std::string error;
  ASSERT_TRUE(host->Screenshot(file, &error)) << error;
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

// The low quality stores the 3D view in 8 bits, the high one in floats with a tone curve: the
// middle and dark tones must come out alike (the curve only rolls off what would clip), and a
// dim lamp's falloff must stay a smooth ramp in both rather than a few rings.
TEST_F(RenderScreenshotTest, BothQualitiesShowTheSameExposureAndDimLightHasNoRings) {
  post->grading.mode = GradingMode::HighDynamicRange;
  Renderer::Of(scene)->settings().fog = false;
  light->intensity = 0.12f;
  light->range = 12;
  Quality::SetLevel(0);
  const Bitmap low = Render("dim_quality0");
  Quality::SetLevel(2);
  const Bitmap high = Render("dim_quality2");
  ASSERT_TRUE(PostProcessing::IsHdrTargetSupported());
  for (const Bitmap* img : {&low, &high}) {
    SCOPED_TRACE(img == &low ? "quality 0" : "quality 2");
    // Distinct levels of green among the dark pixels (below 40 of 255): an 8-bit linear store
    // leaves about six there (0, 13, 22, 28, 34, 38), a smooth ramp nearly all forty.
    std::set<int> levels;
    for (int y = 0; y < img->height; ++y)
      for (int x = 0; x < img->width; ++x) {
        const int g = static_cast<int>(img->Pixel(x, y).g * 255.f + 0.5f);
        if (g < 40) levels.insert(g);
      }
    EXPECT_GE(levels.size(), 30u);
  }
  const float lowAll = Luma(Mean(low, 0, 0, 1, 1)), highAll = Luma(Mean(high, 0, 0, 1, 1));
  EXPECT_GT(lowAll, 0.02f);
  EXPECT_NEAR(highAll, lowAll, lowAll * 0.1f);
  const float lowFar = Luma(Mean(low, 0.3f, 0.4f, 0.7f, 0.6f)), highFar = Luma(Mean(high, 0.3f, 0.4f, 0.7f, 0.6f));
  EXPECT_NEAR(highFar, lowFar, std::max(lowFar * 0.15f, 0.01f));

  // A lamp bright enough to clip: the high quality rolls it off, so it may be dimmer there, but
  // never by more than the shoulder takes.
  light->intensity = 6;
  light->range = 5;
  Quality::SetLevel(0);
  const Bitmap lowBright = Render("bright_quality0");
  Quality::SetLevel(2);
  const Bitmap highBright = Render("bright_quality2");
  const float lb = Luma(Mean(lowBright, 0, 0, 1, 1)), hb = Luma(Mean(highBright, 0, 0, 1, 1));
  EXPECT_LE(hb, lb * 1.05f);
  EXPECT_GT(hb, lb * 0.8f);
}

TEST_F(RenderScreenshotTest, ShadersCompileAsGles3) {
  std::string error;
  EXPECT_TRUE(GlDevice::CheckShaders(shaders::Dialect::Desktop330, &error)) << error;
  EXPECT_TRUE(GlDevice::CheckShaders(shaders::Dialect::Es300, &error)) << error;
}

// The game binary itself: a window run that ends in a screenshot, as a person would take one.
TEST_F(RenderScreenshotTest, ADeviceThatDrawsWhatIsReadyEndsAtTheSamePicture) {
  const Bitmap waited = Render("waited");
  WindowConfig config = host->config();
  config.drawWhatIsReady = true;
  host->Close();
  host = std::make_unique<WindowHost>(config);
  std::string error;
  ASSERT_TRUE(host->OpenForScene(scene, &error)) << error;
  // A driver that builds programs on threads may show a few frames without the 3D view; one
  // that builds on the calling thread (Mesa's software one) shows everything at once.
  int frames = 0;
  do {
    host->BeginFrame();
    scene.Frame(1.0 / 60);
    host->EndFrame();
  } while (!host->device()->lastFrameComplete() && ++frames < 600);
  ASSERT_TRUE(host->device()->lastFrameComplete());
  EXPECT_TRUE(host->device()->lastFrameDrewScene());
  const Bitmap ready = Render("drawn_when_ready");
  ASSERT_EQ(ready.width, waited.width);
  EXPECT_EQ(ready.rgba, waited.rgba);
}

TEST(RenderGameScreenshot, TheGameReportsItsStartInOrderOnceTheFullPictureShows) {
  render_test::XvfbDisplay display;
  if (!display.ok()) GTEST_SKIP() << display.error();
  const auto dir = testing_support::TempDir("startup_times");
  const testing_support::RunResult r = testing_support::LaunchGame(
      {"--windowed", "--resolution", "480x270", "--seed", "2", "--lang", "en", "--content",
       std::string(QUARNEL_SOURCE_DIR) + "/content", "--profile", (dir / "profile.json").string(), "--startup-times"},
      dir);
  ASSERT_EQ(r.status, 0) << r.Output();
  const size_t at = r.out.find("{\"startup\"");
  ASSERT_NE(at, std::string::npos) << r.Output();
  const auto report = nlohmann::json::parse(r.out.substr(at, r.out.find('\n', at) - at))["startup"];
  const auto& marks = report["marksMs"];
  const char* order[] = {"main", "contentLoaded", "contextCreated", "deviceReady", "sceneBuilt",
                         "firstFrameShown", "backdropShown", "fullPictureShown", "reported"};
  for (size_t i = 0; i < std::size(order); ++i) {
    ASSERT_TRUE(marks.contains(order[i])) << order[i] << " in " << report.dump();
    if (i > 0) {
      EXPECT_LE(marks[order[i - 1]].get<double>(), marks[order[i]].get<double>()) << order[i];
    }
  }
  EXPECT_GT(report["spansMs"].value("shaderCompile", 0.0), 0.0);
  EXPECT_GT(report["mainSteadySeconds"].get<double>(), 0.0);
}

TEST(RenderGameScreenshot, TheGameDrawsItsMenuSceneIntoAPng) {
  render_test::XvfbDisplay display;
  if (!display.ok()) GTEST_SKIP() << display.error();
  const auto dir = testing_support::TempDir("game_shot");
  const auto png = dir / "menu.png";
  const testing_support::RunResult r = testing_support::LaunchGame(
      {"--windowed", "--resolution", "480x270", "--frames", "30", "--seed", "2", "--lang", "en", "--content",
       std::string(QUARNEL_SOURCE_DIR) + "/content", "--profile", (dir / "profile.json").string(), "--screenshot",
       png.string()},
      dir);
  ASSERT_EQ(r.status, 0) << r.Output();
  int w = 0, h = 0, n = 0;
  unsigned char* pixels = stbi_load(png.string().c_str(), &w, &h, &n, 4);
  ASSERT_NE(pixels, nullptr) << "no PNG at " << png;
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 270);
  // A lit scene with a menu: neither black nor flat.
  double sum = 0, sum2 = 0;
  for (int i = 0; i < w * h; ++i) {
    const double l = (0.2126 * pixels[i * 4] + 0.7152 * pixels[i * 4 + 1] + 0.0722 * pixels[i * 4 + 2]) / 255.0;
    sum += l;
    sum2 += l * l;
  }
  stbi_image_free(pixels);
  const double mean = sum / (w * h), sd = std::sqrt(std::max(0.0, sum2 / (w * h) - mean * mean));
  EXPECT_GT(mean, 0.05);
  EXPECT_LT(mean, 0.9);
  EXPECT_GT(sd, 0.03);
}

}  // namespace
