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
  // settings (the first game of a level pays for it; later ones find it done).
  void Prepare(const Level& level, const engine::NavMeshSettings& settings);
  void Clear();
  // The prepared data of a variant's template, or null (not prepared, or it could not be).
  std::shared_ptr<const engine::NavRoomData> DataOf(const engine::Node& variantTemplate) const;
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
  Stats lastStats_;
};

}  // namespace quarnel
