// Ray casts and character mover steps on a maze of 15 live rooms (~200 box colliders).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "engine/core/log.h"
#include "engine/physics/character_mover.h"
#include "engine/physics/physics_world.h"
#include "physics_maze.h"

namespace {

using engine::Vec3;

struct Ray {
  Vec3 origin, direction;
};

std::vector<Ray> MakeRays(bool down) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(0.f, 6.2831853f), tilt(-0.3f, 0.3f);
  std::vector<Ray> rays(4096);
  for (auto& r : rays) {
    r.origin = bench_maze::Maze::RandomPoint(rng, down ? 1.f : 1.5f);
    const float a = angle(rng);
    r.direction = down ? Vec3(0, -1, 0) : glm::normalize(Vec3(std::sin(a), tilt(rng), std::cos(a)));
  }
  return rays;
}

// The interaction ray: 1.5 units from the eye against Object, Entrance, Room and Trigger Collider.
void BM_RaycastInteraction(benchmark::State& state) {
  engine::Scene scene;
  auto& physics = engine::PhysicsWorld::Install(scene);
  bench_maze::Maze maze(scene);
  scene.Frame(1.0 / 60);
  const auto rays = MakeRays(false);
  const auto mask = engine::Layers::Mask({"Object", "Entrance", "Room", "Trigger Collider"});
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    hits += physics.Raycast(r.origin, r.direction, 1.5f, mask).has_value();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["colliders"] = static_cast<double>(physics.colliderCount());
  state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastInteraction);

// Sight lines: 10 units against everything the rooms are made of.
void BM_RaycastSightLine(benchmark::State& state) {
  engine::Scene scene;
  auto& physics = engine::PhysicsWorld::Install(scene);
  bench_maze::Maze maze(scene);
  scene.Frame(1.0 / 60);
  const auto rays = MakeRays(false);
  const auto mask = engine::Layers::Mask({"Room", "Object"});
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    hits += physics.Raycast(r.origin, r.direction, 10.f, mask).has_value();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["hitRate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RaycastSightLine);

// The floor test of the room graph and the entities: 3 units straight down against "Room".
void BM_RaycastFloor(benchmark::State& state) {
  engine::Scene scene;
  auto& physics = engine::PhysicsWorld::Install(scene);
  bench_maze::Maze maze(scene);
  scene.Frame(1.0 / 60);
  const auto rays = MakeRays(true);
  const auto mask = engine::Layers::Mask({"Room"});
  size_t i = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ & 4095];
    benchmark::DoNotOptimize(physics.Raycast(r.origin, r.direction, 3.f, mask));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_RaycastFloor);

// One frame of the player's movement: a walking move, then the 2-unit press down onto the floor.
// The walk turns slowly, so the capsule keeps meeting walls and furniture and sliding along them.
void BM_MoverStep(benchmark::State& state) {
  engine::Scene scene;
  engine::PhysicsWorld::Install(scene);
  bench_maze::Maze maze(scene);
  engine::Node* player = scene.CreateNode("Player");
  player->SetLayer(engine::Layers::NameToLayer("Player"));
  player->SetPosition(Vec3(2, 0.1f, 2));
  auto* mover = player->AddComponent<engine::CharacterMover>();
  mover->radius = 0.4f;
  mover->height = 1.8f;
  mover->center = Vec3(0, 0.9f, 0);
  scene.Frame(1.0 / 60);
  const float dt = 1.f / 60.f;
  float heading = 0;
  int blocked = 0;
  for (auto _ : state) {
    heading += 0.02f;
    const Vec3 d = 6.f * Vec3(std::sin(heading), 0, std::cos(heading)) * dt;  // running speed
    blocked += (mover->Move(d) & engine::kCollidedSides) != 0;
    mover->Move(Vec3(0, -2, 0));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["blockedShare"] = static_cast<double>(blocked) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MoverStep);

}  // namespace

BENCHMARK_MAIN();
