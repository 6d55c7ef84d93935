#pragma once
// Rooms' prepared walkable data kept in the user's cache folder, so only the first start of a
// level on a machine voxelises its rooms; every later process reads them back.
//
//   NavRoomCache cache;                                   // NavRoomCache::projectFolder
//   auto all = cache.PrepareAll(settings, plans);         // read back, or prepared and written
//
// A file is named by a hash of everything the data follows from (the plan's geometry and
// footprints, the settings, the format), so changed content is prepared again under a new
// name. A file that is damaged, cut short or not ours is ignored with a warning and replaced:
// its sizes, checksum and Detour tile header are checked before anything is taken from it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/nav_room.h"

namespace engine {

// Bump when PrepareNavRoom's output or the file layout changes for the same input.
inline constexpr uint32_t kNavRoomFormat = 1;

uint64_t NavRoomKey(const NavMeshSettings& settings, const NavRoomPlan& plan);
std::vector<unsigned char> SerializeNavRoom(const NavRoomData& data, uint64_t key);
// Null, with `why`, unless `bytes` are a whole file written for `key` whose covers name only
// slots below `slotCount`.
std::shared_ptr<const NavRoomData> ParseNavRoom(const std::vector<unsigned char>& bytes, uint64_t key, size_t slotCount,
                                                std::string& why);

class NavRoomCache {
 public:
  // Where the game keeps the files, set once at start-up; empty: no disk cache.
  static inline std::filesystem::path projectFolder;
  // $XDG_CACHE_HOME/quarnel/nav, else ~/.cache/quarnel/nav; empty when neither exists.
  static std::filesystem::path DefaultFolder();

  explicit NavRoomCache(std::filesystem::path folder = projectFolder) : folder_(std::move(folder)) {}
  std::filesystem::path FileOf(uint64_t key) const;
  // A file for the plan is in the folder (not yet checked: PrepareAll does that).
  bool Has(const NavMeshSettings& settings, const NavRoomPlan& plan) const;

  // Each plan's data, in order: read from the folder, or prepared (on `settings.workerThreads`
  // threads beside the caller, all on the caller with none) and written there.
  std::vector<std::shared_ptr<const NavRoomData>> PrepareAll(const NavMeshSettings& settings,
                                                             const std::vector<const NavRoomPlan*>& plans);

  struct Stats {
    int read = 0;      // taken from files
    int prepared = 0;  // voxelised here
    int rejected = 0;  // files found but not usable
  };
  const Stats& stats() const { return stats_; }

 private:
  std::filesystem::path folder_;
  Stats stats_;
  bool warnedWrite_ = false;
};

}  // namespace engine
