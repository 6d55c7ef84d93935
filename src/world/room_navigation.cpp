#include "world/room_navigation.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/metrics.h"
#include "engine/core/node.h"
#include "engine/nav/nav_room_cache.h"
#include "records/template_names.h"
#include "world/world_generator.h"

namespace quarnel {

using engine::Node;

namespace {

// Prepared data outlives a game: the next game of the level, or of another level using the same
// templates, takes it from here. Keyed by template and what else shapes the data; an entry whose
// template has gone (content loaded again) is never matched, as its template is held weakly.
struct CacheEntry {
  std::weak_ptr<const Node> tmpl;
  std::string key;
  std::shared_ptr<const engine::NavRoomData> data;
};
std::vector<CacheEntry>& Cache() {
  static std::vector<CacheEntry> cache;
  return cache;
}

std::string KeyOf(const std::vector<const Node*>& ordinary, const std::vector<const Node*>& special,
                  const engine::NavMeshSettings& s) {
  std::ostringstream k;
  k << s.cellSize << ' ' << s.cellHeight << ' ' << s.agentRadius << ' ' << s.agentHeight << ' ' << s.agentMaxClimb << ' '
    << s.agentMaxSlope << ' ' << s.walkableLayers << ' ' << s.obstacleLayers << ' ' << s.edgeMaxError << ' '
    << s.edgeMaxLength << ' ' << s.regionMinCells << ' ' << s.regionMergeCells << '|';
  for (const Node* n : ordinary) k << n << ' ';
  k << '|';
  for (const Node* n : special) k << n << ' ';
  return k.str();
}

int SlotNumber(const std::string& name) {
  if (name.empty() || name.size() > 6 || name.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(name);
}

void LooksOf(const std::vector<std::shared_ptr<const RoomObject>>& objects, std::vector<const Node*>& out) {
  for (const auto& o : objects)
    for (const auto& look : o->gameObjects)
      if (look) out.push_back(look.get());
}

}  // namespace

void RoomNavigation::Clear() {
  ordinary_.clear();
  special_.clear();
  data_.clear();
  pending_.clear();
  lastStats_ = {};
}

bool RoomNavigation::PlanOf(const Node& variantTemplate, int variant, const std::vector<const Node*>& ordinaryLooks,
                            const std::vector<const Node*>& specialLooks, const engine::NavMeshSettings& settings,
                            engine::NavRoomPlan& plan, std::string& why) {
  // Slots in the order of the template's "<variant>/Objects" children, as the placed copy has
  // them when it is furnished; children that are no slot take no look.
  std::vector<engine::NavRoomSlot> slots;
  const engine::Vec3 origin(variantTemplate.localToWorld()[3]);
  const Node* objects = variantTemplate.Find(std::to_string(variant) + "/" + template_names::kObjects);
  std::vector<engine::Bounds> ordinary, special;
  for (const Node* look : ordinaryLooks) ordinary.push_back(engine::NavFootprintOf(*look, settings));
  for (const Node* look : specialLooks) special.push_back(engine::NavFootprintOf(*look, settings));
  if (objects)
    for (const Node* slot : objects->children()) {
      engine::NavRoomSlot s;
      const engine::Mat4& m = slot->localToWorld();
      s.position = engine::Vec3(m[3]) - origin;
      s.rotation = glm::quat_cast(glm::mat3(m));
      const int number = SlotNumber(slot->name());
      if (number == WorldGenerator::kOrdinarySlot) s.looks = ordinary;
      if (number == WorldGenerator::kSpecialSlot) s.looks = special;
      slots.push_back(std::move(s));
    }
  return engine::NavRoomPlanOf(variantTemplate, settings, std::move(slots), plan, why);
}

void RoomNavigation::Prepare(const Level& level, const engine::NavMeshSettings& settings, bool lazily) {
  Clear();
  settings_ = settings;
  LooksOf(level.roomObjects, ordinary_);
  LooksOf(level.specialRoomObjects, special_);
  key_ = KeyOf(ordinary_, special_, settings);
  auto& cache = Cache();
  std::erase_if(cache, [](const CacheEntry& e) { return e.tmpl.expired(); });
  // What this process has not prepared yet is read from the cache folder, or prepared there
  // and then (every room at once, on the tile builders where there are any).
  std::vector<Pending> missing;
  for (const auto& room : level.rooms)
    for (size_t v = 0; v < room->gameObjects.size(); ++v) {
      const auto& tmpl = room->gameObjects[v];
      if (!tmpl || DataOf(*tmpl)) continue;
      if (std::any_of(missing.begin(), missing.end(), [&](const Pending& m) { return m.tmpl == tmpl; })) continue;
      std::shared_ptr<const engine::NavRoomData> data;
      for (const CacheEntry& e : cache)
        if (e.key == key_ && e.tmpl.lock() == tmpl) data = e.data;
      if (data) {
        data_.emplace_back(tmpl.get(), data);
        continue;
      }
      Pending m{tmpl, {}};
      std::string why;
      if (!PlanOf(*tmpl, static_cast<int>(v) + 1, ordinary_, special_, settings, m.plan, why)) {
        engine::Log::Error("Navigation of room " + tmpl->name() + " cannot be prepared: " + why);
        continue;
      }
      missing.push_back(std::move(m));
    }
  if (missing.empty()) return;
  if (lazily) {
    // Those the cache folder holds are read at once (a fraction of a millisecond each); the
    // others wait until a room needs them or a frame has time for them.
    engine::NavRoomCache disk;
    std::vector<Pending> stored, later;
    for (Pending& m : missing) (disk.Has(settings, m.plan) ? stored : later).push_back(std::move(m));
    pending_ = std::move(later);
    if (!stored.empty()) PrepareNow(std::move(stored));
    return;
  }
  PrepareNow(std::move(missing));
}

void RoomNavigation::PrepareNow(std::vector<Pending> missing) {
  std::vector<const engine::NavRoomPlan*> plans;
  for (const Pending& m : missing) plans.push_back(&m.plan);
  engine::NavRoomCache disk;
  const auto prepared = disk.PrepareAll(settings_, plans);
  auto& cache = Cache();
  for (size_t i = 0; i < missing.size(); ++i) {
    const auto& data = prepared[i];
    if (!data->error.empty()) engine::Log::Warning("Navigation of room " + missing[i].tmpl->name() + ": " + data->error);
    cache.push_back({missing[i].tmpl, key_, data});
    data_.emplace_back(missing[i].tmpl.get(), data);
  }
  lastStats_.read += disk.stats().read;
  lastStats_.prepared += disk.stats().prepared;
  lastStats_.rejected += disk.stats().rejected;
}

void RoomNavigation::PrepareSome(double budgetSeconds) {
  const auto start = std::chrono::steady_clock::now();
  auto spent = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  do {
    if (pending_.empty()) break;
    std::vector<Pending> one;
    one.push_back(std::move(pending_.front()));
    pending_.erase(pending_.begin());
    PrepareNow(std::move(one));
  } while (spent() < budgetSeconds);
  if (engine::Metrics::recording()) engine::Metrics::Record("roomNavigationPrepareSlice", spent());
}

std::shared_ptr<const engine::NavRoomData> RoomNavigation::DataOf(const Node& variantTemplate) {
  for (const auto& [t, d] : data_)
    if (t == &variantTemplate) return d;
  auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.tmpl.get() == &variantTemplate; });
  if (it == pending_.end()) return nullptr;
  // A room is being placed with it: it cannot wait for a frame with time to spare.
  const auto start = std::chrono::steady_clock::now();
  std::vector<Pending> one;
  one.push_back(std::move(*it));
  pending_.erase(it);
  PrepareNow(std::move(one));
  if (engine::Metrics::recording())
    engine::Metrics::Record("roomNavigationPrepareNeeded",
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return data_.back().second;
}

int RoomNavigation::LookIndex(int slotNumber, const Node* look) const {
  const auto* list = slotNumber == WorldGenerator::kOrdinarySlot ? &ordinary_
                     : slotNumber == WorldGenerator::kSpecialSlot ? &special_
                                                                   : nullptr;
  if (!list || !look) return -1;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i] == look) return static_cast<int>(i);
  return -1;
}

}  // namespace quarnel
