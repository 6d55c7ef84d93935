#include "engine/nav/nav_tile_builder.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <tuple>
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

// Adds the time since the last lap to a stage; does nothing without a tally to add to.
class StageClock {
 public:
  explicit StageClock(NavTileStages* stages) : stages_(stages) {
    if (stages_) last_ = std::chrono::steady_clock::now();
  }
  void Lap(NavTileStages::Stage stage) {
    if (!stages_) return;
    const auto now = std::chrono::steady_clock::now();
    stages_->seconds[stage] += std::chrono::duration<double>(now - last_).count();
    last_ = now;
  }

 private:
  NavTileStages* stages_;
  std::chrono::steady_clock::time_point last_;
};

// A box's columns, as its twelve triangles would rasterize them: the cells its footprint touches
// (the triangles' rule, edges included) and, in each, one span from its bottom to its top, so
// the inside counts as solid rather than as a hollow shell a floor could be found in.
bool RasterizeBox(rcContext& ctx, const NavGeometry& g, rcHeightfield& hf, int flagMergeThr) {
  const float ics = 1.0f / hf.cs, ich = 1.0f / hf.ch;
  const float by = hf.bmax[1] - hf.bmin[1];
  const Bounds& b = g.box;
  if (b.min.x > hf.bmax[0] || b.max.x < hf.bmin[0] || b.min.z > hf.bmax[2] || b.max.z < hf.bmin[2]) return true;
  float smin = b.min.y - hf.bmin[1], smax = b.max.y - hf.bmin[1];
  if (smax < 0.f || smin > by) return true;
  smin = std::max(smin, 0.f);
  smax = std::min(smax, by);
  const int top = static_cast<int>(std::floor(smax * ich));
  const auto lo = static_cast<unsigned short>(std::clamp(static_cast<int>(std::floor(smin * ich)), 0, RC_SPAN_MAX_HEIGHT));
  const auto hi = static_cast<unsigned short>(
      std::clamp(std::max(static_cast<int>(std::ceil(smax * ich)), top + 1), lo + 1, RC_SPAN_MAX_HEIGHT));
  const int x0 = std::clamp(static_cast<int>((b.min.x - hf.bmin[0]) * ics), 0, hf.width - 1);
  const int x1 = std::clamp(static_cast<int>((b.max.x - hf.bmin[0]) * ics), 0, hf.width - 1);
  const int z0 = std::clamp(static_cast<int>((b.min.z - hf.bmin[2]) * ics), 0, hf.height - 1);
  const int z1 = std::clamp(static_cast<int>((b.max.z - hf.bmin[2]) * ics), 0, hf.height - 1);
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      if (!rcAddSpan(&ctx, hf, x, z, lo, hi, g.boxTopArea, flagMergeThr)) return false;
  return true;
}

int CellsUp(float value, float cell) { return static_cast<int>(std::ceil(value / cell - 1e-4f)); }
int CellsDown(float value, float cell) { return static_cast<int>(std::floor(value / cell + 1e-4f)); }

}  // namespace

const char* NavTileStages::Name(int stage) {
  static const char* const kNames[kCount] = {"rasterize", "filter",   "compact", "erode",    "regions",
                                             "contours",  "polygons", "detail",  "tile_data"};
  return stage >= 0 && stage < kCount ? kNames[stage] : "";
}

namespace {
bool Near(float v, float target, float extent) { return std::fabs(v - target) <= 1e-5f * std::max(1.f, extent); }

// The bounds of eight points (x, y, z each) that are the eight corners of those bounds, each
// once, with some extent on every axis; false when they are not.
bool BoxOfCorners(const float* xyz, Bounds& b) {
  b = Bounds{Vec3(xyz[0], xyz[1], xyz[2]), Vec3(xyz[0], xyz[1], xyz[2])};
  for (size_t i = 1; i < 8; ++i) b.Encapsulate(Vec3(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]));
  const Vec3 size = b.size();
  if (!(size.x > 0.f && size.y > 0.f && size.z > 0.f)) return false;
  unsigned corners = 0;
  for (size_t i = 0; i < 8; ++i) {
    const float* v = &xyz[3 * i];
    unsigned bit = 0;
    for (int axis = 0; axis < 3; ++axis) {
      const float lo = b.min[axis], hi = b.max[axis], extent = std::max(std::fabs(lo), std::fabs(hi));
      if (Near(v[axis], hi, extent))
        bit |= 1u << axis;
      else if (!Near(v[axis], lo, extent))
        return false;
    }
    corners |= 1u << bit;
  }
  return corners == 0xffu;
}
}  // namespace

