// The level rules' share of a physics step in the real game: one call of the installed rule
// object's Updating, per level; and the scan of the live rooms for a spawn point beyond 35 units
// that "Level 0" repeats every step while its Bacteria deadline is due and none qualifies
// (found_share: how often one did; the scan stops at the first).
#include <benchmark/benchmark.h>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "entities/entity_manager.h"
#include "game/game_manager.h"
#include "game/level0.h"
#include "game/level_event_manager.h"
#include "game/level_run.h"
#include "player/player_movement.h"
#include "real_game.h"

using namespace quarnel;

namespace {

void BM_RulesStep(benchmark::State& state, const char* level, bool dueWithoutRoom) {
  auto game = bench_support::StartRealGame(state, level, 3, "quarnel-bench-rules-profile.json", 70);
  if (!game) return;
  engine::App& app = *game;
  QuarnelLevel* rules = LevelEventManager::instance->level.get();
  if (!rules) {
    state.SkipWithError("no rule object installed");
    return;
  }
  engine::Node* player = &PlayerMovement::instance->node();
  int64_t found = 0;
  for (auto _ : state) {
    if (dueWithoutRoom) {
      engine::Node* spawn = Level0::FarSpawnpoint(nullptr);
      benchmark::DoNotOptimize(spawn);
      found += spawn != nullptr;
      continue;
    }
    rules->Updating();
    if (LevelRun::levelRunEntities) {
      // Keep the crowd 50 units back so no step catches the player.
      LevelRun::levelRunEntities->SetPosition(engine::Vec3(player->position().x + 50.f, 0.f, 0.f));
    }
  }
  state.counters["live_rooms"] = static_cast<double>(app.scene().Find("Rooms")->childCount());
  if (dueWithoutRoom) state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_RulesStep, level0, "Level 0", false);
BENCHMARK_CAPTURE(BM_RulesStep, level0_scan, "Level 0", true);
BENCHMARK_CAPTURE(BM_RulesStep, level0_7, "Level 0.7", false);
BENCHMARK_CAPTURE(BM_RulesStep, level_run, "Level Run", false);

}  // namespace

BENCHMARK_MAIN();
