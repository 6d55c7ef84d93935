#include "engine/nav/nav_mesh_world.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_room.h"
#include "engine/nav/tile_build_queue.h"
#include "engine/physics/collider.h"

namespace engine {

static_assert(sizeof(dtPolyRef) == sizeof(uint32_t), "polygon references are stored as 32-bit values");

namespace {

using SteadyClock = std::chrono::steady_clock;
double Since(SteadyClock::time_point t) { return std::chrono::duration<double>(SteadyClock::now() - t).count(); }

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

uint64_t TileKey(int x, int z) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(z); }
int TileX(uint64_t key) { return static_cast<int32_t>(key >> 32); }
int TileZ(uint64_t key) { return static_cast<int32_t>(key & 0xffffffffu); }

constexpr int kMaxCorridor = 256;
constexpr size_t kKeptPerTile = 2;  // builds kept per tile
constexpr size_t kMaxKept = 1024;   // in all: a few megabytes
constexpr int kMaxCorners = 256;
constexpr uint64_t kLeavingHoldFrames = 2;  // see SubmitDirtyTiles
constexpr int kQueryNodes = 4096;
// The column of tiles prepared rooms sit in, a layer each: far beyond any grid tile of the world
// (12.8 units a tile puts it millions of units away). Detour links tiles of one column wherever
// their edges meet, and links and queries at most this many there.
constexpr int kRoomColumn = -(1 << 20);
constexpr size_t kMaxLinkedRooms = 32;
const Vec3 kEndpointExtents(2.f, 4.f, 2.f);      // how far a path's ends may lie from the mesh
const Vec3 kFarTargetExtents(20.f, 20.f, 20.f);  // an off-mesh target still pulls towards the mesh

int Bits(int n) {
  int b = 0;
  while ((1 << b) < n) ++b;
  return b;
}

class NavMeshWorldHost : public Component {
 public:
  std::unique_ptr<NavMeshWorld> world;
  ~NavMeshWorldHost() override { world.reset(); }
};

}  // namespace

float NavPath::length() const {
  float sum = 0;
  for (size_t i = 1; i < corners.size(); ++i) sum += glm::distance(corners[i - 1], corners[i]);
  return sum;
}

// ---- lifetime

NavMeshWorld& NavMeshWorld::Install(Scene& scene, const NavMeshSettings& settings) {
  if (NavMeshWorld* existing = Of(scene)) return *existing;
  PhysicsWorld& physics = PhysicsWorld::Install(scene);
  auto* host = scene.root().AddComponent<NavMeshWorldHost>();
  host->world = std::make_unique<NavMeshWorld>(scene, physics, settings);
  return *host->world;
}

NavMeshWorld* NavMeshWorld::Of(const Scene& scene) { return scene.GetService<NavMeshWorld>(); }

NavMeshWorld::NavMeshWorld(Scene& scene, PhysicsWorld& physics, const NavMeshSettings& settings)
    : scene_(&scene), physics_(&physics), settings_(settings) {
  settings_.workerThreads = std::clamp(settings_.workerThreads, 0, 16);
  settings_.maxTiles = std::clamp(settings_.maxTiles, 1, 1 << 14);
  settings_.maxPolysPerTile = std::clamp(settings_.maxPolysPerTile, 1, 1 << 16);
  // A 32-bit polygon reference must hold the tile, the polygon and a salt of at least 10 bits.
  while (Bits(settings_.maxTiles) + Bits(settings_.maxPolysPerTile) > 22) {
    if (settings_.maxPolysPerTile > 256)
      settings_.maxPolysPerTile /= 2;
    else
      settings_.maxTiles /= 2;
  }
  mesh_ = dtAllocNavMesh();
  dtNavMeshParams params{};
  params.orig[0] = params.orig[1] = params.orig[2] = 0.f;
  params.tileWidth = params.tileHeight = settings_.tileWorldSize();
  params.maxTiles = settings_.maxTiles;
  params.maxPolys = settings_.maxPolysPerTile;
  if (!dtStatusSucceed(mesh_->init(&params))) Log::Error("NavMeshWorld: the Detour mesh could not be set up");
  query_ = dtAllocNavMeshQuery();
  if (!dtStatusSucceed(query_->init(mesh_, kQueryNodes)))
    Log::Error("NavMeshWorld: the Detour query could not be set up");
  if (settings_.workerThreads > 0) queue_ = std::make_unique<TileBuildQueue>(settings_, settings_.workerThreads);

  scene_->SetService<NavMeshWorld>(this);
  hook_ = scene_->AddStageHook(Stage::Navigation, "navigation", [this] { Update(); });
  endHook_ = scene_->AddStageHook(Stage::EndOfFrame, "navigation tiles", [this] { EndOfFrame(); });
  physics_->AddListener(this);
  for (Collider* c : physics_->colliders())
    if (!c->isTrigger() && Relevant(c->layer())) {
      if (UnderPreparedRoom(*c))
        prepared_.insert(c);
      else
        MarkTiles(c->worldBounds());
    }
  for (NavAgent* a : scene_->root().GetComponentsInChildren<NavAgent>())
    if (a->isActiveAndEnabled()) a->OnEnable();
}

