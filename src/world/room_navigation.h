#pragma once
// The walkable data of a level's rooms, prepared once for each variant's template and the looks
// the level may put in its slots, and kept while the templates live: a change of room then
// places prepared data (engine/nav/nav_room.h) instead of building navigation tiles.
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/nav_room.h"
#include "records/content_model.h"

namespace quarnel {

class RoomNavigation {
 public:
  // Prepares every variant of the level's rooms not prepared before for the same looks and
  // settings (the first game of a level pays for it; later ones find it done). `lazily` (no
  // builder threads, as in the browser): only what the cache folder holds is read now; the
  // other variants are prepared when a room first needs one (DataOf) or a few a frame
  // (PrepareSome), so the first game of a level holds no frame for all of them at once.
  void Prepare(const Level& level, const engine::NavMeshSettings& settings, bool lazily = false);
  void Clear();
  // The prepared data of a variant's template (prepared now if it was left for later), or null
  // (not one of the level's, or it could not be prepared).
  std::shared_ptr<const engine::NavRoomData> DataOf(const engine::Node& variantTemplate);
  // Prepares variants left for later until `budgetSeconds` is spent (at least one).
  void PrepareSome(double budgetSeconds);
  size_t pending() const { return pending_.size(); }
  // Where `look` stands among the looks a slot numbered `slotNumber` may get; -1 when nowhere.
  int LookIndex(int slotNumber, const engine::Node* look) const;

  // What the last Prepare found: variants read from the cache folder, prepared, and files refused.
  struct Stats {
    int read = 0, prepared = 0, rejected = 0;
  };
  const Stats& lastStats() const { return lastStats_; }

  // The plan of one variant's template: its colliders and its slots with the looks they may get.
  static bool PlanOf(const engine::Node& variantTemplate, int variant, const std::vector<const engine::Node*>& ordinaryLooks,
                     const std::vector<const engine::Node*>& specialLooks, const engine::NavMeshSettings& settings,
                     engine::NavRoomPlan& plan, std::string& why);

 private:
  std::vector<const engine::Node*> ordinary_, special_;  // the looks of the slots numbered 0 and 1
  std::vector<std::pair<const engine::Node*, std::shared_ptr<const engine::NavRoomData>>> data_;
  struct Pending {
    std::shared_ptr<const engine::Node> tmpl;
    engine::NavRoomPlan plan;
  };
  std::vector<Pending> pending_;  // left for later, in the level's order
  void PrepareNow(std::vector<Pending> missing);
  engine::NavMeshSettings settings_;
  std::string key_;
  Stats lastStats_;
};

}  // namespace quarnel
