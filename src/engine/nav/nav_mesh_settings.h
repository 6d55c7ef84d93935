#pragma once
// How the navigation mesh is built: voxel sizes, the agent it is built for, tiling, and which
// collider layers make floors and which only cut holes.
#include <algorithm>
#include <thread>

#include "engine/core/layers.h"
#include "engine/platform/platform.h"

namespace engine {

// Tile builders beside the main thread: one core per builder, leaving one to the game, and no
// more than twelve. A change of room in the big halls brings some 40 ms of tile builds (up to
// 170 tiles of 0.6 ms each at this size; the game's tiles are twice as wide, a third as many),
// which an entity placed there waits for; all of them in the mesh by the next frame, 16.7 ms
// on, took twelve builders on an idle 15-core machine (with eight, one change in a hundred or
// so missed it by a tile or two). They run only for those few milliseconds after a change,
// below the game's priority.
inline int DefaultTileBuilders() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return cores == 0 ? 2 : std::clamp(cores - 1, 1, 12);
}

struct NavMeshSettings {
  // ---- the agent the mesh is built for
  float agentRadius = 0.4f;    // units kept clear of walls and furniture
  float agentHeight = 1.8f;    // clearance needed under ceilings and tables, units
  float agentMaxClimb = 0.3f;  // highest ledge walked up or down, units
  float agentMaxSlope = 45.f;  // steepest walkable slope, degrees

  // ---- voxels and tiles
  float cellSize = 0.1f;     // horizontal voxel edge, units (the radius is rounded up to it)
  float cellHeight = 0.05f;  // vertical voxel edge, units
  int tileSizeCells = 64;    // a tile is this many cells square (6.4 units with the defaults)
  int maxTiles = 1024;       // tiles alive at once (the maze keeps a few dozen)
  int maxPolysPerTile = 4096;

  // ---- surface shaping (Recast's usual meanings)
  // How the walkable area is cut into regions before polygons are made. Watershed gives the
  // roundest polygons and costs a distance field, a third of a tile's build; layers cut a tile
  // into strips that never overlap in height, four times cheaper and as good where the floors
  // are flat and tiles small; monotone is cheaper still but leaves long thin polygons.
  enum class Partition { Watershed, Monotone, Layers };
  Partition partition = Partition::Layers;
  // Recast's ledge filter takes one more cell off a floor's edge where it drops away. Erosion
  // already keeps the mesh an agent's radius from any drop, and the maze's floors are flat and
  // walled, so the filter changed nothing there but an eighth of every tile's build.
  bool filterLedges = false;
  float regionMinCells = 8.f;        // islands smaller than this many cells squared are dropped
  float regionMergeCells = 20.f;     // regions smaller than this squared merge into neighbours (not with layers)
  float edgeMaxLength = 12.f;        // units
  float edgeMaxError = 1.3f;         // cells
  // Cells between height samples of the detail mesh, which follows a bumpy floor more closely
  // than its polygons can; below 0.9 there is none and heights come from the polygons. The
  // maze's floors are flat: the samples found nothing to add for a tenth of each tile's build.
  float detailSampleDistance = 0.f;
  float detailSampleMaxError = 1.f;  // cell heights

  // ---- input
  // The game picks its floor and obstacle layers once at start-up (projectWalkableLayers and
  // projectObstacleLayers); a settings value made after that starts from them.
  static inline LayerMask projectWalkableLayers = Layers::kAll;
  static inline LayerMask projectObstacleLayers = 0;
  LayerMask walkableLayers = projectWalkableLayers;  // floors (and walls, whose sides are steep)
  LayerMask obstacleLayers = projectObstacleLayers;  // cut the floor, never walkable themselves

  // ---- building
  // 0 builds tiles on the main thread, at the end of the frame: as many as fit in the budget
  // (at least one a frame; 0 seconds builds every dirty tile at once).
  // True: settings made from now on build on the main thread as the browser does (benchmarks
  // measure the browser's configuration natively with it).
  static inline bool projectMainThreadOnly = false;
  int workerThreads = platform::kThreads && !projectMainThreadOnly ? DefaultTileBuilders() : 0;
  double mainThreadBudgetSeconds = platform::kThreads && !projectMainThreadOnly ? 0.0 : 0.004;
  // Every tile a frame changed is in the mesh when that frame ends, swapped in the same order
  // every run. A run stepped frame by frame on a virtual clock (headless: scripts, tests, the
  // soak) then plays the same on a slow machine as on a fast one, where otherwise the frame a
  // tile arrives in depends on how busy the cores are. A windowed game lets the builds finish
  // behind play instead of stalling a frame for them.
  bool awaitBuilds = false;

  float tileWorldSize() const { return cellSize * static_cast<float>(tileSizeCells); }
  int borderCells() const;  // cells of overlap with neighbouring tiles
};

}  // namespace engine