NavMeshWorld::~NavMeshWorld() {
  queue_.reset();  // workers stop before the data they could hand back goes
  for (auto& [id, room] : rooms_)
    if (room.owner) room.owner->Detach();
  for (NavAgent* a : agents_) a->Detach();
  agents_.clear();
  if (physics_) physics_->RemoveListener(this);
  scene_->RemoveStageHook(hook_);
  scene_->RemoveStageHook(endHook_);
  if (scene_->GetService<NavMeshWorld>() == this) scene_->SetService<NavMeshWorld>(nullptr);
  dtFreeNavMeshQuery(query_);
  dtFreeNavMesh(mesh_);
}

// ---- what changed

bool NavMeshWorld::Relevant(int layer) const {
  return layer >= 0 && layer < 32 && (((settings_.walkableLayers | settings_.obstacleLayers) >> layer) & 1u);
}

bool NavMeshWorld::UnderPreparedRoom(const Collider& c) {
  for (const Node* n = c.nodePtr(); n; n = n->parent())
    if (n->GetComponent<NavRoom>()) return true;
  return false;
}

bool NavMeshWorld::Prepared(const Collider& c) const { return prepared_.count(&c) != 0; }

void NavMeshWorld::ExcludeColliders(const Node& root) {
  for (Collider* c : root.GetComponentsInChildren<Collider>(true)) {
    // Only those in the world: one that is not is noted as it enters, and one never in the world
    // might be destroyed unseen, leaving its address behind.
    if (!c->inWorld() || !prepared_.insert(c).second || c->isTrigger() || !Relevant(c->layer())) continue;
    // It may have shaped tiles already (it came before the room was marked as prepared).
    forgotten_.push_back(c);
    changes_.push_back({c->worldBounds(), false});
  }
}

void NavMeshWorld::ColliderChanged(const ColliderEvent& e) {
  // Not timed into the main-thread figure: a change of room brings a few hundred of these in the
  // middle of the maze's own work, whose timing holds them already, and two clock reads each
  // cost more than noting the change.
  switch (e.kind) {
    case ColliderEvent::Kind::Added:
      if (e.isTrigger || !Relevant(e.layer)) return;
      if (UnderPreparedRoom(*e.collider)) {
        prepared_.insert(e.collider);
        return;
      }
      forgotten_.push_back(e.collider);
      changes_.push_back({e.after, true});
      break;
    case ColliderEvent::Kind::Removed:
      // A collider that just became a trigger leaves with the new flag: judge by layer alone.
      // One of a prepared room's never shaped a tile (a room being destroyed may have lost its
      // mark already, which only rebuilds tiles that had nothing of it).
      if (prepared_.erase(e.collider) || !Relevant(e.layerBefore)) return;
      forgotten_.push_back(e.collider);
      changes_.push_back({e.before, false});
      break;
    case ColliderEvent::Kind::Moved:
      if (e.isTrigger || (!Relevant(e.layer) && !Relevant(e.layerBefore)) || Prepared(*e.collider)) return;
      forgotten_.push_back(e.collider);
      changes_.push_back({e.before, false});
      changes_.push_back({e.after, true});
      break;
  }
}

void NavMeshWorld::TakeChanges() {
  // A collider's address may be taken by a new one before this runs: its stale geometry goes
  // before anything gathers geometry again, which only happens after this.
  for (const Collider* c : forgotten_) geometry_.erase(c);
  forgotten_.clear();
  for (const Change& c : changes_) MarkTiles(c.bounds, c.arriving);
  changes_.clear();
}

NavMeshWorld::TileRange NavMeshWorld::TilesOf(const Bounds& b) const {
  // A collider reaches into the neighbours' borders too, where their erosion looks.
  const float border = static_cast<float>(settings_.borderCells()) * settings_.cellSize;
  const float w = settings_.tileWorldSize();
  return {static_cast<int>(std::floor((b.min.x - border) / w)), static_cast<int>(std::floor((b.max.x + border) / w)),
          static_cast<int>(std::floor((b.min.z - border) / w)), static_cast<int>(std::floor((b.max.z + border) / w))};
}

void NavMeshWorld::MarkTiles(const Bounds& b, bool arriving) {
  if (!Finite(b.min) || !Finite(b.max)) return;
  const auto [x0, x1, z0, z1] = TilesOf(b);
  if (static_cast<int64_t>(x1 - x0 + 1) * (z1 - z0 + 1) > settings_.maxTiles) {
    Log::Warning("NavMeshWorld: a collider spans more tiles than the mesh can hold; it is left out");
    return;
  }
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) {
      const uint64_t key = TileKey(x, z);
      TileState& t = tiles_[key];
      ++t.generation;
      if (!t.dirty) dirty_.push_back(key);
      t.dirty = true;
      t.arriving |= arriving;
    }
}

