#pragma once
// The navigation mesh of the live rooms: a tiled Detour mesh built by Recast from the colliders
// of the physics world, nearest-point sampling, path planning, and the agents that walk it.
//
//   NavMeshWorld& nav = NavMeshWorld::Install(scene);   // once, after or without PhysicsWorld
//   if (auto p = nav.SamplePosition(playerPos, 15.f, 1)) agent->SetDestination(*p);
//
// Floors are the non-trigger colliders on the walkable layers (the game's room floors);
// colliders on the obstacle layers (its furniture) cut them. When such a collider appears, moves or goes, only the
// tiles it touches are rebuilt: inputs are gathered on the main thread, tiles are built on worker
// threads and swapped in on the main thread in the Navigation stage, so a new room's floor is
// usable a few frames after the room appears. Changed tiles are sent to be built at the end of
// the frame, after deferred destruction (with builders, tiles that only lost something wait two
// frames when others gained something); agents move in the Navigation stage, after the swap.
#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh_settings.h"
#include "engine/nav/nav_tile_builder.h"
#include "engine/physics/physics_world.h"

class dtNavMesh;
class dtNavMeshQuery;
class dtQueryFilter;

namespace engine {

class NavAgent;
class NavRoom;
struct NavRoomData;
class TileBuildQueue;

// Area masks select areas by bit; area 0 ("walkable", mask 1) is the only one the builder makes.
inline constexpr int kNavWalkableArea = 1;
inline constexpr int kNavAllAreas = -1;

struct NavPath {
  std::vector<Vec3> corners;  // from the start point to the end point, both on the mesh
  bool complete = false;      // false: the target is unreachable and the path ends nearest to it
  float length() const;
};

class NavMeshWorld : public ColliderListener {
 public:
  // Creates the scene's navigation mesh (owned by the scene), installing the physics world
  // first if it is not there, and takes in the colliders already live. Again: the same one.
  static NavMeshWorld& Install(Scene& scene, const NavMeshSettings& settings = {});
  static NavMeshWorld* Of(const Scene& scene);

  NavMeshWorld(Scene& scene, PhysicsWorld& physics, const NavMeshSettings& settings);
  ~NavMeshWorld() override;
  NavMeshWorld(const NavMeshWorld&) = delete;
  NavMeshWorld& operator=(const NavMeshWorld&) = delete;

  // ---- queries (main thread)
  // The nearest point of the mesh within `maxDistance` units of `point`, on the areas of
  // `areaMask`; none when there is none. A non-finite point or a negative or NaN distance logs a
  // warning and finds nothing.
  std::optional<Vec3> SamplePosition(const Vec3& point, float maxDistance, int areaMask = kNavAllAreas);
  // Plans from the mesh point nearest `from` towards `to`; false when either end is far from the
  // mesh. An unreachable `to` gives a path to the nearest reachable point (complete = false).
  bool CalculatePath(const Vec3& from, const Vec3& to, int areaMask, NavPath& path);

  // ---- updates
  bool isUpToDate() const;  // no tile waits to be built or swapped in
  size_t pendingTileCount();
  // Of the tiles `bounds` reaches (a room's floor, say), those still waiting to be built or
  // swapped in: 0 once the mesh there is built from what stands there now.
  size_t pendingTileCountIn(const Bounds& bounds);
  // Something will wait for the mesh at `point` (an entity placed there and enabled once the
  // mesh is under it): its tile, once changed, is built before the other changed tiles.
  void BuildFirst(const Vec3& point);
  // Builds and swaps in every pending tile now, waiting for the workers (tests, level loads).
  void Flush();
  // Throws every tile away and builds the whole mesh again from the colliders, waiting for it.
  void RebuildAll();
  uint64_t version() const { return version_; }  // counts tile swaps; agents re-check on change
  int tileCount() const;
  const NavMeshSettings& settings() const { return settings_; }
  // What the tile at (tileX, tileZ) is built from now: the geometry of every collider reaching
  // into it or its border (benchmarks build tiles from it directly).
  NavTileInput TileInput(int tileX, int tileZ);

