#pragma once
// Worker threads that build navigation tiles. The main thread submits inputs and collects the
// finished tiles; the workers never touch the scene or the Detour mesh.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/nav/nav_tile_builder.h"

namespace engine {

class TileBuildQueue {
 public:
  // Waiting jobs go out by rank, then in the order they came: kUrgent (someone waits for the
  // tile), kArriving (something appeared there), kLeaving (something went). A change of room's
  // arrivals thus overtake the previous change's departures still waiting.
  enum Rank { kUrgent, kArriving, kLeaving, kRanks };
  struct Job {
    uint64_t key = 0;
    uint32_t generation = 0;  // of the tile's inputs when they were taken
    NavTileInput input;
    Rank rank = kArriving;
  };
  struct Result {
    uint64_t key = 0;
    uint32_t generation = 0;
    NavTileData tile;
    NavTileInput input;  // what it was built from
    double buildSeconds = 0;
  };

  TileBuildQueue(const NavMeshSettings& settings, int workers);
  ~TileBuildQueue();  // waits for the job in hand, drops the rest
  TileBuildQueue(const TileBuildQueue&) = delete;
  TileBuildQueue& operator=(const TileBuildQueue&) = delete;

  // Queues the jobs (emptying `jobs`) under one lock: a change of room sends a hundred and more,
  // and taking the lock once per job made the main thread wait on the workers taking them.
  // Builders start on them within a couple of milliseconds unwoken; `wake` wakes one now, for
  // a caller that waits for the builds next.
  void Submit(std::vector<Job>& jobs, bool wake = false);
  // Moves every finished tile into `out`; with `wait`, first blocks until at least one is done
  // (returns at once when nothing is queued or building).
  void TakeFinished(std::vector<Result>& out, bool wait = false);
  // Waits until nothing is queued or building, then moves every finished tile into `out`.
  void TakeAll(std::vector<Result>& out);
  size_t busy() const;  // jobs queued or building or finished but not taken

 private:
  // `watching`: this builder also wakes every few milliseconds to look for jobs (see Submit).
  void Work(bool watching);

  const NavMeshSettings settings_;
  mutable std::mutex mutex_;
  std::condition_variable jobReady_;
  std::condition_variable resultReady_;
  std::deque<Job> jobs_[kRanks];
  size_t waiting_ = 0;  // jobs in all ranks
  std::vector<Result> results_;
  size_t building_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