const std::vector<std::shared_ptr<const NavGeometry>>& NavMeshWorld::GeometryOf(Collider* c) {
  auto it = geometry_.find(c);
  if (it != geometry_.end()) return it->second;
  auto& pieces = geometry_[c];
  AppendNavGeometry(*c, (settings_.walkableLayers >> c->layer()) & 1u, settings_, pieces);
  return pieces;
}

// ---- building and swapping

void NavMeshWorld::SubmitDirtyTiles(bool withinBudget) {
  TakeChanges();
  if (dirty_.empty() || !physics_) return;
  const auto sliceStart = SteadyClock::now();
  // Tiles where something arrived (a new room's floor, a piece of furniture) go first: an entity
  // placed in a new room waits for them, while tiles that only lose what stood there (a room
  // hidden behind the player) matter to nobody standing there. Otherwise the same order every run.
  // Tiles asked for by BuildFirst come before all of them. Ranked once per tile, not per
  // comparison: a change of room dirties dozens of tiles.
  std::vector<std::pair<int, uint64_t>> keys;
  keys.reserve(dirty_.size());
  for (uint64_t k : dirty_) keys.emplace_back(first_.count(k) ? 0 : tiles_[k].arriving ? 1 : 2, k);
  std::sort(keys.begin(), keys.end());
  // With builders, a frame that sends tiles where something arrived holds back those that only
  // lost something for two frames: a change of room's hidden rooms gave half its tiles and every
  // tile it empties, nobody waits for them, and the frame after the change swaps in the tiles it
  // sent. The frame a hold ends sends everything, so tiles that change every frame cannot hold
  // them back for longer.
  bool holdLeaving = false;
  if (queue_ && withinBudget && keys.back().first == 2) {
    const uint64_t frame = scene_->time().frameCount;
    if (frame < leavingHeldUntil_) {
      holdLeaving = true;
    } else if (frame > leavingHeldUntil_ && keys.front().first < 2) {
      leavingHeldUntil_ = frame + kLeavingHoldFrames;
      holdLeaving = true;
    }
  }
  std::vector<TileBuildQueue::Job> batch;
  std::vector<std::pair<uint64_t, NavTileData>> reused;
  for (auto [r, key] : keys) {
    if (holdLeaving && r == 2) break;  // the rest are leaving tiles too
    TileState& t = tiles_[key];
    if (t.inFlight) continue;  // resubmitted once the build in hand comes back
    // Main-thread builds stop at the frame's budget; the rest stay dirty for the next frame.
    if (!queue_ && withinBudget && settings_.mainThreadBudgetSeconds > 0 && key != keys.front().second &&
        Since(sliceStart) >= settings_.mainThreadBudgetSeconds)
      break;
    t.dirty = t.arriving = false;
    first_.erase(key);
    NavTileInput input = TileInput(TileX(key), TileZ(key));
    if (input.pieces.empty()) {
      // Nothing stands there any more (a room hidden or gone): the tile simply leaves the mesh,
      // with no build to wait for.
      NavTileData empty;
      Apply(key, empty);
      continue;
    }
    if (NavTileData kept; TakeKept(key, input, kept)) {
      ++stats_.tilesReused;
      if (queue_ && !settings_.awaitBuilds) {
        // Swapped in with the builds that come back next, in the next frame's navigation
        // stage, as if built: linking the tiles of a room walked back into took about half a
        // millisecond of the frame that changed room. Until then the tile counts as in flight.
        t.inFlight = true;
        ++inFlight_;
        ready_.push_back({key, t.generation, std::move(kept)});
      } else {
        reused.emplace_back(key, std::move(kept));
      }
      continue;
    }
    if (!queue_) {
      const auto start = SteadyClock::now();
      NavTileData tile = BuildNavTile(settings_, input);
      stats_.workerSeconds += Since(start);
      ++stats_.tilesBuilt;
      Apply(key, tile, &input);
      continue;
    }
    t.inFlight = true;
    ++inFlight_;
    // All at once when gathered (a few tenths of a millisecond for a change of room): builders
    // woken while the main thread still gathers take its core from it on a busy machine.
    batch.push_back({key, t.generation, std::move(input), static_cast<TileBuildQueue::Rank>(r)});
  }
  // Only a frame that keeps to its budget goes on without the builds; every other caller waits
  // for them next, so wakes a builder rather than leaving the jobs to the watching one.
  if (queue_) queue_->Submit(batch, !withinBudget);
  // Put back at once only where builds are waited for or made here; after the builders have
  // their work, as linking them into the mesh takes a while.
  for (auto& [key, tile] : reused) Apply(key, tile);
  // What went out is no longer dirty; a wish for a tile that had nothing to rebuild is spent.
  std::erase_if(dirty_, [&](uint64_t k) { return !IsDirty(k); });
  std::erase_if(first_, [&](uint64_t k) { return !IsDirty(k); });
}

