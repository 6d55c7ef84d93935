#include "engine/nav/nav_room.h"

#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/physics/collider.h"

namespace engine {

namespace {

constexpr int kFirstCoverArea = 1;
constexpr int kLastCoverArea = 62;  // 63 is the open floor
constexpr int kMaxLooks = 32;       // per slot, by bit

// A box square to the world, given to the builder as a box: no triangles to make, hash and
// compare. Its top is level, so walkable wherever it is on a walkable layer. False when it stands
// at an angle.
bool AsBox(NavGeometry& g, const Vec3 (&corners)[8], bool walkable) {
  if (!SetAxisAlignedBox(g, corners, walkable ? NavGeometry::kWalkable : NavGeometry::kBlocked)) return false;
  g.Seal();
  return true;
}

void FromTriangles(NavGeometry& g, const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices,
                   bool walkable, bool wound, float maxSlopeDegrees) {
  g.vertices.reserve(positions.size() * 3);
  for (const Vec3& p : positions) g.vertices.insert(g.vertices.end(), {p.x, p.y, p.z});
  g.triangles.assign(indices.begin(), indices.end());
  const float cosSlope = std::cos(glm::radians(maxSlopeDegrees));
  g.areas.resize(indices.size() / 3, NavGeometry::kBlocked);
  if (walkable) {
    for (size_t t = 0; t < g.areas.size(); ++t) {
      const Vec3& a = positions[indices[3 * t]];
      const Vec3 n = glm::cross(positions[indices[3 * t + 1]] - a, positions[indices[3 * t + 2]] - a);
      const float len = glm::length(n);
      if (len <= 0.f) continue;
      // Authored meshes may be wound either way: only their slope can be trusted.
      const float up = (wound ? n.y : std::fabs(n.y)) / len;
      if (up >= cosSlope) g.areas[t] = NavGeometry::kWalkable;
    }
  }
  if (wound) DetectAxisAlignedBox(g);
  g.Seal();
}

Bounds BoundsOf(const Vec3 (&corners)[8]) {
  Bounds b{corners[0], corners[0]};
  for (const Vec3& p : corners) b.Encapsulate(p);
  return b;
}

// The same geometry moved by `shift`.
std::shared_ptr<const NavGeometry> Shifted(const NavGeometry& g, const Vec3& shift) {
  auto s = std::make_shared<NavGeometry>(g);
  for (size_t i = 0; i + 2 < s->vertices.size(); i += 3) {
    s->vertices[i] += shift.x;
    s->vertices[i + 1] += shift.y;
    s->vertices[i + 2] += shift.z;
  }
  s->bounds.min += shift;
  s->bounds.max += shift;
  s->box.min += shift;
  s->box.max += shift;
  s->Seal();
  return s;
}

std::shared_ptr<NavGeometry> Slab(const Bounds& b) {
  auto g = std::make_shared<NavGeometry>();
  Vec3 corners[8];
  for (int i = 0; i < 8; ++i)
    corners[i] = Vec3(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z);
  g->bounds = b;
  AsBox(*g, corners, true);
  return g;
}

struct SlotShape {
  Vec3 position;
  Quat toLocal;
  float reach = 0;                  // no look reaches farther from the slot than this
  std::vector<Bounds> grown;        // each look's footprint grown by the agent's radius
};

}  // namespace

void AppendNavGeometry(const Collider& c, bool walkable, const NavMeshSettings& settings,
                       std::vector<std::shared_ptr<const NavGeometry>>& pieces) {
  // Nearly every collider of the maze is a box square to the world, or a set of them.
  if (const auto* set = dynamic_cast<const BoxSetCollider*>(&c)) {
    for (size_t i = 0; i < set->boxes().size(); ++i) {
      auto g = std::make_shared<NavGeometry>();
      Vec3 corners[8];
      set->WorldCorners(i, corners);
      g->bounds = BoundsOf(corners);
      if (!AsBox(*g, corners, walkable)) {  // the node stands at an angle
        std::vector<Vec3> positions;
        std::vector<uint32_t> indices;
        set->AppendWorldTriangles(i, positions, indices);
        FromTriangles(*g, positions, indices, walkable, true, settings.agentMaxSlope);
      }
      pieces.push_back(std::move(g));
    }
    return;
  }
  auto g = std::make_shared<NavGeometry>();
  std::vector<Vec3> positions;
  std::vector<uint32_t> indices;
  if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    Vec3 corners[8];
    box->WorldCorners(corners);
    g->bounds = c.inWorld() ? c.worldBounds() : BoundsOf(corners);
    if (AsBox(*g, corners, walkable)) {
      pieces.push_back(std::move(g));
      return;
    }
  }
  c.AppendWorldTriangles(positions, indices);
  if (c.inWorld()) {
    g->bounds = c.worldBounds();
  } else if (!positions.empty()) {
    g->bounds = {positions[0], positions[0]};
    for (const Vec3& p : positions) g->bounds.Encapsulate(p);
  }
  FromTriangles(*g, positions, indices, walkable, c.hasOutwardWinding(), settings.agentMaxSlope);
  pieces.push_back(std::move(g));
}

