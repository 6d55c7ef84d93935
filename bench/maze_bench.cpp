// Room changes in the real game: the player steps into a neighbouring room and the maze grows,
// hides and retires rooms (clone, furnish, colliders, render objects, navigation update).
// Per level:
//   p50_ms, p99_ms    the main-thread time of the frame that does it (change_*: the maze's own
//                     part of it, the room check, placing and retiring rooms)
//   spawn_nav_*_ms    from the start of that frame until an entity at each new room's spawn point
//                     would find the navigation mesh in EnableAgent, frames at 60 a second
//   nav_*_ms          until every tile under the new rooms' floors is built and swapped in
//   new_floor_tiles   tiles under the new floors left to build after the change's frame, of
//                     pending_tiles in all (hidden rooms' tiles among them), per change
//   nav_main_ms       the navigation's main-thread share per change (all frames, averaged)
//   nav_rooms_ms      of it, placing and taking out rooms' prepared data
//   prepare_level_ms  preparing every room variant of the level when its first game starts
//                     (without builders: only reading what the cache folder holds; then
//                     prepare_needed_ms the variants its first rooms needed at once, and
//                     prepare_slice_max_ms the longest frame's share of preparing the rest)
//   prepare_live_ms   preparing the walkable data of every live room from scratch, once;
//                     prepare_ratio: that over nav_main_ms
//   (each level also runs with "_main_thread": without tile builders, as the browser runs)
//   tiles_per_change  tiles built per change; reused_tiles: put back from an earlier build
//                     instead (rooms restored where they stood; level0_and_back walks back
//                     every other change)
// BM_DrawCalls: the draw calls of frames looking four ways from each room's spawn point.
// BM_NavTileBuild: one build of every tile the walk's meshes held, on one thread, where its time
// goes per stage (*_ms per tile) and tile_ms_p50/p99 of a whole tile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <thread>

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "engine/core/metrics.h"
#include <DetourNavMesh.h>

#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_room.h"
#include "engine/nav/nav_tile_builder.h"
#include "engine/physics/collider.h"
#include "engine/render/renderer.h"
#include "entities/entity.h"
#include "game/game_manager.h"
#include "world/world_generator.h"
#include "percentile.h"
#include "real_game.h"

using namespace quarnel;