bool NavMeshWorld::IsDirty(uint64_t key) const {
  auto it = tiles_.find(key);
  return it != tiles_.end() && it->second.dirty;
}

NavTileInput NavMeshWorld::TileInput(int tileX, int tileZ) {
  NavTileInput input;
  input.tileX = tileX;
  input.tileZ = tileZ;
  if (!physics_) return input;
  TakeChanges();
  const float border = static_cast<float>(settings_.borderCells()) * settings_.cellSize;
  Bounds area = NavTileBounds(settings_, tileX, tileZ);
  area.min -= Vec3(border, 0, border);
  area.max += Vec3(border, 0, border);
  found_.clear();
  physics_->CollidersInBounds(area, settings_.walkableLayers | settings_.obstacleLayers, found_, QueryTriggers::Ignore);
  input.pieces.reserve(found_.size() + 8);
  for (Collider* c : found_) {
    if (Prepared(*c)) continue;
    const auto& pieces = GeometryOf(c);
    if (pieces.size() == 1) {
      input.pieces.push_back(pieces.front());
      continue;
    }
    // A set of boxes spreads over a room: only the boxes that reach the tile shape it.
    for (const auto& p : pieces)
      if (p->bounds.Intersects(area)) input.pieces.push_back(p);
  }
  // One order for one set of pieces, whatever order the broadphase found them in.
  std::stable_sort(input.pieces.begin(), input.pieces.end(),
                   [](const auto& a, const auto& b) { return a->hash < b->hash; });
  return input;
}

void NavMeshWorld::BuildFirst(const Vec3& point) {
  if (!Finite(point)) return;
  const float w = settings_.tileWorldSize();
  first_.insert(TileKey(static_cast<int>(std::floor(point.x / w)), static_cast<int>(std::floor(point.z / w))));
}

