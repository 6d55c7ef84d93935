// Engine core costs: cloning and destroying templates, stepping routines.
#include <benchmark/benchmark.h>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

// Measures what the scene pays to clone and destroy a room-sized node tree, and to step a thousand
// live routines that either resume each frame or sit in a long wait. Both set up their scene
// outside the timed loop and drive it through Scene::Frame.
struct Payload : Behaviour<Payload> {
  int value = 3;
  void Update() override { ++value; }
};

// A room-sized template: 200 nodes in three levels, a component on every fourth.
std::unique_ptr<Node> MakeTemplate() {
  auto root = Node::CreateDetached("Room");
  int made = 1;
  for (int i = 0; made < 200; ++i) {
    Node* group = root->CreateChild("Group" + std::to_string(i));
    ++made;
    // The root and 19 full groups of ten make 191 nodes; the twentieth group stops at eight
    // leaves, for exactly 200.
    for (int j = 0; j < 9 && made < 200; ++j, ++made) {
      Node* leaf = group->CreateChild("Leaf" + std::to_string(j));
      leaf->SetLocalPosition({float(i), 0, float(j)});
      // Tested before this leaf is counted, so it matches at 4, 8 and so on to 196: 49 components,
      // all on leaves.
      if (made % 4 == 0) leaf->AddComponent<Payload>();
    }
  }
  return root;
}

void BM_InstantiateAndDestroy200NodeTemplate(benchmark::State& state) {
  Scene scene;
  auto tmpl = MakeTemplate();
  Node* rooms = scene.CreateNode("Rooms");
  for (auto _ : state) {
    Node* room = scene.Instantiate(*tmpl, rooms, {1, 0, 1}, Quat(1, 0, 0, 0));
    scene.Destroy(room);
    scene.Frame(0.0);  // destruction happens at the end of the frame
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_InstantiateAndDestroy200NodeTemplate);

struct Ticker : Component {
  long ticks = 0;
  Routine Tick() {
    while (true) {
      ++ticks;
      co_await NextFrame{};
    }
  }
  // A wait of 1000 s spans 60,000 frames of 1/60 s, so nearly all frames only check the waits.
  Routine Sleep() {
    while (true) co_await WaitSeconds{1000.0};
  }
};

void BM_Step1000LiveRoutines(benchmark::State& state) {
  Scene scene;
  Log::SetEcho(false);
  auto* t = scene.CreateNode("ticker")->AddComponent<Ticker>();
  const bool waiting = state.range(0) == 1;
  for (int i = 0; i < 1000; ++i) t->StartRoutine(waiting ? t->Sleep() : t->Tick());
  for (auto _ : state) scene.Frame(1.0 / 60);
  state.SetLabel(waiting ? "1000 waiting on seconds" : "1000 resumed every frame");
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Step1000LiveRoutines)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