namespace {

constexpr std::chrono::microseconds kFrame(16667);  // 60 frames a second

// The floors of the rooms placed since `before` (the collider of each one's "Floor"), and their
// spawn points, where an entity placed with the room waits in EnableAgent for the mesh.
struct NewRooms {
  std::vector<engine::Bounds> floors;
  std::vector<engine::Vec3> spawns;
};
NewRooms PlacedSince(const std::vector<std::shared_ptr<WorldGenerator::GeneratedRoom>>& before) {
  NewRooms out;
  for (auto& r : WorldGenerator::instance->generatedRooms) {
    if (std::find(before.begin(), before.end(), r) != before.end() || !r->transform) continue;
    engine::Node* variant = r->transform->child(0);
    if (engine::Node* floor = variant->FindChild("Floor"))
      if (auto* c = floor->GetComponent<engine::Collider>()) out.floors.push_back(c->worldBounds());
    if (engine::Node* spawn = variant->FindChild("Spawnpoint")) out.spawns.push_back(spawn->position());
  }
  return out;
}

// The calling thread's processor time, ms: unlike the wall clock, it leaves out the time the
// host of a virtual machine runs something else in the thread's place.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Its own frame in a profile: the frames that may notice a change of room.
[[gnu::noinline]] void RunChangeFrame(engine::App& app) {
  app.RunFrame();
  benchmark::ClobberMemory();  // not a tail call, so it shows on the stack
}

// Puts the player into a neighbour of its room, onward (never back the way it came, so every
// change places new rooms) or, with `back`, into the room it came from; returns that room.
engine::Node* StepOn(engine::Node* player, engine::Random& pick, engine::NodeRef& previous, bool back = false) {
  auto current = WorldGenerator::instance->currentRoom;
  std::vector<engine::Node*> next;
  if (back && previous && previous->activeInHierarchy()) next.push_back(previous.get());
  for (auto& s : current->surroundingRooms)
    if (next.empty() || !back)
      if (s && s->activeInHierarchy() && s.get() != previous.get()) next.push_back(s.get());
  if (next.empty())
    for (auto& s : current->surroundingRooms)
      if (s && s->activeInHierarchy()) next.push_back(s.get());
  previous = current->transform;
  engine::Node* target = next[pick.Range(0, static_cast<int>(next.size()))];
  player->SetPosition(target->child(0)->FindChild("Spawnpoint")->position() + engine::Vec3(0, 1, 0));
  return target;
}

// `andBack`: every other change walks back into the room before, whose parked neighbours come
// back where they stood.
void BM_RoomChange(benchmark::State& state, const char* level, bool andBack = false, bool mainThreadOnly = false) {
  engine::NavMeshSettings::projectMainThreadOnly = mainThreadOnly;
  engine::Metrics::Clear();
  engine::Metrics::SetRecording(true);
  auto game = bench_support::StartRealGame(state, level, 5, "quarnel-bench-profile.json", 70, true);
  engine::NavMeshSettings::projectMainThreadOnly = false;
  // The level's rooms prepared at the start of its first game in this process.
  double prepareLevelMs = 0, prepareNeededMs = 0, prepareSliceMaxMs = 0;
  auto sumOf = [](const char* name, double& ms) {
    if (auto it = engine::Metrics::All().find(name); it != engine::Metrics::All().end())
      for (double s : it->second) ms += s * 1e3;
  };
  auto maxOf = [](const char* name, double& ms) {
    if (auto it = engine::Metrics::All().find(name); it != engine::Metrics::All().end())
      for (double s : it->second) ms = std::max(ms, s * 1e3);
  };
  sumOf("roomNavigationPrepare", prepareLevelMs);
  sumOf("roomNavigationPrepareNeeded", prepareNeededMs);
  maxOf("roomNavigationPrepareSlice", prepareSliceMaxMs);
  if (!game) return;
  engine::App& app = *game;
  engine::Metrics::Clear();
  engine::Metrics::SetRecording(true);
  engine::Node* player = app.scene().Find("Player");
  engine::Random pick(9);
  std::vector<double> ms, cpuMs, navMs, spawnMs, navFrames, navFrameMs, quietMs, changeMainMs, afterMsAll, afterNavMsAll;
  double newTiles = 0, allTiles = 0;
  engine::NavMeshWorld* nav = engine::NavMeshWorld::Of(app.scene());
  engine::NodeRef previous;
  for (auto _ : state) {
    const auto before = WorldGenerator::instance->generatedRooms;
    engine::Node* target = StepOn(player, pick, previous, andBack && (ms.size() % 2 == 1));
    // Frames until the one whose physics step notices the new room; that frame is the figure.
    std::chrono::steady_clock::time_point changed;
    bool noticed = false;
    for (int i = 0; i < 10 && !noticed; ++i) {
      const double navBefore = nav ? nav->stats().mainThreadSeconds : 0.0;
      const auto t0 = std::chrono::steady_clock::now();
      const double cpu0 = ThreadCpuMs();
      RunChangeFrame(app);
      const double t = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (WorldGenerator::instance->currentRoom->transform.get() == target) {
        ms.push_back(t);
        cpuMs.push_back(ThreadCpuMs() - cpu0);
        const double navFrame = nav ? (nav->stats().mainThreadSeconds - navBefore) * 1e3 : 0.0;
        if (nav) navFrameMs.push_back(navFrame);
        // The change's whole main-thread work: the maze's with its entities, then the
        // navigation's, in the same frame.
        auto it = engine::Metrics::All().find("roomChangeWithEntities");
        if (it != engine::Metrics::All().end() && !it->second.empty())
          changeMainMs.push_back(it->second.back() * 1e3 + navFrame);
        changed = t0;
        noticed = true;
      }
    }
    state.PauseTiming();
    // The three frames after the change's, whichever loop below runs them: what the change left
    // for later (tiles swapped in, tiles that only lost something) lands there. The worst of them.
    int after = 0;
    double afterMs = 0, afterNavMs = 0;
    auto timedFrame = [&] {
      const double navBefore = nav ? nav->stats().mainThreadSeconds : 0.0;
      const auto t0 = std::chrono::steady_clock::now();
      app.RunFrame();
      if (after++ >= 3) return;
      afterMs = std::max(afterMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (nav) afterNavMs = std::max(afterNavMs, (nav->stats().mainThreadSeconds - navBefore) * 1e3);
    };
    // Frames on until the new rooms' floors are on the mesh as they stand now.
    if (noticed && nav) {
      const NewRooms placed = PlacedSince(before);
      auto pendingIn = [&](const std::vector<engine::Bounds>& where) {
        size_t n = 0;
        for (auto& b : where) n += nav->pendingTileCountIn(b);
        return n;
      };
      auto pending = [&] { return pendingIn(placed.floors); };
      bool spawnsDone = false;
      auto since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - changed).count(); };
      newTiles += static_cast<double>(pending());
      allTiles += static_cast<double>(nav->pendingTileCount());
      // At a display's pace: frames run back to back would put game seconds (retirements,
      // furnishing, entities) into each wait, and those bring navigation work of their own.
      int frames = 0;
      auto frameStart = changed;
      while (std::chrono::steady_clock::now() - changed < std::chrono::seconds(3)) {
        // Where EnableAgent would now find the mesh for an entity at each new spawn point.
        const bool spawnsUsable = std::all_of(placed.spawns.begin(), placed.spawns.end(), [&](const engine::Vec3& p) {
          return nav->SamplePosition(p, Entity::kAgentSearchUnits, Entity::kAreaMask).has_value();
        });
        if (!spawnsDone && spawnsUsable) {
          spawnMs.push_back(since());
          spawnsDone = true;
        }
        if (pending() == 0) break;
        frameStart += kFrame;
        std::this_thread::sleep_until(frameStart);
        timedFrame();
        ++frames;
      }
      navMs.push_back(since());
      navFrames.push_back(frames);
    }
    // Lights and retirements settle, at a display's pace too: back to back, the next change came
    // a millisecond after this one's departing tiles went to the builders, sooner than a player
    // can cross a room, and found them still building.
    auto settleStart = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
      settleStart += kFrame;
      std::this_thread::sleep_until(settleStart);
      const auto t0 = std::chrono::steady_clock::now();
      timedFrame();
      if (i >= 2) quietMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    afterMsAll.push_back(afterMs);
    afterNavMsAll.push_back(afterNavMs);
    state.ResumeTiming();
  }
  state.counters["p50_ms"] = Percentile(ms, 50);
  state.counters["p99_ms"] = Percentile(ms, 99);
  state.counters["cpu_p50_ms"] = Percentile(cpuMs, 50);
  // Frames with no change of room, the third to fifth after one, for comparison.
  state.counters["quiet_p50_ms"] = Percentile(quietMs, 50);
  state.counters["quiet_p99_ms"] = Percentile(quietMs, 99);
  state.counters["after_p99_ms"] = Percentile(afterMsAll, 99);
  state.counters["after_nav_p99_ms"] = Percentile(afterNavMsAll, 99);
  state.counters["nav_p50_ms"] = Percentile(navMs, 50);
  state.counters["nav_p99_ms"] = Percentile(navMs, 99);
  state.counters["nav_frames_p99"] = Percentile(navFrames, 99);
  state.counters["spawn_nav_p50_ms"] = Percentile(spawnMs, 50);
  state.counters["spawn_nav_p90_ms"] = Percentile(spawnMs, 90);
  state.counters["spawn_nav_p99_ms"] = Percentile(spawnMs, 99);
  state.counters["nav_p90_ms"] = Percentile(navMs, 90);
  // The navigation's main-thread part of the frame that notices the change: marking tiles,
  // gathering their inputs, sending them to the builders, dropping emptied ones.
  state.counters["nav_change_frame_p99_ms"] = Percentile(navFrameMs, 99);
  state.counters["nav_change_frame_p50_ms"] = Percentile(navFrameMs, 50);
  if (nav) {
    state.counters["tiles_per_change"] = static_cast<double>(nav->stats().tilesBuilt) / static_cast<double>(ms.size());
    state.counters["reused_tiles"] = static_cast<double>(nav->stats().tilesReused) / static_cast<double>(ms.size());
    state.counters["tile_build_ms"] = nav->stats().workerSeconds * 1e3 / static_cast<double>(nav->stats().tilesBuilt);
    state.counters["new_floor_tiles"] = newTiles / static_cast<double>(ms.size());
    state.counters["pending_tiles"] = allTiles / static_cast<double>(ms.size());
    state.counters["stale_tiles"] = static_cast<double>(nav->stats().staleResults);
    // Marking, gathering tile inputs and swapping tiles in, on the main thread, per change.
    state.counters["nav_main_ms"] = nav->stats().mainThreadSeconds * 1e3 / static_cast<double>(ms.size());
    state.counters["nav_rooms_ms"] = nav->stats().roomSeconds * 1e3 / static_cast<double>(ms.size());
    state.counters["builders"] = nav->settings().workerThreads;
    // What the change saves: the live rooms' walkable data prepared from their templates again.
    const Level& lv = WorldGenerator::instance->currentLevel;
    std::vector<const engine::Node*> ordinary, special;
    for (auto& o : lv.roomObjects)
      for (auto& l : o->gameObjects) ordinary.push_back(l.get());
    for (auto& o : lv.specialRoomObjects)
      for (auto& l : o->gameObjects) special.push_back(l.get());
    double prepareMs = 0;
    for (auto& r : WorldGenerator::instance->generatedRooms) {
      if (!r->transform || !r->transform->activeInHierarchy()) continue;
      const auto t0 = std::chrono::steady_clock::now();
      engine::NavRoomPlan plan;
      std::string why;
      if (RoomNavigation::PlanOf(*r->room->gameObjects[r->variant - 1], r->variant, ordinary, special, nav->settings(),
                                 plan, why))
        benchmark::DoNotOptimize(engine::PrepareNavRoom(nav->settings(), plan));
      prepareMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["prepare_live_ms"] = prepareMs;
    state.counters["prepare_level_ms"] = prepareLevelMs;
    maxOf("roomNavigationPrepareSlice", prepareSliceMaxMs);
    if (mainThreadOnly) {
      state.counters["prepare_needed_ms"] = prepareNeededMs;
      state.counters["prepare_slice_max_ms"] = prepareSliceMaxMs;
    }
    const double perChange = nav->stats().mainThreadSeconds * 1e3 / static_cast<double>(ms.size()) +
                             nav->stats().workerSeconds * 1e3 / static_cast<double>(ms.size());
    state.counters["prepare_ratio"] = perChange > 0 ? prepareMs / perChange : 0.0;
  }
  // Copies the change took from the maze's stock, and those it had to clone there and then.
  const auto& stock = WorldGenerator::instance->stock().stats();
  state.counters["stock_taken"] = static_cast<double>(stock.taken) / static_cast<double>(ms.size());
  state.counters["cloned_now"] = static_cast<double>(stock.clonedNow) / static_cast<double>(ms.size());
  state.counters["live_rooms"] = static_cast<double>(app.scene().Find("Rooms")->childCount());
  // The maze's own timing of each change (the room check, placing and retiring rooms), without
  // the rest of the frame.
  auto it = engine::Metrics::All().find("roomChange");
  if (it != engine::Metrics::All().end() && !it->second.empty()) {
    state.counters["change_p50_ms"] = Percentile(it->second, 50) * 1e3;
    state.counters["change_p99_ms"] = Percentile(it->second, 99) * 1e3;
  }
  // The same with the entities that follow their rooms (parked, shown again, the attacker
  // pulled onto the mesh), which the world generator asks for right after.
  it = engine::Metrics::All().find("roomChangeWithEntities");
  if (it != engine::Metrics::All().end() && !it->second.empty())
    state.counters["change_entities_p99_ms"] = Percentile(it->second, 99) * 1e3;
  // Both together, per change: the figure the room change's main-thread budget is held to.
  state.counters["change_main_p50_ms"] = Percentile(changeMainMs, 50);
  state.counters["change_main_p99_ms"] = Percentile(changeMainMs, 99);
  engine::Metrics::SetRecording(false);
}

// Draw calls of the frame as planned for the GL device (3D batches and the post pass; the HUD's
// few draws come on top), in every room of a walk on through the maze, looking four ways from its
// spawn point.
void BM_DrawCalls(benchmark::State& state, const char* level) {
  auto game = bench_support::StartRealGame(state, level, 5, "quarnel-bench-profile.json", 70, true);
  if (!game) return;
  engine::App& app = *game;
  engine::Renderer& renderer = engine::Renderer::Install(app.scene());  // no device: plans only
  engine::Node* player = app.scene().Find("Player");
  engine::Random pick(9);
  engine::NodeRef previous;
  std::vector<double> draws;
  for (auto _ : state) {
    state.PauseTiming();
    StepOn(player, pick, previous);
    for (int i = 0; i < 10; ++i) app.RunFrame();  // the change, its lights and furnishing
    state.ResumeTiming();
    for (float yaw : {0.f, 90.f, 180.f, 270.f}) {
      player->SetRotation(engine::EulerDegrees({0, yaw, 0}));
      draws.push_back(renderer.BuildFrame().stats.drawCalls);
    }
  }
  state.counters["draws_p50"] = Percentile(draws, 50);
  state.counters["draws_p99"] = Percentile(draws, 99);
  state.counters["draws_max"] = Percentile(draws, 100);
}

// The tiles of the mesh at a few points of a walk through the maze, as they would be built there.
void BM_NavTileBuild(benchmark::State& state, const char* level) {
  auto game = bench_support::StartRealGame(state, level, 5, "quarnel-bench-profile.json", 70);
  if (!game) return;
  engine::App& app = *game;
  engine::NavMeshWorld* nav = engine::NavMeshWorld::Of(app.scene());
  if (!nav) {
    state.SkipWithError("no navigation mesh");
    return;
  }
  engine::Node* player = app.scene().Find("Player");
  engine::Random pick(9);
  engine::NodeRef previous;
  std::vector<engine::NavTileInput> inputs;
  for (int step = 0; step < 12; ++step) {
    StepOn(player, pick, previous);
    for (int i = 0; i < 10; ++i) app.RunFrame();
    if (step % 3 != 2) continue;
    const dtNavMesh* mesh = nav->detourMesh();
    for (int i = 0; i < mesh->getMaxTiles(); ++i)
      if (const dtMeshTile* t = mesh->getTile(i); t && t->header) inputs.push_back(nav->TileInput(t->header->x, t->header->y));
  }
  engine::NavTileStages stages;
  std::vector<double> tileMs;
  double polys = 0;
  for (auto _ : state) {
    for (const auto& input : inputs) {
      const auto t0 = std::chrono::steady_clock::now();
      engine::NavTileData tile = engine::BuildNavTile(nav->settings(), input, &stages);
      tileMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      polys += tile.polyCount;
    }
  }
  const double builds = static_cast<double>(tileMs.size());
  for (int s = 0; s < engine::NavTileStages::kCount; ++s)
    state.counters[std::string(engine::NavTileStages::Name(s)) + "_ms"] = stages.seconds[s] * 1e3 / builds;
  state.counters["tile_ms_p50"] = Percentile(tileMs, 50);
  state.counters["tile_ms_p99"] = Percentile(tileMs, 99);
  state.counters["polys_per_tile"] = polys / builds;
  state.counters["tiles"] = static_cast<double>(inputs.size());
}

BENCHMARK_CAPTURE(BM_NavTileBuild, level0, "Level 0")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavTileBuild, level0_1, "Level 0.1")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavTileBuild, level0_7, "Level 0.7")->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavTileBuild, level_run, "Level Run")->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_DrawCalls, level0, "Level 0")->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCalls, level0_1, "Level 0.1")->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCalls, level0_7, "Level 0.7")->Iterations(60)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DrawCalls, level_run, "Level Run")->Iterations(60)->Unit(benchmark::kMillisecond);

// Each level with tile builders and, beside it, on the main thread alone (the browser's way).
BENCHMARK_CAPTURE(BM_RoomChange, level0, "Level 0")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_main_thread, "Level 0", false, true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_1, "Level 0.1")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_1_main_thread, "Level 0.1", false, true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_7, "Level 0.7")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_7_main_thread, "Level 0.7", false, true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level_run, "Level Run")->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level_run_main_thread, "Level Run", false, true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_and_back, "Level 0", true)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RoomChange, level0_and_back_main_thread, "Level 0", true, true)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