bool NavMeshWorld::ApplyFinished(bool wait, bool all) {
  if (!queue_) return false;
  TakeChanges();  // a result built from inputs changed since is stale
  std::vector<TileBuildQueue::Result> results;
  if (all) {
    queue_->TakeAll(results);
    // Detour numbers tiles and links them to their neighbours in the order they are added,
    // and paths break ties by that numbering: the workers' finishing order must not leak in.
    std::sort(results.begin(), results.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  } else {
    queue_->TakeFinished(results, wait);
  }
  const bool any = !results.empty() || !ready_.empty();
  // Back from flight; false when the tile changed meanwhile: it is still dirty and goes out again.
  auto current = [&](uint64_t key, uint32_t generation) {
    TileState& t = tiles_[key];
    t.inFlight = false;
    --inFlight_;
    if (generation == t.generation) return true;
    ++stats_.staleResults;
    return false;
  };
  for (auto& r : ready_)
    if (current(r.key, r.generation)) Apply(r.key, r.tile);
  ready_.clear();
  for (auto& r : results) {
    ++stats_.tilesBuilt;
    stats_.workerSeconds += r.buildSeconds;
    if (current(r.key, r.generation)) Apply(r.key, r.tile, &r.input);
  }
  return any;
}

bool NavMeshWorld::TakeKept(uint64_t key, const NavTileInput& input, NavTileData& tile) {
  auto it = kept_.find(key);
  if (it == kept_.end()) return false;
  for (Kept& k : it->second) {
    if (!k.input.SameAs(input)) continue;
    tile.tileX = input.tileX;
    tile.tileZ = input.tileZ;
    tile.polyCount = k.polyCount;
    tile.size = static_cast<int>(k.data.size());
    if (!k.data.empty()) {
      // A fresh copy: Detour links a tile into the mesh inside its data, and frees it on removal.
      auto* data = static_cast<unsigned char*>(dtAlloc(k.data.size(), DT_ALLOC_PERM));
      if (!data) return false;
      std::memcpy(data, k.data.data(), k.data.size());
      tile.data.reset(data);
    }
    keptByAge_.erase({k.stamp, key});
    k.stamp = ++keptStamp_;
    keptByAge_.insert({k.stamp, key});
    return true;
  }
  return false;
}

void NavMeshWorld::Keep(uint64_t key, NavTileInput& input, const NavTileData& tile) {
  std::vector<Kept>& list = kept_[key];
  std::erase_if(list, [&](const Kept& k) {
    if (!k.input.SameAs(input)) return false;
    keptByAge_.erase({k.stamp, key});
    return true;
  });
  Kept k;
  k.input = std::move(input);
  if (tile.data) k.data.assign(tile.data.get(), tile.data.get() + tile.size);
  k.polyCount = tile.polyCount;
  k.stamp = ++keptStamp_;
  keptByAge_.insert({k.stamp, key});
  list.push_back(std::move(k));
  // The build before the last one is what a parked room's tiles return to; older ones go.
  if (list.size() > kKeptPerTile) {
    keptByAge_.erase({list.front().stamp, key});
    list.erase(list.begin());
  }
  // Over the bound, the build used longest ago goes, one for each one kept: dropping a quarter
  // of them at once freed a few hundred tiles in one frame, every third change of room.
  while (keptByAge_.size() > kMaxKept) {
    const auto [stamp, oldKey] = *keptByAge_.begin();
    keptByAge_.erase(keptByAge_.begin());
    auto it = kept_.find(oldKey);
    if (it == kept_.end()) continue;
    std::erase_if(it->second, [stamp = stamp](const Kept& e) { return e.stamp == stamp; });
    if (it->second.empty()) kept_.erase(it);
  }
}

void NavMeshWorld::Apply(uint64_t key, NavTileData& tile, NavTileInput* input) {
  const int x = TileX(key), z = TileZ(key);
  if (!tile.error.empty())
    Log::Warning("NavMeshWorld: tile (" + std::to_string(x) + ", " + std::to_string(z) + ") failed: " + tile.error);
  else if (input)
    Keep(key, *input, tile);  // before Detour links it in
  if (dtTileRef old = mesh_->getTileRefAt(x, z, 0)) mesh_->removeTile(old, nullptr, nullptr);
  if (tile.data) {
    const dtStatus st = mesh_->addTile(tile.data.get(), tile.size, DT_TILE_FREE_DATA, 0, nullptr);
    if (dtStatusSucceed(st))
      tile.data.release();  // the mesh owns it now
    else
      Log::Error("NavMeshWorld: tile (" + std::to_string(x) + ", " + std::to_string(z) +
                 ") could not be added (the mesh holds at most " + std::to_string(settings_.maxTiles) + " tiles)");
  } else if (auto it = tiles_.find(key); it != tiles_.end() && !it->second.dirty && !it->second.inFlight) {
    tiles_.erase(it);  // nothing here any more: forget the tile
  }
  ++version_;
}

void NavMeshWorld::Update() {
  const auto start = SteadyClock::now();
  ApplyFinished(false);
  stats_.mainThreadSeconds += Since(start);
  const float dt = scene_->time().deltaTime;
  // A snapshot: an agent's step never adds agents, but be safe against one leaving.
  const std::vector<NavAgent*> agents = agents_;
  for (NavAgent* a : agents)
    if (std::find(agents_.begin(), agents_.end(), a) != agents_.end()) a->Step(dt);
}

void NavMeshWorld::EndOfFrame() {
  // Everything that moved, appeared or was destroyed this frame is known now, so a room change
  // (new room cloned, old one destroyed) goes out as one build per tile.
  if (physics_) physics_->SyncTransforms();
  // Prepared rooms that moved go where they stand now.
  if (!rooms_.empty()) {
    std::vector<NavRoom*> owners;
    for (const auto& [id, room] : rooms_)
      if (room.owner) owners.push_back(room.owner);
    for (NavRoom* o : owners) o->Follow();
  }
  const auto start = SteadyClock::now();
  if (settings_.awaitBuilds) {
    for (;;) {
      SubmitDirtyTiles();
      if (inFlight_ == 0) break;  // all built here, or no physics left to build from
      ApplyFinished(true, true);
    }
  } else {
    SubmitDirtyTiles(true);
  }
  stats_.mainThreadSeconds += Since(start);
}

void NavMeshWorld::Flush() {
  if (physics_) physics_->SyncTransforms();
  // Every dirty tile goes out in the submission (those in flight once they are back), so nothing
  // in flight means nothing left to build; without a physics world there is nothing to build
  // from, and the dirty tiles stay as they are.
  for (;;) {
    SubmitDirtyTiles();
    if (inFlight_ == 0) break;
    ApplyFinished(true);
  }
}

void NavMeshWorld::RebuildAll() {
  Flush();
  for (int i = 0; i < mesh_->getMaxTiles(); ++i) {
    const dtMeshTile* tile = const_cast<const dtNavMesh*>(mesh_)->getTile(i);
    // Prepared rooms stay: nothing of theirs is built from colliders.
    if (tile && tile->header && tile->header->x != kRoomColumn)
      mesh_->removeTile(mesh_->getTileRef(tile), nullptr, nullptr);
  }
  ++version_;
  // Tiles still waiting (the physics world gone meanwhile) stay waiting.
  std::vector<std::pair<uint64_t, bool>> waiting;
  for (uint64_t k : dirty_) waiting.emplace_back(k, tiles_[k].arriving);
  tiles_.clear();
  for (auto [k, arriving] : waiting) {
    TileState& t = tiles_[k];
    t.dirty = true;
    t.arriving = arriving;
  }
  geometry_.clear();
  kept_.clear();
  keptByAge_.clear();
  if (physics_)
    for (Collider* c : physics_->colliders())
      if (!c->isTrigger() && Relevant(c->layer()) && !Prepared(*c)) MarkTiles(c->worldBounds());
  Flush();
}

void NavMeshWorld::Register(NavAgent* agent) {
  if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
}

void NavMeshWorld::Unregister(NavAgent* agent) { std::erase(agents_, agent); }

bool NavMeshWorld::isUpToDate() const { return changes_.empty() && dirty_.empty() && inFlight_ == 0; }

size_t NavMeshWorld::pendingTileCount() {
  TakeChanges();
  return dirty_.size() + inFlight_;
}

size_t NavMeshWorld::pendingTileCountIn(const Bounds& b) {
  if (!Finite(b.min) || !Finite(b.max)) return 0;
  TakeChanges();
  // The tiles a collider in these bounds marks, borders included.
  const auto [x0, x1, z0, z1] = TilesOf(b);
  size_t n = 0;
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) {
      const uint64_t key = TileKey(x, z);
      auto it = tiles_.find(key);
      n += it != tiles_.end() && (it->second.dirty || it->second.inFlight);
    }
  return n;
}