void DetectAxisAlignedBox(NavGeometry& g) {
  g.axisAlignedBox = false;
  if (g.vertices.size() != 8 * 3 || g.triangles.size() != 12 * 3 || g.areas.size() != 12) return;
  Bounds b;
  if (!BoxOfCorners(g.vertices.data(), b)) return;
  // The top's area: that of a triangle lying in the top face.
  uint8_t topArea = NavGeometry::kBlocked;
  bool topFound = false;
  for (size_t t = 0; t < 12; ++t) {
    bool onTop = true;
    for (int k = 0; k < 3; ++k) onTop = onTop && Near(g.vertices[3 * g.triangles[3 * t + k] + 1], b.max.y, std::fabs(b.max.y));
    if (!onTop) continue;
    if (topFound && g.areas[t] != topArea) return;  // a top half walkable and half not: keep the triangles
    topArea = g.areas[t];
    topFound = true;
  }
  if (!topFound) return;
  g.axisAlignedBox = true;
  g.box = b;
  g.boxTopArea = topArea;
}

bool SetAxisAlignedBox(NavGeometry& g, const Vec3 (&corners)[8], uint8_t topArea) {
  static_assert(sizeof(Vec3) == 3 * sizeof(float), "corners are read as packed floats");
  Bounds b;
  if (!BoxOfCorners(&corners[0].x, b)) return false;
  g.vertices.clear();
  g.triangles.clear();
  g.areas.clear();
  g.axisAlignedBox = true;
  g.box = b;
  g.boxTopArea = topArea;
  return true;
}

void NavGeometry::Seal() {
  // FNV-1a over the bytes that shape a build.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t bytes) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  };
  mix(vertices.data(), vertices.size() * sizeof(float));
  mix(triangles.data(), triangles.size() * sizeof(int));
  mix(areas.data(), areas.size());
  if (axisAlignedBox && triangles.empty()) {  // a box given as such
    mix(&box.min.x, 3 * sizeof(float));
    mix(&box.max.x, 3 * sizeof(float));
    mix(&boxTopArea, 1);
  }
  hash = h;
}

bool NavGeometry::SameAs(const NavGeometry& o) const {
  if (this == &o) return true;
  if (hash != o.hash || axisAlignedBox != o.axisAlignedBox) return false;
  // A box made from triangles follows from them; one given as a box is its bounds and top.
  if (axisAlignedBox && (box.min != o.box.min || box.max != o.box.max || boxTopArea != o.boxTopArea)) return false;
  return vertices == o.vertices && triangles == o.triangles && areas == o.areas;
}

bool NavTileInput::SameAs(const NavTileInput& o) const {
  if (tileX != o.tileX || tileZ != o.tileZ || pieces.size() != o.pieces.size()) return false;
  for (size_t i = 0; i < pieces.size(); ++i)
    if (!pieces[i]->SameAs(*o.pieces[i])) return false;
  return true;
}

void NavTileFree::operator()(unsigned char* data) const { dtFree(data); }

int NavMeshSettings::borderCells() const { return CellsUp(agentRadius, cellSize) + 3; }

Bounds NavTileBounds(const NavMeshSettings& s, int tileX, int tileZ) {
  const float w = s.tileWorldSize();
  return {Vec3(static_cast<float>(tileX) * w, -1e4f, static_cast<float>(tileZ) * w),
          Vec3(static_cast<float>(tileX + 1) * w, 1e4f, static_cast<float>(tileZ + 1) * w)};
}

