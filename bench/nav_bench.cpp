// Navigation on a maze of 15 live rooms: path queries, and the mesh update after a room change
// measured on the main thread and until the new tiles are usable, beside a full rebuild.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "percentile.h"
#include "physics_maze.h"

namespace {

using engine::Vec3;
using SteadyClock = std::chrono::steady_clock;

double Seconds(SteadyClock::time_point a, SteadyClock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

struct NavMaze {
  engine::Scene scene;
  engine::NavMeshWorld& nav;
  bench_maze::Maze maze;
  explicit NavMaze(int workers) : nav(engine::NavMeshWorld::Install(scene, Settings(workers))), maze(scene) {
    scene.Frame(1.0 / 60);
    nav.Flush();
  }
  static engine::NavMeshSettings Settings(int workers) {
    engine::NavMeshSettings s;
    s.workerThreads = workers;
    return s;
  }
};

// A path between two random points of the maze (sampled onto the mesh first), corners included.
void BM_PathQuery(benchmark::State& state) {
  NavMaze m(2);
  std::mt19937 rng(11);
  std::vector<std::pair<Vec3, Vec3>> pairs;
  while (pairs.size() < 1024) {
    auto a = m.nav.SamplePosition(bench_maze::Maze::RandomPoint(rng, 0.f), 2.f);
    auto b = m.nav.SamplePosition(bench_maze::Maze::RandomPoint(rng, 0.f), 2.f);
    if (a && b) pairs.emplace_back(*a, *b);
  }
  std::vector<double> us;
  us.reserve(1 << 16);
  engine::NavPath path;
  size_t i = 0, corners = 0;
  for (auto _ : state) {
    const auto& [a, b] = pairs[i++ & 1023];
    const auto t0 = SteadyClock::now();
    m.nav.CalculatePath(a, b, engine::kNavWalkableArea, path);
    const auto t1 = SteadyClock::now();
    if (us.size() < us.capacity()) us.push_back(Seconds(t0, t1) * 1e6);
    corners += path.corners.size();
  }
  state.counters["p50_us"] = Percentile(us, 50);
  state.counters["p99_us"] = Percentile(us, 99);
  state.counters["corners"] = static_cast<double>(corners) / static_cast<double>(state.iterations());
  state.counters["tiles"] = m.nav.tileCount();
}
BENCHMARK(BM_PathQuery);

void BM_SamplePosition(benchmark::State& state) {
  NavMaze m(2);
  std::mt19937 rng(5);
  std::vector<Vec3> points;
  for (int i = 0; i < 1024; ++i) points.push_back(bench_maze::Maze::RandomPoint(rng, 1.f));
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(m.nav.SamplePosition(points[i++ & 1023], 15.f, 1));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SamplePosition);

// One room change: a room destroyed and another cloned into its cell, the frames run until the
// mesh is up to date again. Then, in the same iteration, the whole mesh rebuilt from scratch.
//   main_ms      navigation work on the main thread for the change (marking, inputs, swaps)
//   change_frame_ms  the whole frame of the change: clone, destroy, colliders, navigation
//   usable_ms    from the change until the new tiles are swapped in
//   full_ms      rebuilding every tile (on the same workers), the main thread waiting
//   full_vs_incremental = full_ms / usable_ms
void RoomChange(benchmark::State& state, int workers) {
  NavMaze m(workers);
  std::mt19937 rng(3);
  std::vector<double> mainMs, frameMs, usableMs, fullMs, tiles;
  for (auto _ : state) {
    const int cell = std::uniform_int_distribution<int>(0, bench_maze::Maze::cellCount() - 1)(rng);
    const double mainBefore = m.nav.stats().mainThreadSeconds;
    const uint64_t builtBefore = m.nav.stats().tilesBuilt;
    const auto t0 = SteadyClock::now();
    m.maze.ReplaceRoom(m.scene, cell);
    m.scene.Frame(1.0 / 60);  // the old room leaves at the end of this frame
    frameMs.push_back(Seconds(t0, SteadyClock::now()) * 1e3);
    while (!m.nav.isUpToDate()) {
      m.scene.Frame(0.0);  // the Navigation stage picks up finished tiles every frame
      if (!m.nav.isUpToDate()) std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    const auto t1 = SteadyClock::now();
    mainMs.push_back((m.nav.stats().mainThreadSeconds - mainBefore) * 1e3);
    usableMs.push_back(Seconds(t0, t1) * 1e3);
    tiles.push_back(static_cast<double>(m.nav.stats().tilesBuilt - builtBefore));
    const auto f0 = SteadyClock::now();
    m.nav.RebuildAll();
    fullMs.push_back(Seconds(f0, SteadyClock::now()) * 1e3);
  }
  state.counters["main_ms_p50"] = Percentile(mainMs, 50);
  state.counters["main_ms_p99"] = Percentile(mainMs, 99);
  state.counters["change_frame_ms_p50"] = Percentile(frameMs, 50);
  state.counters["change_frame_ms_p99"] = Percentile(frameMs, 99);
  state.counters["usable_ms_p50"] = Percentile(usableMs, 50);
  state.counters["usable_ms_p99"] = Percentile(usableMs, 99);
  state.counters["tiles_per_change"] = Percentile(tiles, 50);
  state.counters["full_ms_p50"] = Percentile(fullMs, 50);
  state.counters["full_vs_incremental"] = Percentile(fullMs, 50) / std::max(1e-9, Percentile(usableMs, 50));
  state.counters["tiles_total"] = m.nav.tileCount();
}
void BM_RoomChangeWorkers(benchmark::State& state) { RoomChange(state, 2); }
void BM_RoomChangeMainThreadOnly(benchmark::State& state) { RoomChange(state, 0); }
BENCHMARK(BM_RoomChangeWorkers)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomChangeMainThreadOnly)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