int NavMeshWorld::tileCount() const {
  int n = 0;
  const dtNavMesh* mesh = mesh_;
  for (int i = 0; i < mesh->getMaxTiles(); ++i)
    if (const dtMeshTile* t = mesh->getTile(i); t && t->header) ++n;
  return n;
}

// ---- queries

void NavMeshWorld::FillFilter(int areaMask, dtQueryFilter& filter) const {
  filter.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
  filter.setExcludeFlags(0);
}

uint32_t NavMeshWorld::NearestPoly(const Vec3& point, const Vec3& halfExtents, int areaMask, Vec3* nearest) const {
  dtQueryFilter filter;
  FillFilter(areaMask, filter);
  dtPolyRef ref = 0;
  float p[3] = {0, 0, 0};
  bool over = false;
  if (!dtStatusSucceed(query_->findNearestPoly(&point.x, &halfExtents.x, &filter, &ref, p, &over))) return 0;
  if (!rooms_.empty()) {
    // The same measure as Detour's: straight over a polygon, only the height beyond a climb counts.
    float score = 0;
    if (ref) {
      const float dy = std::fabs(point.y - p[1]) - settings_.agentMaxClimb;
      score = over ? (dy > 0 ? dy * dy : 0.f) : glm::dot(point - Vec3(p[0], p[1], p[2]), point - Vec3(p[0], p[1], p[2]));
    }
    Vec3 roomPoint;
    float roomScore = 0;
    if (const uint32_t r = NearestRoomPoly(point, halfExtents, filter, roomPoint, roomScore); r && (!ref || roomScore < score)) {
      ref = r;
      p[0] = roomPoint.x;
      p[1] = roomPoint.y;
      p[2] = roomPoint.z;
    }
  }
  if (ref && nearest) *nearest = Vec3(p[0], p[1], p[2]);
  return ref;
}

uint32_t NavMeshWorld::NearestRoomPoly(const Vec3& point, const Vec3& halfExtents, const dtQueryFilter& filter,
                                       Vec3& nearest, float& score) const {
  const Bounds box{point - halfExtents, point + halfExtents};
  dtPolyRef best = 0;
  float bestScore = 1e30f;
  for (const auto& [id, room] : rooms_) {
    if (!room.bounds.Intersects(box)) continue;
    const dtMeshTile* tile = mesh_->getTileByRef(room.ref);
    if (!tile || !tile->header || !tile->bvTree) continue;
    // Detour's walk of a tile's bounding-volume tree, over the part of the box inside the tile.
    const float* tbmin = tile->header->bmin;
    const float* tbmax = tile->header->bmax;
    const float qfac = tile->header->bvQuantFactor;
    unsigned short qmin[3], qmax[3];
    for (int a = 0; a < 3; ++a) {
      const float lo = dtClamp((&box.min.x)[a], tbmin[a], tbmax[a]) - tbmin[a];
      const float hi = dtClamp((&box.max.x)[a], tbmin[a], tbmax[a]) - tbmin[a];
      qmin[a] = static_cast<unsigned short>(static_cast<int>(qfac * lo) & 0xfffe);
      qmax[a] = static_cast<unsigned short>(static_cast<int>(qfac * hi + 1) | 1);
    }
    const dtPolyRef base = mesh_->getPolyRefBase(tile);
    const dtBVNode* node = &tile->bvTree[0];
    const dtBVNode* end = &tile->bvTree[tile->header->bvNodeCount];
    while (node < end) {
      const bool overlap = dtOverlapQuantBounds(qmin, qmax, node->bmin, node->bmax);
      const bool leaf = node->i >= 0;
      if (leaf && overlap) {
        const dtPolyRef ref = base | static_cast<dtPolyRef>(node->i);
        // As the filter's own test (which Debian's library keeps out of line).
        const unsigned short flags = tile->polys[node->i].flags;
        if ((flags & filter.getIncludeFlags()) != 0 && (flags & filter.getExcludeFlags()) == 0) {
          float c[3];
          bool over = false;
          query_->closestPointOnPoly(ref, &point.x, c, &over);
          const Vec3 q(c[0], c[1], c[2]);
          float d;
          if (over) {
            const float dy = std::fabs(point.y - q.y) - tile->header->walkableClimb;
            d = dy > 0 ? dy * dy : 0.f;
          } else {
            d = glm::dot(point - q, point - q);
          }
          if (d < bestScore) {
            bestScore = d;
            best = ref;
            nearest = q;
          }
        }
      }
      node += (overlap || leaf) ? 1 : -node->i;
    }
  }
  score = bestScore;
  return best;
}

