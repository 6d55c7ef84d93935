// Entities in the real game: one physics step's game logic with four entities of the cast in
// the live maze of "Level 0", one of them hunting and biting the player (who is kept alive), the
// others perceiving and waiting for the attacker slot. Headless, the figure is the main-thread
// time of each frame that ran one physics step: that step's logic plus the frame's navigation
// agents and audio. Prints p50 and p99 in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "entities/entity.h"
#include "entities/entity_manager.h"
#include "entities/entity_scripting.h"
#include "game/game_manager.h"
#include "player/game_mechanics.h"
#include "percentile.h"
#include "real_game.h"

using namespace quarnel;

namespace {

void BM_StepWithFourEntities(benchmark::State& state) {
  auto game = bench_support::StartRealGame(state, "Level 0", 3, "quarnel-bench-entities.json", 120);
  if (!game) return;
  engine::App& app = *game;
  EntityManager::instance->DeleteEntities(true);
  engine::Scene& scene = app.scene();
  const engine::Vec3 p = scene.Find("Player")->position() - engine::Vec3(0, 0.95f, 0);
  const char* cast[] = {"entities/bacteria", "entities/skin_stealer", "entities/lurker", "entities/smiler"};
  std::vector<engine::NodeRef> spawned;
  for (int i = 0; i < 4; ++i) {
    const float a = 1.57f * static_cast<float>(i);
    for (float r : {8.f, 6.f, 4.f, 2.f})
      if (engine::Node* n = SpawnEntityAt(scene, app.content(), cast[i], p + engine::Vec3(std::sin(a) * r, 0, std::cos(a) * r),
                                          std::nullopt, nullptr)) {
        spawned.emplace_back(n);
        break;
      }
  }
  app.RunFrame();
  // All four take part at once, as if each had come back from 30 units away; the first to
  // claim the attacker slot then hunts and the others wait, perceiving every step.
  for (auto& n : spawned)
    if (n) n->GetComponent<Entity>()->active = true;
  for (int i = 0; i < 60; ++i) app.RunFrame();
  std::vector<double> ms;
  for (auto _ : state) {
    if (GameMechanics::instance) GameMechanics::instance->sanity = 100;
    const uint64_t steps = scene.time().stepCount;
    const auto t0 = std::chrono::steady_clock::now();
    app.RunFrame();
    const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (scene.time().stepCount == steps + 1) ms.push_back(t);
  }
  if (ms.empty()) {
    state.SkipWithError("no frame ran a physics step");
    return;
  }
  state.counters["p50_ms"] = Percentile(ms, 50);
  state.counters["p99_ms"] = Percentile(ms, 99);
  state.counters["entities"] = static_cast<double>(spawned.size());
  state.counters["attacking"] = EntityManager::instance->attackingEntity ? 1 : 0;
}

BENCHMARK(BM_StepWithFourEntities)->Iterations(3000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
