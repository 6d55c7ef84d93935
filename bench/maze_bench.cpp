// Room changes in the real game: the player steps into a neighbouring room and the maze grows,
// hides and retires rooms (clone, furnish, colliders, render objects, navigation update).
// Prints the main-thread time of the physics step that does it, p50 and p99, per level.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/metrics.h"
#include "game/game_manager.h"
#include "world/world_generator.h"
#include "real_game.h"

using namespace quarnel;

namespace {

void BM_RoomChange(benchmark::State& state, const char* level) {
  auto game = bench_support::StartRealGame(state, level, 5, "quarnel-bench-profile.json", 70);
  if (!game) return;
  engine::App& app = *game;
  engine::Metrics::Clear();
  engine::Metrics::SetRecording(true);
  engine::Node* player = app.scene().Find("Player");
  engine::Random pick(9);
  std::vector<double> ms;
  engine::NodeRef previous;
  for (auto _ : state) {
    auto current = WorldGenerator::instance->currentRoom;
    // Always onward, never back the way we came, so every change places new rooms.
    std::vector<engine::Node*> next;
    for (auto& s : current->surroundingRooms)
      if (s && s->activeInHierarchy() && s.get() != previous.get()) next.push_back(s.get());
    if (next.empty())
      for (auto& s : current->surroundingRooms)
        if (s && s->activeInHierarchy()) next.push_back(s.get());
    previous = current->transform;
    engine::Node* target = next[pick.Range(0, static_cast<int>(next.size()))];
    player->SetPosition(target->child(0)->FindChild("Spawnpoint")->position() + engine::Vec3(0, 1, 0));
    // Frames until the one whose physics step notices the new room; that frame is the figure.
    for (int i = 0; i < 10; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      app.RunFrame();
      const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (WorldGenerator::instance->currentRoom->transform.get() == target) {
        ms.push_back(t);
        break;
      }
    }
    state.PauseTiming();
    for (int i = 0; i < 5; ++i) app.RunFrame();  // lights, retirements, navigation tiles settle
    state.ResumeTiming();
  }
  std::sort(ms.begin(), ms.end());
  state.counters["p50_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["live_rooms"] = static_cast<double>(app.scene().Find("Rooms")->childCount());
  // The maze's own timing of each change (the room check, placing and retiring rooms), without
  // the rest of the frame.
  auto it = engine::Metrics::All().find("roomChange");
  if (it != engine::Metrics::All().end() && !it->second.empty()) {
    std::vector<double> rc = it->second;
    std::sort(rc.begin(), rc.end());
    state.counters["change_p50_ms"] = rc[rc.size() / 2] * 1e3;
    state.counters["change_p99_ms"] = rc[std::min(rc.size() - 1, rc.size() * 99 / 100)] * 1e3;
  }
  engine::Metrics::SetRecording(false);
}

BENCHMARK_CAPTURE(BM_RoomChange, level0, "Level 0")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_7, "Level 0.7")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level_run, "Level Run")->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