// ---- prepared rooms

namespace {

// The parts of Detour tile data that hold positions, laid out as Detour lays them.
struct TileLayout {
  dtMeshHeader* header;
  float* verts;
  dtPoly* polys;
  float* detailVerts;
  dtOffMeshConnection* offMesh;
};

TileLayout LayoutOf(unsigned char* data) {
  TileLayout t{};
  t.header = reinterpret_cast<dtMeshHeader*>(data);
  const dtMeshHeader& h = *t.header;
  unsigned char* d = data + dtAlign4(sizeof(dtMeshHeader));
  t.verts = reinterpret_cast<float*>(d);
  d += dtAlign4(sizeof(float) * 3 * h.vertCount);
  t.polys = reinterpret_cast<dtPoly*>(d);
  d += dtAlign4(sizeof(dtPoly) * h.polyCount);
  d += dtAlign4(sizeof(dtLink) * h.maxLinkCount);
  d += dtAlign4(sizeof(dtPolyDetail) * h.detailMeshCount);
  t.detailVerts = reinterpret_cast<float*>(d);
  d += dtAlign4(sizeof(float) * 3 * h.detailVertCount);
  d += dtAlign4(sizeof(unsigned char) * 4 * h.detailTriCount);
  d += dtAlign4(sizeof(dtBVNode) * h.bvNodeCount);
  t.offMesh = reinterpret_cast<dtOffMeshConnection*>(d);
  return t;
}

void Move(float* v, const Vec3& by) {
  v[0] += by.x;
  v[1] += by.y;
  v[2] += by.z;
}

}  // namespace

uint32_t NavMeshWorld::PlaceRoom(std::shared_ptr<const NavRoomData> data, const Vec3& origin,
                                 const std::vector<int>& lookOfSlot, NavRoom* owner) {
  if (!data || !Finite(origin)) return 0;
  const auto start = SteadyClock::now();
  PlacedRoom room;
  room.bounds = {data->bounds.min + origin, data->bounds.max + origin};
  room.owner = owner;
  if (!data->tile.empty()) {
    if (data->tile.size() < sizeof(dtMeshHeader)) return 0;
    auto layer = std::find(roomLayers_.begin(), roomLayers_.end(), 0);
    room.layer = static_cast<int>(layer - roomLayers_.begin());
    if (layer == roomLayers_.end()) roomLayers_.push_back(0);
    if (rooms_.size() == kMaxLinkedRooms)
      Log::Warning("NavMeshWorld: more than " + std::to_string(kMaxLinkedRooms) +
                   " prepared rooms at once; the newest are not linked to all the others");
    auto* copy = static_cast<unsigned char*>(dtAlloc(data->tile.size(), DT_ALLOC_PERM));
    if (!copy) return 0;
    std::memcpy(copy, data->tile.data(), data->tile.size());
    TileLayout t = LayoutOf(copy);
    t.header->x = t.header->y = kRoomColumn;
    t.header->layer = room.layer;
    Move(t.header->bmin, origin);
    Move(t.header->bmax, origin);
    for (int i = 0; i < t.header->vertCount; ++i) Move(&t.verts[3 * i], origin);
    for (int i = 0; i < t.header->detailVertCount; ++i) Move(&t.detailVerts[3 * i], origin);
    for (int i = 0; i < t.header->offMeshConCount; ++i) {
      Move(&t.offMesh[i].pos[0], origin);
      Move(&t.offMesh[i].pos[3], origin);
    }
    // What stands in the slots closes the floor under it; everything else is walkable area 0.
    const std::vector<uint8_t> closed = data->ClosedPolys(lookOfSlot);
    for (int i = 0; i < t.header->polyCount; ++i)
      t.polys[i].flags = static_cast<size_t>(i) < closed.size() && closed[i] ? 0 : 1;
    dtTileRef ref = 0;
    const int size = static_cast<int>(data->tile.size());
    if (!dtStatusSucceed(mesh_->addTile(copy, size, DT_TILE_FREE_DATA, 0, &ref))) {
      dtFree(copy);
      Log::Error("NavMeshWorld: a prepared room could not be added (the mesh holds at most " +
                 std::to_string(settings_.maxTiles) + " tiles)");
      return 0;
    }
    room.ref = ref;
    roomLayers_[room.layer] = 1;
  }
  const uint32_t id = ++nextRoom_ ? nextRoom_ : ++nextRoom_;
  rooms_[id] = room;
  ++version_;
  ++stats_.roomsPlaced;
  const double spent = Since(start);
  stats_.roomSeconds += spent;
  stats_.mainThreadSeconds += spent;
  return id;
}