namespace {
void CollectColliders(const Node& n, std::vector<const Collider*>& out) {
  for (const Collider* c : n.GetComponentsInChildren<Collider>(true)) out.push_back(c);
}
bool OnLayers(int layer, LayerMask mask) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1u); }
}  // namespace

bool NavRoomPlanOf(const Node& root, const NavMeshSettings& settings, std::vector<NavRoomSlot> slots, NavRoomPlan& plan,
                   std::string& why) {
  plan = {};
  const Mat4& m = root.localToWorld();
  const Vec3 origin(m[3]);
  // Unturned and unscaled: the upper 3x3 is the identity.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(m[i][j] - (i == j ? 1.f : 0.f)) > 1e-5f) {
        why = "the room's root is turned or scaled";
        return false;
      }
  std::vector<const Collider*> colliders;
  CollectColliders(root, colliders);
  bool anyFloor = false;
  for (const Collider* c : colliders) {
    if (c->isTrigger() || !c->enabled()) continue;
    const int layer = c->node().layer();
    const bool walkable = OnLayers(layer, settings.walkableLayers);
    if (!walkable && !OnLayers(layer, settings.obstacleLayers)) continue;
    std::vector<std::shared_ptr<const NavGeometry>> pieces;
    AppendNavGeometry(*c, walkable, settings, pieces);
    for (auto& p : pieces) {
      auto moved = Shifted(*p, -origin);
      if (walkable && moved->axisAlignedBox && moved->boxTopArea == NavGeometry::kWalkable) {
        // The floor: the largest walkable top. Walls are walkable boxes too, but their tops
        // stand above any agent's reach, so the widest level top is taken as the floor.
        const Vec3 size = moved->box.size();
        const Vec3 best = plan.floor.size();
        if (!anyFloor || size.x * size.z > best.x * best.z) plan.floor = moved->box;
        anyFloor = true;
      }
      plan.pieces.push_back(std::move(moved));
    }
  }
  if (!anyFloor) {
    why = "no floor under the room";
    return false;
  }
  plan.slots = std::move(slots);
  return true;
}

Bounds NavFootprintOf(const Node& look, const NavMeshSettings& settings) {
  std::vector<const Collider*> colliders;
  CollectColliders(look, colliders);
  Bounds b;
  bool any = false;
  const Mat4 toParent = look.parent() ? glm::inverse(look.parent()->localToWorld()) : Mat4(1.f);
  for (const Collider* c : colliders) {
    if (c->isTrigger() || !c->enabled()) continue;
    const int layer = c->node().layer();
    if (!OnLayers(layer, settings.walkableLayers | settings.obstacleLayers)) continue;
    std::vector<std::shared_ptr<const NavGeometry>> pieces;
    AppendNavGeometry(*c, false, settings, pieces);
    for (auto& p : pieces) {
      const Bounds& w = p->axisAlignedBox ? p->box : p->bounds;
      for (int i = 0; i < 8; ++i) {
        const Vec3 corner(i & 1 ? w.max.x : w.min.x, i & 2 ? w.max.y : w.min.y, i & 4 ? w.max.z : w.min.z);
        const Vec3 q(toParent * Vec4(corner, 1.f));
        if (!any) b = {q, q};
        b.Encapsulate(q);
        any = true;
      }
    }
  }
  return any ? b : Bounds{};
}

std::vector<uint8_t> NavRoomData::ClosedPolys(const std::vector<int>& lookOfSlot) const {
  std::vector<uint8_t> closed(static_cast<size_t>(polyCount), 0);
  std::vector<uint8_t> coverClosed(covers.size(), 0);
  for (size_t c = 0; c < covers.size(); ++c)
    for (auto [slot, looks] : covers[c]) {
      if (slot < 0 || static_cast<size_t>(slot) >= lookOfSlot.size()) continue;
      const int look = lookOfSlot[slot];
      if (look >= 0 && ((looks >> std::min(look, kMaxLooks - 1)) & 1u)) coverClosed[c] = 1;
    }
  for (size_t p = 0; p < polyCover.size() && p < closed.size(); ++p)
    if (polyCover[p] >= 0) closed[p] = coverClosed[polyCover[p]];
  return closed;
}