  // ---- rooms from prepared data (see nav_room.h)
  // Puts a copy of a room's prepared tile into the mesh with the room's frame at `origin`,
  // closing the polygons under the looks standing in its slots (an index into each slot's looks,
  // -1 for none), and links it to the rooms already there where their doorways meet. Returns
  // the room's number for RemoveRoom (0 when the mesh holds no more).
  // `owner`, when given, is asked at the end of each frame whether its room moved.
  uint32_t PlaceRoom(std::shared_ptr<const NavRoomData> data, const Vec3& origin, const std::vector<int>& lookOfSlot,
                     NavRoom* owner = nullptr);
  void RemoveRoom(uint32_t id);
  // The colliders under `root` shape no tile from now on (NavRoom calls it as it is placed, for
  // a room that entered before it was marked); the tiles they shaped are built again.
  void ExcludeColliders(const Node& root);
  size_t roomCount() const { return rooms_.size(); }

  struct Stats {
    uint64_t tilesBuilt = 0;
    uint64_t tilesReused = 0;      // put back from an earlier build of the same input
    uint64_t staleResults = 0;     // tiles built from inputs that changed meanwhile
    double mainThreadSeconds = 0;  // spent gathering inputs, marking and swapping tiles
    double workerSeconds = 0;      // spent building tiles
    uint64_t roomsPlaced = 0;
    double roomSeconds = 0;  // spent placing and removing prepared rooms (in mainThreadSeconds too)
  };
  const Stats& stats() const { return stats_; }

  // ---- for agents
  dtNavMesh* detourMesh() const { return mesh_; }
  dtNavMeshQuery* detourQuery() const { return query_; }
  void FillFilter(int areaMask, dtQueryFilter& filter) const;
  // The nearest polygon to `point` inside the box of `halfExtents`; 0 when none.
  uint32_t NearestPoly(const Vec3& point, const Vec3& halfExtents, int areaMask, Vec3* nearest) const;
  // Plans a polygon corridor from (startRef, start) towards `target`; `end` receives the point
  // the corridor ends at. False when no polygon lies near the target.
  bool PlanCorridor(uint32_t startRef, const Vec3& start, const Vec3& target, int areaMask,
                    std::vector<uint32_t>& corridor, Vec3& end, bool& complete) const;
  // Corners of the straight path along a corridor, from `start` to `end`.
  void StraightPath(const Vec3& start, const Vec3& end, const std::vector<uint32_t>& corridor,
                    std::vector<Vec3>& corners) const;

 private:
  friend class NavAgent;
  struct TileState {
    uint32_t generation = 0;  // bumped whenever its inputs change
    bool inFlight = false;
    bool dirty = false;     // its inputs changed since it was last sent; listed in dirty_
    bool arriving = false;  // dirty, and something walkable or in the way appeared there
  };
  bool IsDirty(uint64_t key) const;
  void ColliderChanged(const ColliderEvent& e) override;
  void PhysicsWorldDestroyed() override { physics_ = nullptr; }
  void Update();      // the Navigation stage: swap finished tiles in, move the agents
  void EndOfFrame();  // after deferred destruction: send the changed tiles to be built
  // Colliders' changes are only noted as they come (a change of room brings a few hundred, in
  // the middle of the maze's own work) and taken into the tiles before anything reads them.
  void TakeChanges();
  // `arriving`: something walkable or in the way appears there (see SubmitDirtyTiles).
  void MarkTiles(const Bounds& bounds, bool arriving = false);
  // The tiles, x0..x1 by z0..z1, whose builds see geometry within `bounds`.
  struct TileRange {
    int x0, x1, z0, z1;
  };
  TileRange TilesOf(const Bounds& bounds) const;
  void SubmitDirtyTiles(bool withinBudget = false);
  // With `wait`, blocks until one tile is back; with `all`, until every tile sent is.
  bool ApplyFinished(bool wait, bool all = false);
  // `input`: what the tile was built from, kept with a copy of the tile for a later return.
  void Apply(uint64_t key, NavTileData& tile, NavTileInput* input = nullptr);
  // A copy of an earlier build of this very input (a room parked and restored where it stood),
  // or false.
  bool TakeKept(uint64_t key, const NavTileInput& input, NavTileData& tile);
  void Keep(uint64_t key, NavTileInput& input, const NavTileData& tile);
  // The pieces a collider gives the mesh: one, or one per box of a set of boxes.
  const std::vector<std::shared_ptr<const NavGeometry>>& GeometryOf(Collider* c);
  bool Relevant(int layer) const;
  // A collider of a room placed from prepared data (a NavRoom on its node or above) shapes no
  // tile: noted as it enters, forgotten as it leaves.
  static bool UnderPreparedRoom(const Collider& c);
  bool Prepared(const Collider& c) const;
  std::unordered_set<const Collider*> prepared_;
  void Register(NavAgent* agent);
  void Unregister(NavAgent* agent);