NavTileData BuildNavTile(const NavMeshSettings& s, const NavTileInput& input, NavTileStages* stages) {
  const Bounds tile = NavTileBounds(s, input.tileX, input.tileZ);
  NavTileArea area;
  area.minX = tile.min.x;
  area.minZ = tile.min.z;
  area.cellsX = area.cellsZ = s.tileSizeCells;
  return BuildNavTileOver(s, input.pieces, area, input.tileX, input.tileZ, {}, nullptr, stages);
}

NavTileData BuildNavTileOver(const NavMeshSettings& s, const std::vector<std::shared_ptr<const NavGeometry>>& pieces,
                             const NavTileArea& area, int tileX, int tileZ, const NavAreaMarker& mark,
                             NavTilePolys* polysOut, NavTileStages* stages) {
  NavTileData out;
  out.tileX = tileX;
  out.tileZ = tileZ;
  if (pieces.empty() || area.cellsX <= 0 || area.cellsZ <= 0) return out;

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
  cfg.tileSize = std::max(area.cellsX, area.cellsZ);
  cfg.borderSize = s.borderCells();
  cfg.width = area.cellsX + cfg.borderSize * 2;
  cfg.height = area.cellsZ + cfg.borderSize * 2;
  cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0.f : s.cellSize * s.detailSampleDistance;
  cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

  // The heightfield covers the tile plus a border, so erosion near the edge sees its neighbours.
  const float border = static_cast<float>(cfg.borderSize) * cfg.cs;
  float minY = 1e30f, maxY = -1e30f;
  for (const auto& p : pieces) {
    minY = std::min(minY, p->bounds.min.y);
    maxY = std::max(maxY, p->bounds.max.y);
  }
  // Heights are stored in 13 bits of cells; a taller stack is cut from the top.
  maxY = std::min(maxY, minY + cfg.ch * static_cast<float>(RC_SPAN_MAX_HEIGHT - 1));
  cfg.bmin[0] = area.minX - border;
  cfg.bmin[1] = minY;
  cfg.bmin[2] = area.minZ - border;
  cfg.bmax[0] = area.minX + static_cast<float>(area.cellsX) * cfg.cs + border;
  cfg.bmax[1] = maxY;
  cfg.bmax[2] = area.minZ + static_cast<float>(area.cellsZ) * cfg.cs + border;

  BuildContext ctx;
  RecastBuild b;
  StageClock clock(stages);
  auto fail = [&](const char* step) {
    out.error = std::string(step) + (ctx.errors.empty() ? "" : ": " + ctx.errors);
    return std::move(out);
  };

  b.solid = rcAllocHeightfield();
  if (!b.solid || !rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("heightfield");
  std::vector<const NavGeometry*> boxes;
  for (const auto& p : pieces) {
    if (p->axisAlignedBox) {
      boxes.push_back(p.get());
      continue;
    }
    const int nv = static_cast<int>(p->vertices.size() / 3);
    const int nt = static_cast<int>(p->triangles.size() / 3);
    if (nt == 0) continue;
    if (!rcRasterizeTriangles(&ctx, p->vertices.data(), nv, p->triangles.data(), p->areas.data(), nt, *b.solid,
                              cfg.walkableClimb))
      return fail("rasterize");
  }
  // Lowest top first: where columns merge, the area of the upper surface is the one kept (a desk
  // standing on a floor keeps the desk's top unwalkable, whichever came first in the input).
  std::sort(boxes.begin(), boxes.end(), [](const NavGeometry* a, const NavGeometry* b) {
    const Bounds &p = a->box, &q = b->box;
    return std::tie(p.max.y, p.min.y, p.min.x, p.min.z, p.max.x, p.max.z, a->boxTopArea) <
           std::tie(q.max.y, q.min.y, q.min.x, q.min.z, q.max.x, q.max.z, b->boxTopArea);
  });
  for (const NavGeometry* box : boxes)
    if (!RasterizeBox(ctx, *box, *b.solid, cfg.walkableClimb)) return fail("rasterize");
  clock.Lap(NavTileStages::kRasterize);
  // Obstacles low enough to step over stay walkable; spans with no room above them go.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
  if (s.filterLedges) rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
  clock.Lap(NavTileStages::kFilter);

  b.compact = rcAllocCompactHeightfield();
  if (!b.compact || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact))
    return fail("compact heightfield");
  rcFreeHeightField(b.solid);
  b.solid = nullptr;
  clock.Lap(NavTileStages::kCompact);
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact)) return fail("erode");
  if (mark) mark(*b.compact);
  clock.Lap(NavTileStages::kErode);
  switch (s.partition) {
    case NavMeshSettings::Partition::Watershed:
      if (!rcBuildDistanceField(&ctx, *b.compact)) return fail("distance field");
      if (!rcBuildRegions(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("regions");
      break;
    case NavMeshSettings::Partition::Monotone:
      if (!rcBuildRegionsMonotone(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        return fail("regions");
      break;
    case NavMeshSettings::Partition::Layers:
      if (!rcBuildLayerRegions(&ctx, *b.compact, cfg.borderSize, cfg.minRegionArea)) return fail("regions");
      break;
  }
  clock.Lap(NavTileStages::kRegions);

  b.contours = rcAllocContourSet();
  if (!b.contours || !rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours))
    return fail("contours");
  clock.Lap(NavTileStages::kContours);
  if (b.contours->nconts == 0) return out;  // nothing walkable here

  b.polys = rcAllocPolyMesh();
  if (!b.polys || !rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polys)) return fail("polygons");
  clock.Lap(NavTileStages::kPolygons);
  // Without a detail mesh Detour takes heights from the polygons themselves.
  if (cfg.detailSampleDist > 0.f) {
    b.detail = rcAllocPolyMeshDetail();
    if (!b.detail ||
        !rcBuildPolyMeshDetail(&ctx, *b.polys, *b.compact, cfg.detailSampleDist, cfg.detailSampleMaxError, *b.detail))
      return fail("detail mesh");
  }
  clock.Lap(NavTileStages::kDetail);
  if (b.polys->npolys == 0) return out;
  if (b.polys->nverts >= 0xffff) return fail("too many vertices in one tile");
  if (b.polys->npolys > s.maxPolysPerTile) return fail("too many polygons in one tile");

  if (polysOut) {
    const int nvp = b.polys->nvp;
    polysOut->areas.assign(b.polys->areas, b.polys->areas + b.polys->npolys);
    polysOut->centres.resize(b.polys->npolys);
    for (int i = 0; i < b.polys->npolys; ++i) {
      const unsigned short* p = &b.polys->polys[i * 2 * nvp];
      Vec3 sum(0.f);
      int n = 0;
      for (int j = 0; j < nvp && p[j] != RC_MESH_NULL_IDX; ++j, ++n) {
        const unsigned short* v = &b.polys->verts[p[j] * 3];
        sum += Vec3(b.polys->bmin[0] + v[0] * b.polys->cs, b.polys->bmin[1] + v[1] * b.polys->ch,
                    b.polys->bmin[2] + v[2] * b.polys->cs);
      }
      polysOut->centres[i] = n ? sum / static_cast<float>(n) : Vec3(0.f);
    }
  }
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
  if (b.detail) {
    params.detailMeshes = b.detail->meshes;
    params.detailVerts = b.detail->verts;
    params.detailVertsCount = b.detail->nverts;
    params.detailTris = b.detail->tris;
    params.detailTriCount = b.detail->ntris;
  }
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  params.tileX = tileX;
  params.tileY = tileZ;
  params.tileLayer = 0;
  std::memcpy(params.bmin, b.polys->bmin, sizeof(params.bmin));
  std::memcpy(params.bmax, b.polys->bmax, sizeof(params.bmax));
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;

  unsigned char* data = nullptr;
  int size = 0;
  if (!dtCreateNavMeshData(&params, &data, &size)) return fail("tile data");
  clock.Lap(NavTileStages::kTileData);
  out.data.reset(data);
  out.size = size;
  out.polyCount = b.polys->npolys;
  return out;
}

}  // namespace engine
