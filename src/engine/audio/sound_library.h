#pragma once
// Turns recipes into clips once: a memory cache by recipe hash, an optional disk cache of the
// rendered PCM (so later start-ups read instead of synthesizing), and worker threads so a
// whole sound set is made in parallel while the rest of the content loads.
//
//   SoundLibrary library({.diskCache = SoundLibrary::DefaultCacheFolder()});
//   auto clips = library.Clips(recipe);   // at once; pending clips fill on the workers
//   library.WaitAll();                    // optional: everything made
//
// A corrupt or stale cache file is ignored and rewritten; a cache folder that cannot be
// written only costs speed (one warning).
//
// Recipes a source asks to play (AudioClip::Want) are made before the others, so a start can
// wait for what its first screen plays and make the rest later; a clip read while still
// pending is made at once on the reader where there are no workers to wait for.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/sound_recipe.h"
#include "engine/platform/platform.h"

namespace engine {

class SoundLibrary {
 public:
  struct Options {
    std::filesystem::path diskCache;  // empty: memory only
    int threads = -1;  // -1: one per core, at most 4; 0: synthesize on the caller
    // No workers, and requests wait for MakeQueued to make them in slices on the caller's
    // thread: the default where the platform has no threads.
    bool sliced = !platform::kThreads;
  };
  SoundLibrary();
  explicit SoundLibrary(Options options);
  ~SoundLibrary();  // finishes the queued recipes first, so no clip is left pending
  SoundLibrary(const SoundLibrary&) = delete;
  SoundLibrary& operator=(const SoundLibrary&) = delete;

  // One clip per variant. The same recipe (by hash) returns the same clip objects.
  std::vector<AudioClipPtr> Clips(const SoundRecipe& recipe);
  // Blocks until every requested recipe is made (sliced: makes them all now).
  void WaitAll();
  // Without worker threads: makes queued recipes on the caller until `budgetSeconds` is spent
  // (at least one). Returns the share of requested recipes made so far, 1 with nothing queued
  // (always 1 with workers, which make them on their own).
  // Recipes expected to take longer than `longestSeconds` each (by the speed of those made so
  // far) are left queued for a call that allows them, so a frame is never held long by one.
  float MakeQueued(double budgetSeconds, double longestSeconds = std::numeric_limits<double>::infinity());
  // Without worker threads: makes only the wanted recipes (those a source asked to play) until
  // the budget is spent (at least one). Returns the share of wanted recipes made, 1 with none
  // waiting (always 1 with workers).
  float MakeWanted(double budgetSeconds);
  // No workers: recipes wait for MakeQueued or MakeWanted on the caller's thread.
  bool sliced() const { return sliced_; }
  // Every requested recipe made: none queued, none being made.
  bool AllMade() const;
  // The share of requested recipes made so far, 1 when all are.
  float Progress() const;
  // Deletes the cache files of recipes this library was never asked for: once the content has
  // requested all of its recipes, those are clips of recipes it no longer has. Only for a
  // cache no other build of the game shares. Returns how many went.
  int PruneCache() const;

  // The library the game's content takes its clips from, set at start-up (null before), so the
  // game can wait for its clips before a game starts.
  static inline SoundLibrary* shared = nullptr;

  struct Stats {
    int synthesized = 0;  // recipes rendered
    int fromDisk = 0;     // recipes read from the disk cache
    int reused = 0;       // requests answered from memory
    int refused = 0;      // damaged or foreign cache files, made again and rewritten
  };
  Stats stats() const;
  // $XDG_CACHE_HOME/quarnel/sounds, else ~/.cache/quarnel/sounds; empty when neither exists.
  static std::filesystem::path DefaultCacheFolder();
  std::filesystem::path CacheFile(uint64_t hash) const;
  // Deletes temporary files of cache writes that were killed half-way. Other processes may
  // share the folder and be writing right now, so only files older than a write could take
  // are touched. Runs when the library opens its disk cache; returns how many went.
  int RemoveStaleTemporaries(std::filesystem::file_time_type::duration olderThan = std::chrono::minutes(10)) const;

 private:
  struct Task {
    SoundRecipe recipe;
    std::vector<std::shared_ptr<AudioClip>> clips;
    bool wanted = false;
  };
  void Make(Task& task);
  void Want(uint64_t hash);
  void MakeNow(uint64_t hash);  // on a read of a pending clip without workers
  float MakeSliced(double budgetSeconds, bool wantedOnly, double longestSeconds);
  double ExpectedSeconds(const Task& task) const;  // with mutex_ held
  enum class CacheRead { Missing, Read, Refused };
  CacheRead ReadCache(const Task& task);
  void WriteCache(const Task& task, const std::vector<std::vector<int16_t>>& pcm);
  void WorkerLoop();
  void FlushWarnings();

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable work_;
  std::condition_variable idle_;
  std::deque<Task> queue_;
  int busy_ = 0;
  bool stopping_ = false;
  bool sliced_ = false;  // no workers: requests wait in queue_ for MakeQueued
  int requested_ = 0;    // recipes queued for MakeQueued, made or not
  int wanted_ = 0;       // of those, recipes a source asked for before they were made
  // The slowest seconds of work per second of clip seen so far, synthesized and read back;
  // before any is seen, a fast desktop's (a later visit may read every clip but one it never
  // made, which must not be taken for a short one).
  double synthesisRate_ = 0.005, readRate_ = 0.0001;
  std::vector<std::thread> workers_;
  std::map<uint64_t, std::vector<AudioClipPtr>> made_;
  Stats stats_;
  std::vector<std::string> warnings_;  // from workers, logged on the caller's thread
  bool warnedDisk_ = false;
};

}  // namespace engine
