// Creature bodies and their animation: building each species' smooth body (once per template at
// load), and the CPU cost of a frame (the animators' poses, culling, batching) with four animated
// creatures in view against the same room without them; counters give the draw calls. Skinning
// itself runs on the GPU, so the frame's extra work here is posing and the bone palette.
#include <benchmark/benchmark.h>

#include <fstream>
#include <functional>

#include "engine/content/json_reader.h"
#include "engine/core/scene.h"
#include "engine/render/animator.h"
#include "engine/render/body_mesh.h"
#include "engine/render/camera.h"
#include "engine/render/creature_content.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

struct Species {
  JsonReader::Json body, gait;
};

// The "body" and the Animator's "gait" of an entity template in content.
Species Load(const std::string& name) {
  std::ifstream in(std::string(QUARNEL_SOURCE_DIR) + "/content/entities/" + name + ".json");
  const JsonReader::Json j = JsonReader::Json::parse(in);
  Species s;
  std::function<void(const JsonReader::Json&)> walk = [&](const JsonReader::Json& n) {
    for (const auto& c : n.value("components", JsonReader::Json::array())) {
      if (c.contains("body")) s.body = c["body"];
      if (c.contains("gait")) s.gait = c["gait"];
    }
    for (const auto& c : n.value("children", JsonReader::Json::array())) walk(c);
  };
  walk(j);
  return s;
}

const char* const kSpecies[] = {"bacteria", "skin_stealer", "lurker"};

void BM_BuildBody(benchmark::State& state) {
  const Species s = Load(kSpecies[state.range(0)]);
  JsonReader r(s.body, "bench", "/body");
  const BodyDef def = ReadBodyDef(r);
  size_t triangles = 0;
  for (auto _ : state) {
    std::string error;
    MeshPtr m = BuildBodyMesh(def, "body", &error);
    triangles = m ? m->triangleCount() : 0;
    benchmark::DoNotOptimize(m);
  }
  state.SetLabel(kSpecies[state.range(0)]);
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["bones"] = static_cast<double>(def.skeleton.bones.size());
}
BENCHMARK(BM_BuildBody)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A 10 x 10 room of six surfaces and four lights, the camera in it; `creatures` walking bodies
// (Bacteria, Skin Stealer, Lurker, Bacteria) 3 to 6 units ahead, each with its eyes.
void BM_FrameWithCreatures(benchmark::State& state) {
  const int creatures = static_cast<int>(state.range(0));
  Scene scene;
  Renderer& r = Renderer::Install(scene);
  MeshPtr slab = MeshBuilder("slab").Box(Vec3(10, 0.1f, 10)).Build();
  MeshPtr wall = MeshBuilder("wall").Box(Vec3(0.2f, 2.7f, 10)).Build();
  MeshPtr eye = MeshBuilder("eye").Sphere(0.02f, 8, 6).Build();
  auto plain = std::make_shared<Material>("plain");
  auto glow = std::make_shared<Material>("glow");
  glow->shader = ShaderInfo::Find("Unlit");
  auto add = [&](const char* name, const MeshPtr& mesh, const MaterialPtr& mat, Vec3 at, Vec3 euler = Vec3(0.f)) {
    Node* n = scene.CreateNode(name);
    n->SetPosition(at);
    n->SetRotation(EulerDegrees(euler));
    auto* mr = n->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    mr->material = mat;
  };
  add("Floor", slab, plain, Vec3(0, -0.05f, 5));
  add("Ceiling", slab, plain, Vec3(0, 2.75f, 5));
  add("WallL", wall, plain, Vec3(-5, 1.35f, 5));
  add("WallR", wall, plain, Vec3(5, 1.35f, 5));
  add("WallF", wall, plain, Vec3(0, 1.35f, 10), Vec3(0, 90, 0));
  for (int l = 0; l < 4; ++l) {
    Node* n = scene.CreateNode("Point Light");
    n->SetPosition(Vec3(-3.f + 2.f * l, 2.5f, 4));
    auto* light = n->AddComponent<Light>();
    light->range = 6;
    light->intensity = 2;
  }
  Node* eyeNode = scene.CreateNode("Main Camera");
  eyeNode->SetPosition(Vec3(0, 1.6f, 0));
  eyeNode->AddComponent<Camera>()->fieldOfView = 65;

  const char* const kinds[] = {"bacteria", "skin_stealer", "lurker", "bacteria"};
  std::vector<Animator*> animators;
  for (int c = 0; c < creatures; ++c) {
    const Species s = Load(kinds[c]);
    Node* root = scene.CreateNode(kinds[c]);
    root->SetPosition(Vec3(-1.5f + c, 0, 3.f + c));
    root->SetRotation(EulerDegrees(Vec3(0, 180, 0)));
    Node* body = scene.CreateNode("Body", root);
    auto* mr = body->AddComponent<MeshRenderer>();
    mr->mesh = ReadBodyRecipe(JsonReader(s.body, "bench", "/body"));
    mr->material = plain;
    mr->material = std::make_shared<Material>("creature");
    mr->material->shader = ShaderInfo::Find("Creature Wet");
    for (int e = 0; e < 2; ++e) {
      Node* n = scene.CreateNode("Eye", body);
      n->SetLocalPosition(Vec3(e ? 0.04f : -0.04f, 2.4f, 0.2f));
      auto* er = n->AddComponent<MeshRenderer>();
      er->mesh = eye;
      er->material = glow;
    }
    auto* a = root->AddComponent<Animator>();
    JsonReader g(s.gait, "bench", "/gait");
    a->gait = ReadGait(g);
    a->speedScale = 1;
    a->strideLength = 1.8f;
    a->fullSwingSpeed = 3;
    a->SetFloat("Speed", 3.f);
    a->SetLookTarget(Vec3(0, 1.6f, 0), true);
    animators.push_back(a);
  }
  scene.Frame(1.0 / 60.0);
  for (auto _ : state) scene.Frame(1.0 / 60.0);
  const FrameStats& st = r.stats();
  state.counters["drawCalls"] = st.drawCalls;
  state.counters["skinned"] = st.skinned;
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["posed"] = static_cast<double>(std::count_if(animators.begin(), animators.end(),
                                                              [](Animator* a) { return a->body() != nullptr; }));
}
BENCHMARK(BM_FrameWithCreatures)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