void NavMeshWorld::RemoveRoom(uint32_t id) {
  auto it = rooms_.find(id);
  if (it == rooms_.end()) return;
  const auto start = SteadyClock::now();
  if (it->second.ref) {
    mesh_->removeTile(it->second.ref, nullptr, nullptr);
    roomLayers_[it->second.layer] = 0;
  }
  rooms_.erase(it);
  ++version_;
  const double spent = Since(start);
  stats_.roomSeconds += spent;
  stats_.mainThreadSeconds += spent;
}

std::optional<Vec3> NavMeshWorld::SamplePosition(const Vec3& point, float maxDistance, int areaMask) {
  if (!Finite(point) || std::isnan(maxDistance) || maxDistance < 0.f) {
    Log::Warning("SamplePosition: the point is not finite or the distance is negative");
    return std::nullopt;
  }
  const float reach = std::min(maxDistance, 1e4f);
  // Widen the search step by step: a hit within the box searched so far is the nearest, and a
  // small box touches far fewer polygons than the whole radius would. Doubling, not more: the
  // attacker pulled after its room is hidden finds the mesh about 40 units away, and a box four
  // times wider than the last one touched twice the tiles it needed.
  for (float r = std::min(reach, 0.5f);; r = std::min(reach, r * 2.f)) {
    Vec3 nearest;
    if (NearestPoly(point, Vec3(std::max(r, 1e-3f)), areaMask, &nearest)) {
      const float d = glm::distance(nearest, point);
      if (d <= r + 1e-4f) return nearest;
      if (r >= reach) return std::nullopt;
    }
    if (r >= reach) return std::nullopt;
  }
}

bool NavMeshWorld::PlanCorridor(uint32_t startRef, const Vec3& start, const Vec3& target, int areaMask,
                                std::vector<uint32_t>& corridor, Vec3& end, bool& complete) const {
  uint32_t endRef = NearestPoly(target, kEndpointExtents, areaMask, &end);
  if (!endRef) endRef = NearestPoly(target, kFarTargetExtents, areaMask, &end);
  if (!endRef) return false;
  dtQueryFilter filter;
  FillFilter(areaMask, filter);
  dtPolyRef polys[kMaxCorridor];
  int n = 0;
  query_->findPath(startRef, endRef, &start.x, &end.x, &filter, polys, &n, kMaxCorridor);
  if (n == 0) return false;
  complete = polys[n - 1] == endRef;
  if (!complete) {
    float p[3];
    if (dtStatusSucceed(query_->closestPointOnPoly(polys[n - 1], &end.x, p, nullptr))) end = Vec3(p[0], p[1], p[2]);
  }
  corridor.assign(polys, polys + n);
  return true;
}

void NavMeshWorld::StraightPath(const Vec3& start, const Vec3& end, const std::vector<uint32_t>& corridor,
                                std::vector<Vec3>& corners) const {
  corners.clear();
  if (corridor.empty()) return;
  float pts[kMaxCorners * 3];
  int n = 0;
  query_->findStraightPath(&start.x, &end.x, corridor.data(), static_cast<int>(corridor.size()), pts, nullptr, nullptr,
                           &n, kMaxCorners);
  for (int i = 0; i < n; ++i) corners.emplace_back(pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
}

bool NavMeshWorld::CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& path) {
  path.corners.clear();
  path.complete = false;
  if (!Finite(from) || !Finite(to)) {
    Log::Warning("CalculatePath: an end point is not finite");
    return false;
  }
  Vec3 start;
  const uint32_t startRef = NearestPoly(from, kEndpointExtents, areaMask, &start);
  if (!startRef) return false;
  std::vector<uint32_t> corridor;
  Vec3 end;
  if (!PlanCorridor(startRef, start, to, areaMask, corridor, end, path.complete)) return false;
  StraightPath(start, end, corridor, path.corners);
  return !path.corners.empty();
}

}  // namespace engine