std::shared_ptr<const NavRoomData> PrepareNavRoom(const NavMeshSettings& settings, const NavRoomPlan& plan) {
  auto data = std::make_shared<NavRoomData>();
  // Watershed regions keep to the areas marked below, where layers merge across them; it costs
  // more, but once per room template.
  NavMeshSettings s = settings;
  s.partition = NavMeshSettings::Partition::Watershed;
  const float cs = s.cellSize;
  NavTileArea area;
  area.minX = plan.floor.min.x;
  area.minZ = plan.floor.min.z;
  area.cellsX = static_cast<int>(std::lround(plan.floor.size().x / cs));
  area.cellsZ = static_cast<int>(std::lround(plan.floor.size().z / cs));
  if (area.cellsX <= 0 || area.cellsZ <= 0 || area.cellsX > 4000 || area.cellsZ > 4000) {
    data->error = "the room's floor is empty or too large";
    return data;
  }
  data->bounds = {Vec3(area.minX, plan.floor.min.y, area.minZ),
                  Vec3(area.minX + area.cellsX * cs, plan.floor.max.y, area.minZ + area.cellsZ * cs)};

  // Floor laid around the room while building: its doorways' floor then runs on to the tile's
  // edge, as a neighbour's would, instead of ending an agent's radius short of it. Beyond its
  // walls this floor lies in the border only, which no polygon reaches.
  std::vector<std::shared_ptr<const NavGeometry>> pieces = plan.pieces;
  const float ring = static_cast<float>(s.borderCells() + 1) * cs;
  const Bounds& f = data->bounds;
  const float y0 = plan.floor.min.y, y1 = plan.floor.max.y;
  pieces.push_back(Slab({Vec3(f.min.x - ring, y0, f.min.z - ring), Vec3(f.max.x + ring, y1, f.min.z)}));
  pieces.push_back(Slab({Vec3(f.min.x - ring, y0, f.max.z), Vec3(f.max.x + ring, y1, f.max.z + ring)}));
  pieces.push_back(Slab({Vec3(f.min.x - ring, y0, f.min.z), Vec3(f.min.x, y1, f.max.z)}));
  pieces.push_back(Slab({Vec3(f.max.x, y0, f.min.z), Vec3(f.max.x + ring, y1, f.max.z)}));
  std::stable_sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a->hash < b->hash; });

  // The slots' looks, grown by the agent's radius as erosion would keep an agent from them.
  std::vector<SlotShape> shapes;
  for (const NavRoomSlot& slot : plan.slots) {
    SlotShape shape;
    shape.position = slot.position;
    shape.toLocal = glm::inverse(slot.rotation);
    for (size_t l = 0; l < slot.looks.size() && l < static_cast<size_t>(kMaxLooks); ++l) {
      Bounds g = slot.looks[l];
      if (g.size().x <= 0.f && g.size().z <= 0.f) {
        shape.grown.push_back(Bounds{Vec3(1), Vec3(-1)});  // blocks nothing
        continue;
      }
      g.min -= Vec3(s.agentRadius, 0, s.agentRadius);
      g.max += Vec3(s.agentRadius, 0, s.agentRadius);
      shape.grown.push_back(g);
      const float fx = std::max(std::fabs(g.min.x), std::fabs(g.max.x));
      const float fz = std::max(std::fabs(g.min.z), std::fabs(g.max.z));
      shape.reach = std::max(shape.reach, std::sqrt(fx * fx + fz * fz));
    }
    shapes.push_back(std::move(shape));
  }

  // Covers: the (slot, looks) sets lying over a cell, each marked as an area of its own so the
  // polygons follow the footprints. Areas are few, so covers far apart share one; the polygon's
  // place tells them apart afterwards.
  using Cover = std::vector<std::pair<int16_t, uint32_t>>;
  std::map<Cover, int> coverIndex;
  std::vector<Cover> covers;
  std::vector<int> coverArea;
  std::vector<std::string> notes;
  auto near = [&](const Cover& a, const Cover& b) {
    for (auto [sa, la] : a)
      for (auto [sb, lb] : b) {
        const SlotShape &p = shapes[sa], &q = shapes[sb];
        const float d = glm::distance(Vec2(p.position.x, p.position.z), Vec2(q.position.x, q.position.z));
        if (d <= p.reach + q.reach + 4.f * cs) return true;
      }
    return false;
  };
  auto areaFor = [&](const Cover& c) -> int {
    auto [it, fresh] = coverIndex.try_emplace(c, static_cast<int>(covers.size()));
    if (!fresh) return coverArea[it->second];
    std::vector<uint8_t> taken(kLastCoverArea + 1, 0);
    for (size_t i = 0; i < covers.size(); ++i)
      if (near(covers[i], c)) taken[coverArea[i]] = 1;
    int a = kFirstCoverArea;
    while (a <= kLastCoverArea && taken[a]) ++a;
    if (a > kLastCoverArea) {
      a = kLastCoverArea;  // too many looks close together: this cover is told apart by place only
      if (notes.empty()) notes.push_back("more footprints close together than areas to mark them");
    }
    covers.push_back(c);
    coverArea.push_back(a);
    return a;
  };

  NavAreaMarker mark;
  if (!shapes.empty()) {
    mark = [&](rcCompactHeightfield& chf) {
      Cover cover;
      for (int z = 0; z < chf.height; ++z)
        for (int x = 0; x < chf.width; ++x) {
          const rcCompactCell& cell = chf.cells[x + z * chf.width];
          const Vec2 at(chf.bmin[0] + (static_cast<float>(x) + 0.5f) * chf.cs,
                        chf.bmin[2] + (static_cast<float>(z) + 0.5f) * chf.cs);
          cover.clear();
          for (size_t si = 0; si < shapes.size(); ++si) {
            const SlotShape& sh = shapes[si];
            const Vec2 d = at - Vec2(sh.position.x, sh.position.z);
            if (glm::dot(d, d) > sh.reach * sh.reach) continue;
            const Vec3 local = sh.toLocal * Vec3(d.x, 0, d.y);
            uint32_t looks = 0;
            for (size_t l = 0; l < sh.grown.size(); ++l) {
              const Bounds& g = sh.grown[l];
              if (local.x >= g.min.x && local.x <= g.max.x && local.z >= g.min.z && local.z <= g.max.z) looks |= 1u << l;
            }
            if (looks) cover.emplace_back(static_cast<int16_t>(si), looks);
          }
          if (cover.empty()) continue;
          const int a = areaFor(cover);
          for (unsigned i = cell.index, n = cell.index + cell.count; i < n; ++i)
            if (chf.areas[i] != RC_NULL_AREA) chf.areas[i] = static_cast<unsigned char>(a);
        }
    };
  }

  NavTilePolys polys;
  NavTileData tile = BuildNavTileOver(s, pieces, area, 0, 0, mark, &polys);
  if (!tile.error.empty()) {
    data->error = tile.error;
    return data;
  }
  if (tile.data) data->tile.assign(tile.data.get(), tile.data.get() + tile.size);
  data->polyCount = tile.polyCount;
  data->covers = covers;
  // Each polygon's cover: of those with its area, the one whose slots lie nearest.
  data->polyCover.assign(static_cast<size_t>(tile.polyCount), -1);
  for (size_t p = 0; p < polys.areas.size() && p < data->polyCover.size(); ++p) {
    const int a = polys.areas[p];
    if (a < kFirstCoverArea || a > kLastCoverArea) continue;
    float best = 1e30f;
    for (size_t c = 0; c < covers.size(); ++c) {
      if (coverArea[c] != a) continue;
      for (auto [slot, looks] : covers[c]) {
        const Vec3& sp = shapes[slot].position;
        const float d = glm::distance(Vec2(sp.x, sp.z), Vec2(polys.centres[p].x, polys.centres[p].z));
        if (d < best) {
          best = d;
          data->polyCover[p] = static_cast<int16_t>(c);
        }
      }
    }
  }
  if (!notes.empty()) data->error = notes.front();
  return data;
}

// ---- NavRoom

void NavRoom::Set(std::shared_ptr<const NavRoomData> data, std::vector<int> lookOfSlot) {
  const bool wasPlaced = placed_ != 0;
  if (wasPlaced) OnDisable();
  data_ = std::move(data);
  looks_ = std::move(lookOfSlot);
  if (isActiveAndEnabled()) OnEnable();
}

void NavRoom::OnEnable() {
  if (placed_ || !data_ || !inScene()) return;
  if (NavMeshWorld* nav = NavMeshWorld::Of(scene())) {
    nav->ExcludeColliders(node());
    at_ = node().position();
    placed_ = nav->PlaceRoom(data_, at_, looks_, this);
  }
}

void NavRoom::Follow() {
  if (!placed_ || node().position() == at_) return;
  OnDisable();
  OnEnable();
}

void NavRoom::OnDisable() {
  if (!placed_) return;
  if (inScene())
    if (NavMeshWorld* nav = NavMeshWorld::Of(scene())) nav->RemoveRoom(placed_);
  placed_ = 0;
}

}  // namespace engine
