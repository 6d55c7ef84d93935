// Renderer costs: the CPU side of a frame (culling, light choice, batching) of a maze of 15 rooms
// with 40 lights, headless; and, where an X display or Xvfb is at hand, the same frame built,
// submitted to the GL device and presented. Counters give draw calls, batches, visible objects
// and lights per frame. Frame rates under Mesa's software renderer are not a goal.
#include <benchmark/benchmark.h>

#include "../tests/engine/render/xvfb_display.h"
#include "engine/app/window_host.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/post_processing.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

// Fifteen 10 x 10 rooms in a 5 x 3 grid, each: floor, ceiling, four walls, two lamp panels and
// eight pieces of furniture from four shared meshes; 40 point lights spread over the rooms.
struct Maze {
  MeshPtr slab = MeshBuilder("slab").Box(Vec3(10, 0.1f, 10)).Build();
  MeshPtr wall = MeshBuilder("wall").Box(Vec3(0.2f, 2.7f, 10)).Build();
  MeshPtr panel = MeshBuilder("panel").Box(Vec3(1.2f, 0.04f, 0.6f)).Build();
  MeshPtr desk = MeshBuilder("desk")
                     .Box(Vec3(1.4f, 0.05f, 0.7f), glm::translate(Mat4(1.f), Vec3(0, 0.75f, 0)))
                     .Box(Vec3(0.05f, 0.75f, 0.05f), glm::translate(Mat4(1.f), Vec3(0.65f, 0.375f, 0.3f)))
                     .Box(Vec3(0.05f, 0.75f, 0.05f), glm::translate(Mat4(1.f), Vec3(-0.65f, 0.375f, 0.3f)))
                     .Build();
  MeshPtr cabinet = MeshBuilder("cabinet").Box(Vec3(0.6f, 1.3f, 0.5f)).Build();
  MeshPtr chair = MeshBuilder("chair").Box(Vec3(0.5f, 0.05f, 0.5f)).Cylinder(0.03f, 0.45f, 8).Build();
  MeshPtr bin = MeshBuilder("bin").Cylinder(0.15f, 0.35f, 12).Build();
  MaterialPtr carpet = Make("carpet", "carpet"), tiles = Make("tiles", "ceiling_tiles"), paper = Make("paper", "wallpaper"),
              metal = Make("metal", "metal"), wood = Make("wood", "wood"), lamp = Make("lamp", "");
  Camera* camera = nullptr;

  static MaterialPtr Make(const char* name, const char* texture) {
    auto m = std::make_shared<Material>(name);
    m->texture = texture;
    return m;
  }
  void Add(Node* room, const char* name, const MeshPtr& mesh, const MaterialPtr& mat, Vec3 at, const char* layer = "Room") {
    Node* n = room->scene()->CreateNode(name, room);
    n->SetLayer(Layers::NameToLayer(layer));
    n->SetLocalPosition(at);
    auto* r = n->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->material = mat;
  }
  explicit Maze(Scene& scene) {
    lamp->emission = Color(1.2f);
    lamp->shader = ShaderInfo::Find("Unlit");
    int lights = 0;
    for (int i = 0; i < 15; ++i) {
      Node* room = scene.CreateNode("Room " + std::to_string(i));
      room->SetPosition(Vec3(10.f * (i % 5) - 20, 0, 10.f * (i / 5)));
      Add(room, "Floor", slab, carpet, Vec3(0, -0.05f, 0));
      Add(room, "Ceiling", slab, tiles, Vec3(0, 2.75f, 0));
      for (int w = 0; w < 4; ++w) {
        Node* n = scene.CreateNode("Wall", room);
        n->SetLocalPosition(w < 2 ? Vec3(w ? 5.f : -5.f, 1.35f, 0) : Vec3(0, 1.35f, w == 2 ? 5.f : -5.f));
        if (w >= 2) n->SetLocalRotation(EulerDegrees(Vec3(0, 90, 0)));
        auto* r = n->AddComponent<MeshRenderer>();
        r->mesh = wall;
        r->material = paper;
      }
      for (int p = 0; p < 2; ++p) Add(room, "Lamp", panel, lamp, Vec3(p ? 2.5f : -2.5f, 2.68f, 0));
      const MeshPtr* kinds[] = {&desk, &cabinet, &chair, &bin};
      for (int f = 0; f < 8; ++f)
        Add(room, "Furniture", *kinds[f % 4], f % 2 ? metal : wood, Vec3(-4 + f, 0, (f % 3) - 1.f), "Object");
      const int here = i < 10 ? 3 : 2;  // 10 x 3 + 5 x 2 = 40 lights
      for (int l = 0; l < here && lights < 40; ++l, ++lights) {
        Node* n = scene.CreateNode("Point Light", room);
        n->SetLocalPosition(Vec3(-3.f + 3.f * l, 2.5f, 0));
        auto* light = n->AddComponent<Light>();
        light->range = 5;
        light->intensity = 2;
        light->cullingMask = Layers::Mask({"Object", "Entrance", "Room"});
      }
    }
    Node* eye = scene.CreateNode("Main Camera");
    eye->SetPosition(Vec3(0, 1.6f, -4));
    camera = eye->AddComponent<Camera>();
    camera->fieldOfView = 65;
    eye->AddComponent<PostProcessing>()->vignette.intensity = 0.4f;
  }
};

void Report(benchmark::State& state, const FrameStats& s) {
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["batches"] = s.batches;
  state.counters["objects"] = s.objectsTotal;
  state.counters["visible"] = s.objectsVisible;
  state.counters["lights"] = s.lightsTotal;
  state.counters["lightsInView"] = s.lightsVisible;
  state.counters["triangles"] = static_cast<double>(s.triangles);
}

// Headless: everything but the GL calls. Arg: quality level; the camera looks down the maze.
void BM_BuildFrame15Rooms40Lights(benchmark::State& state) {
  Quality::SetLevel(static_cast<int>(state.range(0)));
  Scene scene;
  Renderer& r = Renderer::Install(scene);
  Maze maze(scene);
  r.settings().fogEnd = 40;  // see the whole maze, the worst case for culling and batching
  float yaw = 0;
  for (auto _ : state) {
    maze.camera->node().SetRotation(EulerDegrees(Vec3(0, yaw, 0)));  // a moving camera, as in play
    yaw = yaw > 20 ? -20 : yaw + 0.5f;
    benchmark::DoNotOptimize(r.BuildFrame());
  }
  Report(state, r.stats());
  Quality::SetLevel(2);
}
BENCHMARK(BM_BuildFrame15Rooms40Lights)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The whole frame with the GL device: build, submit, present (Mesa llvmpipe under Xvfb here).
void BM_GlFrame15Rooms40Lights(benchmark::State& state) {
  render_test::XvfbDisplay display;
  if (!display.ok()) {
    state.SkipWithError(display.error().c_str());
    return;
  }
  Log::SetEchoInfo(false);
  Quality::SetLevel(static_cast<int>(state.range(0)));
  Scene scene;
  WindowConfig config;
  config.width = 640;
  config.height = 360;
  config.hidden = true;
  config.vsync = false;
  WindowHost host(config);
  std::string error;
  if (!host.OpenForScene(scene, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Maze maze(scene);
  Renderer& r = *Renderer::Of(scene);
  r.settings().fogEnd = 40;
  for (auto _ : state) {
    host.BeginFrame();
    r.RenderFrame();
    host.EndFrame();
  }
  Report(state, r.stats());
  host.Close();
  Quality::SetLevel(2);
}
BENCHMARK(BM_GlFrame15Rooms40Lights)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
