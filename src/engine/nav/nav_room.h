#pragma once
// Walkable data prepared once per room template, placed by translation when a room appears.
//
// A room's floor is built as one Detour tile over its own rectangle, in the room's own frame,
// with floor laid around it while building so its doorways reach the tile's edge: placed rooms
// are then stitched where their doorway edges meet, like neighbouring tiles. The furniture a
// placed room draws for its slots is not built in: every look a slot may get covers the floor
// as areas of their own, and the polygons under the looks that stand there are closed when the
// room is placed. A change of room thus copies, moves and links prepared data: no voxels.
//
//   NavRoomPlan plan = NavRoomPlanOf(templateRoot, settings, looksPerSlot);  // at load
//   auto data = PrepareNavRoom(settings, plan);
//   room->AddComponent<NavRoom>()->Set(data, lookOfSlot);  // placed while the node is active
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/nav/nav_tile_builder.h"

namespace engine {

class Collider;
class Node;

// One slot furniture may stand in: where it is in the room and the footprint of each look that
// may be put there, in the slot's own frame (x and z; y is ignored). An empty footprint (a look
// without colliders) blocks nothing.
struct NavRoomSlot {
  Vec3 position{0.f};
  Quat rotation{1, 0, 0, 0};  // about y only: footprints are laid flat
  std::vector<Bounds> looks;
};

struct NavRoomPlan {
  std::vector<std::shared_ptr<const NavGeometry>> pieces;  // floors and what stands on them, room-local
  Bounds floor;                    // the room's rectangle (its floor slab), room-local
  std::vector<NavRoomSlot> slots;  // in the order a placement gives their looks
};

struct NavRoomData {
  std::vector<unsigned char> tile;  // Detour tile data in the room's frame; empty: nothing walkable
  int polyCount = 0;
  // What covers each polygon: an index into `covers`, or -1 for open floor.
  std::vector<int16_t> polyCover;
  // Each cover: the (slot, looks by bit) whose footprints all lie over it; a polygon closes when
  // any of its slots holds one of those looks.
  std::vector<std::vector<std::pair<int16_t, uint32_t>>> covers;
  Bounds bounds;      // of the tile, room-local
  std::string error;  // why nothing could be prepared, or a warning about what was simplified
  // The polygons closed by these looks (index into each slot's looks, -1 for an empty slot).
  std::vector<uint8_t> ClosedPolys(const std::vector<int>& lookOfSlot) const;
};

// Builds the room's tile once. Slots beyond the 62 areas a tile has near one another share
// areas with slots far off; any simplification is noted in `error`. Its output is kept in the
// user's cache folder (nav_room_cache.h): a change here or in the tile builder that gives other
// data for the same plan must bump kNavRoomFormat, or old files are read back.
std::shared_ptr<const NavRoomData> PrepareNavRoom(const NavMeshSettings& settings, const NavRoomPlan& plan);

// The pieces a collider gives the navigation mesh, in world space (a detached template's world
// is its own frame): one, or one per box of a set of boxes.
void AppendNavGeometry(const Collider& collider, bool walkable, const NavMeshSettings& settings,
                       std::vector<std::shared_ptr<const NavGeometry>>& out);

// A template's plan: the colliders under `root` on the mesh's layers, relative to the root's
// position (rooms are placed unturned), the floor as the walkable pieces' bounds, and the slots
// given. False, with `why`, when the root is turned or scaled or nothing is walkable.
bool NavRoomPlanOf(const Node& root, const NavMeshSettings& settings, std::vector<NavRoomSlot> slots, NavRoomPlan& plan,
                   std::string& why);

// The footprint of a furniture template in its parent's frame: the bounds of its colliders on
// the mesh's layers (empty Bounds when it has none).
Bounds NavFootprintOf(const Node& look, const NavMeshSettings& settings);

// Keeps a room's prepared data in the mesh while its node is active: placed on enable, taken
// out on disable, so a room hidden and shown again gets the very same data back; a room moved
// is placed again where it stands at the end of the frame.
class NavRoom : public Component {
 public:
  void Set(std::shared_ptr<const NavRoomData> data, std::vector<int> lookOfSlot);
  void OnEnable() override;
  void OnDisable() override;
  std::string TypeName() const override { return "NavRoom"; }
  bool placed() const { return placed_ != 0; }
  // Places the data again if the node has moved since it was placed (the mesh calls it).
  void Follow();
  void Detach() { placed_ = 0; }  // the mesh is going

 private:
  Vec3 at_{0.f};
  std::shared_ptr<const NavRoomData> data_;
  std::vector<int> looks_;
  uint32_t placed_ = 0;
};

}  // namespace engine
