#pragma once
// Builds one navigation tile from world-space triangles with Recast. Pure: no scene, no Detour
// mesh, safe to run on a worker thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh_settings.h"
#include "engine/physics/bounds.h"

struct rcCompactHeightfield;

namespace engine {

// The triangles one collider gives the navigation mesh, in world space, with an area per
// triangle: kWalkable for floors, kBlocked for everything that only takes space.
struct NavGeometry {
  static constexpr uint8_t kBlocked = 0;
  static constexpr uint8_t kWalkable = 63;
  std::vector<float> vertices;  // x, y, z per vertex (none for a box given as one)
  std::vector<int> triangles;   // three vertex indices per triangle
  std::vector<uint8_t> areas;   // one per triangle
  Bounds bounds;  // of the collider (physics bounds, which may be a little larger)
  // The triangles close a solid box along the world axes, `box` (a wall, a floor slab, a desk):
  // it is built as solid columns, and `boxTopArea` is the area of its top.
  bool axisAlignedBox = false;
  Bounds box;
  uint8_t boxTopArea = kBlocked;
  uint64_t hash = 0;  // of the content, set by Seal once the geometry is complete

  void Seal();
  // The same triangles, areas and box: builds from either give the same tile.
  bool SameAs(const NavGeometry& other) const;
};

// Marks `g` as an axis-aligned box when its triangles are the twelve of one (outward-wound,
// eight corners of a box along the axes); leaves it as triangles otherwise.
void DetectAxisAlignedBox(NavGeometry& g);
// Makes `g` the solid box along the world axes with these eight corners (in any order) and a
// top of `topArea`, with no triangles (a box collider standing square to the world). False,
// leaving `g` as it was, when the corners are not those of such a box.
bool SetAxisAlignedBox(NavGeometry& g, const Vec3 (&corners)[8], uint8_t topArea);

struct NavTileInput {
  int tileX = 0;  // along x
  int tileZ = 0;  // along z
  std::vector<std::shared_ptr<const NavGeometry>> pieces;  // in the order of their hashes
  bool SameAs(const NavTileInput& other) const;
};

struct NavTileFree {
  void operator()(unsigned char* data) const;
};

struct NavTileData {
  int tileX = 0, tileZ = 0;
  std::unique_ptr<unsigned char, NavTileFree> data;  // Detour tile data; null for an empty tile
  int size = 0;
  int polyCount = 0;
  std::string error;  // set when Recast failed; the tile is then empty
};

// Where the time of tile builds goes, summed over builds (for the benchmarks).
struct NavTileStages {
  enum Stage { kRasterize, kFilter, kCompact, kErode, kRegions, kContours, kPolygons, kDetail, kTileData, kCount };
  double seconds[kCount] = {};
  static const char* Name(int stage);
};

// World-space bounds of a tile, without the border.
Bounds NavTileBounds(const NavMeshSettings& settings, int tileX, int tileZ);
NavTileData BuildNavTile(const NavMeshSettings& settings, const NavTileInput& input, NavTileStages* stages = nullptr);

// A rectangle of whole cells to build one tile over (a room's floor rather than a grid tile);
// the border of BuildNavTile lies around it.
struct NavTileArea {
  float minX = 0, minZ = 0;
  int cellsX = 0, cellsZ = 0;
};
// Called on the eroded heightfield before regions are made: may give cells other areas (1 to
// 62), which then come out as polygons of their own.
using NavAreaMarker = std::function<void(rcCompactHeightfield&)>;
// Each polygon's area as regions gave it (before all become walkable) and its centre.
struct NavTilePolys {
  std::vector<uint8_t> areas;
  std::vector<Vec3> centres;
};
NavTileData BuildNavTileOver(const NavMeshSettings& settings, const std::vector<std::shared_ptr<const NavGeometry>>& pieces,
                             const NavTileArea& area, int tileX, int tileZ, const NavAreaMarker& mark = {},
                             NavTilePolys* polys = nullptr, NavTileStages* stages = nullptr);

}  // namespace engine
