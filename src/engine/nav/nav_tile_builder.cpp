#include "engine/nav/nav_tile_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <cmath>
#include <cstring>

namespace engine {

namespace {

// Recast's intermediate products, freed however the build ends.
struct RecastBuild {
  rcHeightfield* solid = nullptr;
  rcCompactHeightfield* compact = nullptr;
  rcContourSet* contours = nullptr;
  rcPolyMesh* polys = nullptr;
  rcPolyMeshDetail* detail = nullptr;
  ~RecastBuild() {
    rcFreeHeightField(solid);
    rcFreeCompactHeightfield(compact);
    rcFreeContourSet(contours);
    rcFreePolyMesh(polys);
    rcFreePolyMeshDetail(detail);
  }
};

// Collects Recast's complaints so the main thread can log them.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) { enableTimer(false); }
  std::string errors;

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    if (category != RC_LOG_ERROR) return;
    if (!errors.empty()) errors += "; ";
    errors.append(msg, static_cast<size_t>(len));
  }
};

int CellsUp(float value, float cell) { return static_cast<int>(std::ceil(value / cell - 1e-4f)); }
int CellsDown(float value, float cell) { return static_cast<int>(std::floor(value / cell + 1e-4f)); }

}  // namespace

void NavTileFree::operator()(unsigned char* data) const { dtFree(data); }

int NavMeshSettings::borderCells() const { return CellsUp(agentRadius, cellSize) + 3; }

Bounds NavTileBounds(const NavMeshSettings& s, int tileX, int tileZ) {
  const float w = s.tileWorldSize();
  return {Vec3(static_cast<float>(tileX) * w, -1e4f, static_cast<float>(tileZ) * w),
          Vec3(static_cast<float>(tileX + 1) * w, 1e4f, static_cast<float>(tileZ + 1) * w)};
}

NavTileData BuildNavTile(const NavMeshSettings& s, const NavTileInput& input) {
  NavTileData out;
  out.tileX = input.tileX;
  out.tileZ = input.tileZ;
  if (input.pieces.empty()) return out;

  rcConfig cfg;
  std::memset(&cfg, 0, sizeof(cfg));
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  cfg.walkableHeight = CellsUp(s.agentHeight, s.cellHeight);
  cfg.walkableClimb = CellsDown(s.agentMaxClimb, s.cellHeight);
  cfg.walkableRadius = CellsUp(s.agentRadius, s.cellSize);
  cfg.maxEdgeLen = static_cast<int>(s.edgeMaxLength / s.cellSize);
  cfg.maxSimplificationError = s.edgeMaxError;
  cfg.minRegionArea = static_cast<int>(s.regionMinCells * s.regionMinCells);
  cfg.mergeRegionArea = static_cast<int>(s.regionMergeCells * s.regionMergeCells);
  cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  cfg.tileSize = s.tileSizeCells;
  cfg.borderSize = s.borderCells();
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.width;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

  // The heightfield covers the tile plus a border, so erosion near the edge sees its neighbours.
  const Bounds tile = NavTileBounds(s, input.tileX, input.tileZ);
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  float minY = 1e30f, maxY = -1e30f;
  for (const auto& p : input.pieces) {
    minY = std::min(minY, p->bounds.min.y);
    maxY = std::max(maxY, p->bounds.max.y);
  }
  // Heights are stored in 13 bits of cells; a taller stack is cut from the top.
  maxY = std::min(maxY, minY + cfg.ch * static_cast<float>(RC_SPAN_MAX_HEIGHT - 1));
  cfg.bmin[0] = tile.min.x - border;
  cfg.bmin[1] = minY;
  cfg.bmin[2] = tile.min.z - border;
  cfg.bmax[0] = tile.max.x + border;
  cfg.bmax[1] = maxY;
  cfg.bmax[2] = tile.max.z + border;

  BuildContext ctx;
  RecastBuild b;
  auto fail = [&](const char* step) {
    out.error = std::string(step) + (ctx.errors.empty() ? "" : ": " + ctx.errors);
    return std::move(out);
  };

  b.solid = rcAllocHeightfield();
  if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("heightfield");
  for (const auto& p : input.pieces) {
    const int nv = static_cast<int>(p->vertices.size() / 3);
    const int nt = static_cast<int>(p->triangles.size() / 3);
    if (nt == 0) continue;
    if (!rcRasterizeTriangles(&ctx, p->vertices.data(), nv, p->triangles.data(), p->areas.data(), nt, *b.solid,
                              cfg.walkableClimb))
      return fail("rasterize");
  }
  // Ledges an agent can step over stay walkable; spans with no room above or beside a drop go.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);

  b.compact = rcAllocCompactHeightfield();
  if (!b.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact))
    return fail("compact heightfield");
  rcFreeHeightField(b.solid);
  b.solid = nullptr;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact)) return fail("erode");
  if (!rcBuildDistanceField(&ctx, *b.compact)) return fail("distance field");
  if (!rcBuildRegions(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");

  b.contours = rcAllocContourSet();
  if (!b.contours || !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
    return fail("contours");
  if (b.contours->nconts == 0) return out;  // nothing walkable here

  b.polys = rcAllocPolyMesh();
  if (!b.polys || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polys)) return fail("polygons");
  b.detail = rcAllocPolyMeshDetail();
  if (!b.detail ||
      !rcBuildPolyMeshDetail(&ctx, *b.polys, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail))
    return fail("detail mesh");
  if (b.polys->npolys == 0) return out;
  if (b.polys->nverts >= 0xffff) return fail("too many vertices in one tile");
  if (b.polys->npolys > s.maxPolysPerTile) return fail("too many polygons in one tile");

  // Area 0 is the walkable area; a query's area mask selects areas by bit, through the flags.
  for (int i = 0; i < b.polys->npolys; ++i) {
    b.polys->areas[i] = 0;
    b.polys->flags[i] = 1;
  }

  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof(params));
  params.verts = b.polys->verts;
  params.vertCount = b.polys->nverts;
  params.polys = b.polys->polys;
  params.polyAreas = b.polys->areas;
  params.polyFlags = b.polys->flags;
  params.polyCount = b.polys->npolys;
  params.nvp = b.polys->nvp;
  params.detailMeshes = b.detail->meshes;
  params.detailVerts = b.detail->verts;
  params.detailVertsCount = b.detail->nverts;
  params.detailTris = b.detail->tris;
  params.detailTriCount = b.detail->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = input.tileX;
  params.tileY = input.tileZ;
  params.tileLayer = 0;
  std::memcpy(params.bmin, b.polys->bmin, sizeof(params.bmin));
  std::memcpy(params.bmax, b.polys->bmax, sizeof(params.bmax));
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return fail("tile data");
  out.data.reset(data);
  out.size = size;
  out.polyCount = b.polys->npolys;
  return out;
}

}  // namespace engine