  Scene* scene_;
  PhysicsWorld* physics_;
  NavMeshSettings settings_;
  dtNavMesh* mesh_ = nullptr;
  dtNavMeshQuery* query_ = nullptr;
  std::unique_ptr<TileBuildQueue> queue_;
  std::unordered_map<uint64_t, TileState> tiles_;
  // Each dirty tile once, flagged in its state: a change of room's colliders mark their tiles
  // over and over, and a hash set's node for each tile was most of marking them.
  std::vector<uint64_t> dirty_;
  std::unordered_set<uint64_t> first_;     // asked for by BuildFirst, built before those
  size_t inFlight_ = 0;  // sent to the builders, or ready in ready_
  uint64_t leavingHeldUntil_ = 0;  // the frame whose submission sends the leaving tiles held back
  // Earlier builds of the very input a tile needs again, put back with the next finished builds.
  struct Ready {
    uint64_t key;
    uint32_t generation;
    NavTileData tile;
  };
  std::vector<Ready> ready_;
  std::unordered_map<const Collider*, std::vector<std::shared_ptr<const NavGeometry>>> geometry_;
  struct Change {
    Bounds bounds;
    bool arriving;
  };
  std::vector<Change> changes_;             // noted, not yet marked
  std::vector<const Collider*> forgotten_;  // whose geometry changed, not yet dropped
  std::vector<NavAgent*> agents_;
  std::vector<Collider*> found_;  // reused by TileInput
  // The last builds of each tile, as built (before Detour linked them into the mesh).
  struct Kept {
    NavTileInput input;
    std::vector<unsigned char> data;  // empty: nothing walkable
    int polyCount = 0;
    uint64_t stamp = 0;  // when last built or used
  };
  std::unordered_map<uint64_t, std::vector<Kept>> kept_;
  // Prepared rooms in the mesh: all in one column of tiles, a layer each, far from the tiles
  // built from colliders, found by their own bounds rather than Detour's grid.
  struct PlacedRoom {
    uint64_t ref = 0;  // Detour's tile reference
    int layer = 0;
    Bounds bounds;     // world
    NavRoom* owner = nullptr;
  };
  std::map<uint32_t, PlacedRoom> rooms_;  // in the order placed: the same run links them the same
  std::vector<uint8_t> roomLayers_;  // in use, by layer
  uint32_t nextRoom_ = 0;
  uint32_t NearestRoomPoly(const Vec3& point, const Vec3& halfExtents, const dtQueryFilter& filter, Vec3& nearest,
                           float& score) const;
  std::set<std::pair<uint64_t, uint64_t>> keptByAge_;  // (stamp, tile) of every kept build, oldest first
  uint64_t keptStamp_ = 0;
  uint64_t version_ = 0;
  int hook_ = 0;
  int endHook_ = 0;
  Stats stats_;
};

}  // namespace engine
