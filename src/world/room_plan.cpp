#include "world/room_plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/content/content_db.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "records/content_loaders.h"
#include "game_base/layers.h"

namespace quarnel {

using engine::Node;
using engine::Vec2;
using engine::Vec3;

namespace {

struct SideInfo {
  const char* name;
  int rotation;
};
constexpr SideInfo kSides[] = {{"north", 0}, {"east", 90}, {"south", 180}, {"west", 270}};

int RotationOfSide(const std::string& side) {
  for (auto& s : kSides)
    if (side == s.name) return s.rotation;
  return -1;
}

// The doorway's middle on the room's boundary, where a neighbour's doorway will sit.
Vec3 OpeningPosition(const RoomPlan& plan, const RoomPlan::Opening& o) {
  const float hx = plan.size.x * 0.5f, hz = plan.size.z * 0.5f;
  switch (RotationOfSide(o.side)) {
    case 0: return {o.offset, 0, hz};
    case 90: return {hx, 0, o.offset};
    case 180: return {o.offset, 0, -hz};
    default: return {-hx, 0, o.offset};
  }
}

// Floors and ceilings are slabs outside the room's height: the floor's top is at 0 and the
// ceiling's underside at the room's height.
constexpr float kSlabUnits = 0.1f;
constexpr float kHalfSlabUnits = kSlabUnits * 0.5f;
constexpr float kMinLintelUnits = 0.1f;       // wall left above a doorway
constexpr float kLampNodeDropUnits = 0.3f;    // furnishing lamp nodes hang this far below the ceiling
constexpr float kSpawnClearanceUnits = 0.5f;  // free floor around the spawn point: the capsule's 0.35 and a margin
// Ceiling lamps reach the floor of a tall hall as well as of a low room.
constexpr float kCeilingLampMinRangeUnits = 5.f;
constexpr float kCeilingLampRangePerHeight = 2.4f;

bool OpenIn(const RoomPlan::Opening& o, int variant) { return o.variant == 0 || o.variant == variant; }

// A solid part of the room, in the room's space.
using Box = engine::BoxSetCollider::Box;
Node* AddBox(Node* parent, const std::string& name, Vec3 center, Vec3 size, int layer) {
  Node* n = parent->CreateChild(name);
  n->SetLayer(layer);
  n->SetLocalPosition(center);
  n->AddComponent<engine::BoxCollider>(Vec3(0.f), size);
  return n;
}

// Surfaces are drawn in pieces a few units across: the renderer gives each drawn object the
// few lights nearest to it, so one mesh for a whole hall would be lit by a handful of lamps
// near its middle and stay dark elsewhere. Floor and ceiling tiles of one size share one mesh
// across every room, so they draw as one instanced batch; walls are merged per piece of the
// room.
constexpr float kTileUnits = 8.f;
constexpr float kWallChunkUnits = 14.f;

int Pieces(float length, float most) { return std::max(1, static_cast<int>(std::ceil(length / most - 1e-4f))); }

engine::MeshPtr SharedSlab(float w, float d) {
  static std::mutex guard;
  static std::map<std::pair<int, int>, engine::MeshPtr> slabs;
  const std::pair<int, int> key{static_cast<int>(std::lround(w * 1000)), static_cast<int>(std::lround(d * 1000))};
  std::lock_guard<std::mutex> lock(guard);
  auto& m = slabs[key];
  if (!m) m = engine::MeshBuilder("slab").Box({w, kSlabUnits, d}).Build();
  return m;
}

constexpr Vec3 kLampPanelSize{1.2f, 0.04f, 0.6f};

void AddRenderer(Node* n, const engine::MeshPtr& mesh, const engine::MaterialPtr& material, int layer) {
  n->SetLayer(layer);
  auto* r = n->AddComponent<engine::MeshRenderer>();
  r->mesh = mesh;
  r->material = material;
}

void AddTiles(Node* visual, const char* name, float w, float d, float y, const engine::MaterialPtr& material,
              int layer) {
  if (!material) return;
  const int nx = Pieces(w, kTileUnits), nz = Pieces(d, kTileUnits);
  const float tw = w / static_cast<float>(nx), td = d / static_cast<float>(nz);
  const engine::MeshPtr slab = SharedSlab(tw, td);
  Node* group = visual->CreateChild(name);
  if (nx * nz == 1) {  // a small room: the surface is the one tile
    group->SetLocalPosition({0, y, 0});
    AddRenderer(group, slab, material, layer);
    return;
  }
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      Node* t = group->CreateChild(std::string(name) + " " + std::to_string(i * nz + k));
      t->SetLocalPosition({-w * 0.5f + tw * (static_cast<float>(i) + 0.5f), y, -d * 0.5f + td * (static_cast<float>(k) + 0.5f)});
      AddRenderer(t, slab, material, layer);
    }
}

// Walls and pillars, cut at the edges of a grid of pieces and merged per piece.
void AddWallPieces(Node* visual, const std::vector<Box>& boxes, float w, float d, const engine::MaterialPtr& material) {
  if (!material || boxes.empty()) return;
  const int nx = Pieces(w, kWallChunkUnits), nz = Pieces(d, kWallChunkUnits);
  const float cw = w / static_cast<float>(nx), cd = d / static_cast<float>(nz);
  std::vector<engine::MeshBuilder> chunks(static_cast<size_t>(nx * nz));
  auto chunkOf = [&](float x, float z) {
    const int i = std::clamp(static_cast<int>(std::floor((x + w * 0.5f) / cw)), 0, nx - 1);
    const int k = std::clamp(static_cast<int>(std::floor((z + d * 0.5f) / cd)), 0, nz - 1);
    return static_cast<size_t>(i * nz + k);
  };
  for (const Box& b : boxes) {
    // Long boxes are cut where they cross from one piece into the next.
    const bool alongX = b.size.x >= b.size.z;
    const float length = alongX ? b.size.x : b.size.z;
    const int n = Pieces(length, std::min(cw, cd) * 0.5f);
    const float part = length / static_cast<float>(n);
    for (int j = 0; j < n; ++j) {
      const float offset = -length * 0.5f + part * (static_cast<float>(j) + 0.5f);
      const Vec3 c = b.center + (alongX ? Vec3(offset, 0, 0) : Vec3(0, 0, offset));
      const Vec3 sz = alongX ? Vec3(part, b.size.y, b.size.z) : Vec3(b.size.x, b.size.y, part);
      chunks[chunkOf(c.x, c.z)].Box(sz, glm::translate(engine::Mat4(1.f), c));
    }
  }
  Node* group = visual->CreateChild("Walls");
  if (chunks.size() == 1) {  // a small room: all its walls are one piece
    AddRenderer(group, chunks[0].Build(), material, engine::Layers::kDefault);
    return;
  }
  for (size_t i = 0; i < chunks.size(); ++i) {
    if (chunks[i].empty()) continue;
    AddRenderer(group->CreateChild("Walls " + std::to_string(i)), chunks[i].Build(), material, engine::Layers::kDefault);
  }
}

// One wall along a side, cut by the doorways open in this variant, with a lintel over each.
void AddWall(std::vector<Box>& solid, const RoomPlan& plan, int rotation, int variant) {
  const float t = RoomPlan::kWallThickness, h = plan.size.y;
  const bool alongX = rotation == 0 || rotation == 180;
  const float length = alongX ? plan.size.x : plan.size.z;
  const float inset = (alongX ? plan.size.z : plan.size.x) * 0.5f - t * 0.5f;
  const float sign = (rotation == 0 || rotation == 90) ? 1.f : -1.f;
  std::vector<std::pair<float, float>> gaps;  // [from, to] along the wall
  for (auto& o : plan.openings)
    if (RotationOfSide(o.side) == rotation && OpenIn(o, variant))
      gaps.push_back({o.offset - o.width * 0.5f, o.offset + o.width * 0.5f});
  std::sort(gaps.begin(), gaps.end());
  auto place = [&](float from, float to, float y0, float y1) {
    if (to - from < 1e-3f || y1 - y0 < 1e-3f) return;
    const float mid = (from + to) * 0.5f, len = to - from;
    const Vec3 c = alongX ? Vec3(mid, (y0 + y1) * 0.5f, sign * inset) : Vec3(sign * inset, (y0 + y1) * 0.5f, mid);
    const Vec3 s = alongX ? Vec3(len, y1 - y0, t) : Vec3(t, y1 - y0, len);
    solid.push_back({c, s});
  };
  float cursor = -length * 0.5f;
  for (auto& [a, b] : gaps) {
    place(cursor, a, 0, h);                 // the wall up to the doorway
    place(a, b, RoomPlan::kDoorHeight, h);  // the lintel over it
    cursor = b;
  }
  place(cursor, length * 0.5f, 0, h);
}

// Where a ray from `origin` along the horizontal `dir` first meets a wall box of the room (walls
// and pillars alike), within `reach`; the distance, or -1.
float DistanceToWall(const std::vector<Box>& solid, Vec3 origin, Vec3 dir, float reach) {
  float best = -1.f;
  for (const Box& box : solid) {
    const Vec3 lo = box.center - box.size * 0.5f;
    const Vec3 hi = lo + box.size;
    float t0 = 0.f, t1 = reach;
    bool missed = false;
    for (int a = 0; a < 3 && !missed; ++a) {
      if (std::fabs(dir[a]) < 1e-6f) {
        missed = origin[a] < lo[a] || origin[a] > hi[a];
        continue;
      }
      float near = (lo[a] - origin[a]) / dir[a], far = (hi[a] - origin[a]) / dir[a];
      if (near > far) std::swap(near, far);
      t0 = std::max(t0, near);
      t1 = std::min(t1, far);
      missed = t0 > t1;
    }
    if (!missed && (best < 0.f || t0 < best)) best = t0;
  }
  return best;
}

// Entrance slots are authored near a wall; the door or vent must stand on the wall's face on
// the room's side, or the wall hides it. The slot goes onto the first face behind it, looking
// from a little way into the room.
void PlaceOnWallFace(Node* slot, const std::vector<Box>& walls) {
  const Vec3 forward = slot->localRotation() * Vec3(0, 0, 1);
  const Vec3 dir = -glm::normalize(Vec3(forward.x, 0.f, forward.z));
  constexpr float kLookFrom = 0.6f, kReach = 1.5f, kStandOff = 0.005f;
  const Vec3 origin = slot->localPosition() - dir * kLookFrom + Vec3(0, 1.f, 0);
  const float t = DistanceToWall(walls, origin, dir, kReach);
  if (t < 0.f) return;  // free-standing: left as authored
  const Vec3 face = origin + dir * (t - kStandOff);
  slot->SetLocalPosition({face.x, slot->localPosition().y, face.z});
}

// What each kind of obstacle measures when a plan leaves its size out; zero for an unknown kind.
Vec3 NaturalSize(const std::string& kind, float roomHeight) {
  if (kind == "desk") return {1.6f, 0.76f, 0.8f};
  // Torn from the grid at one edge, the other on the floor: nearly upright, it closes the way
  // from floor to ceiling over its width.
  if (kind == "panel") return {0.9f, roomHeight - 0.15f, 1.4f};
  if (kind == "door") return {0.9f, 2.1f, 0.06f};
  return Vec3(0.f);
}

bool SquareToRoom(float degrees) {
  const float q = degrees / 90.f;
  return std::fabs(q - std::round(q)) < 1e-4f;
}

// The obstacle's shape in its own space: the footprint's middle on the floor at the origin.
engine::MeshPtr ObstacleMesh(const RoomPlan::Obstacle& o) {
  engine::MeshBuilder m(o.kind);
  const Vec3 s = o.size;
  auto at = [](Vec3 c) { return glm::translate(engine::Mat4(1.f), c); };
  if (o.kind == "desk") {
    constexpr float top = 0.05f, leg = 0.06f;
    m.Box({s.x, top, s.z}, at({0, s.y - top * 0.5f, 0}));
    for (float lx : {-1.f, 1.f})
      for (float lz : {-1.f, 1.f})
        m.Box({leg, s.y - top, leg}, at({lx * (s.x * 0.5f - leg), (s.y - top) * 0.5f, lz * (s.z * 0.5f - leg)}));
    // The modesty panel: a desk seen from the chase reads as a block, not as four thin legs.
    m.Box({s.x - 2 * leg, s.y * 0.55f, 0.03f}, at({0, s.y - top - s.y * 0.275f, -s.z * 0.5f + leg}));
  } else if (o.kind == "panel") {
    // A tile of the drop ceiling hanging from its grid: leaning across the footprint's width from
    // the ceiling down to the floor, with a few broken pieces around its foot.
    const float length = std::sqrt(s.x * s.x + s.y * s.y), lean = std::atan2(s.y, s.x);
    m.Box({length, 0.05f, s.z}, at({0, s.y * 0.5f, 0}) * glm::rotate(engine::Mat4(1.f), lean, Vec3(0, 0, 1)));
    m.Box({0.5f, 0.04f, 0.45f}, at({-s.x * 0.3f, 0.02f, s.z * 0.25f}) * glm::rotate(engine::Mat4(1.f), 0.4f, Vec3(0, 1, 0)));
    m.Box({0.35f, 0.04f, 0.3f}, at({s.x * 0.2f, 0.02f, -s.z * 0.3f}) * glm::rotate(engine::Mat4(1.f), -0.7f, Vec3(0, 1, 0)));
  } else {
    m.Box(s, at({0, s.y * 0.5f, 0}));
    // A handle on both faces, at the height a hand finds it.
    for (float side : {-1.f, 1.f}) m.Box({0.12f, 0.03f, 0.04f}, at({s.x * 0.35f, 1.0f, side * (s.z * 0.5f + 0.02f)}));
  }
  return m.Build();
}

}  // namespace

RoomPlan ReadRoomPlan(engine::JsonReader& r) {
  RoomPlan p;
  r.Optional("ID", p.ID);
  r.Optional("style", p.style);
  r.Required("size", p.size);
  if (p.size.x < 2 || p.size.z < 2 || p.size.y < RoomPlan::kDoorHeight + kMinLintelUnits)
    r.Fail("size", "a room is at least 2 by 2 units and taller than a door");
  if (p.size.x > 1000 || p.size.z > 1000 || p.size.y > 100)
    r.Fail("size", "a room is at most 1000 by 1000 units and 100 high");
  r.Optional("variants", p.variants);
  if (p.variants < 1 || p.variants > 64) r.Fail("variants", "a room has 1 to 64 variants");
  r.Array("exits", [&](engine::JsonReader& c, size_t) {
    RoomPlan::Opening o;
    c.Required("side", o.side);
    if (RotationOfSide(o.side) < 0) c.Fail("side", "expected \"north\", \"east\", \"south\" or \"west\"");
    c.Optional("offset", o.offset);
    c.Optional("variant", o.variant);
    c.Optional("width", o.width);
    if (!(o.width > 0)) c.Fail("width", "a doorway is wider than 0");
    if (o.variant < 0 || o.variant > p.variants) c.Fail("variant", "no such variant");
    const bool alongX = o.side == "north" || o.side == "south";
    const float half = (alongX ? p.size.x : p.size.z) * 0.5f;
    if (std::fabs(o.offset) + o.width * 0.5f > half - RoomPlan::kWallThickness) c.Fail("offset", "the doorway leaves its wall");
    c.Finish();
    p.openings.push_back(o);
  }, true);
  r.Array("objects", [&](engine::JsonReader& c, size_t) {
    RoomPlan::Slot s;
    c.Required("at", s.at);
    c.Optional("slot", s.number);
    c.Optional("rotation", s.rotation);
    c.Optional("lamp", s.lamp);
    c.Finish();
    p.objects.push_back(s);
  });
  r.Array("entrances", [&](engine::JsonReader& c, size_t) {
    RoomPlan::Entrance e;
    c.Required("at", e.at);
    c.Optional("rotation", e.rotation);
    c.Finish();
    p.entrances.push_back(e);
  });
  r.Optional("entranceLamp", p.entranceLamp);
  r.Optional("pillars", p.pillars);
  r.Array("obstacles", [&](engine::JsonReader& c, size_t) {
    RoomPlan::Obstacle o;
    c.Required("kind", o.kind);
    const Vec3 natural = NaturalSize(o.kind, p.size.y);
    if (natural.x <= 0.f) c.Fail("kind", "expected \"desk\", \"panel\" or \"door\"");
    o.size = natural;
    c.Required("at", o.at);
    c.Optional("size", o.size);
    c.Optional("rotation", o.rotation);
    if (!(o.size.x > 0 && o.size.y > 0 && o.size.z > 0)) c.Fail("size", "an obstacle is larger than 0 every way");
    if (o.size.y > p.size.y) c.Fail("size", "the obstacle is taller than the room");
    if (std::fabs(o.at.x) > p.size.x * 0.5f || std::fabs(o.at.y) > p.size.z * 0.5f)
      c.Fail("at", "the obstacle stands outside the room");
    c.Finish();
    p.obstacles.push_back(o);
  });
  r.Optional("lamps", p.lamps);
  r.Optional("spawn", p.spawn);
  r.Optional("spawnYaw", p.spawnYaw);
  // The player is put on the spawn point: it must stand free, inside the room.
  if (std::fabs(p.spawn.x) > p.size.x * 0.5f - kSpawnClearanceUnits ||
      std::fabs(p.spawn.y) > p.size.z * 0.5f - kSpawnClearanceUnits)
    r.Fail("spawn", "the spawn point lies outside the room");
  for (const auto& pl : p.pillars)
    if (std::fabs(p.spawn.x - pl.x) < pl.z * 0.5f + kSpawnClearanceUnits &&
        std::fabs(p.spawn.y - pl.y) < pl.w * 0.5f + kSpawnClearanceUnits)
      r.Fail("spawn", "the spawn point lies in a pillar");
  for (const auto& o : p.obstacles) {
    const float reach = 0.5f * std::max(o.size.x, o.size.z) + kSpawnClearanceUnits;
    if (std::fabs(p.spawn.x - o.at.x) < reach && std::fabs(p.spawn.y - o.at.y) < reach)
      r.Fail("spawn", "the spawn point lies in an obstacle");
  }
  return p;
}

std::unique_ptr<Node> BuildRoomTemplate(const RoomPlan& plan, int variant, const RoomLook& look) {
  auto root = Node::CreateDetached("Room " + std::to_string(plan.ID) + "." + std::to_string(variant));
  // The variant's node comes first: the game finds "<variant>/Spawnpoint" and the slot groups there.
  Node* v = root->CreateChild(std::to_string(variant));
  const float w = plan.size.x, h = plan.size.y, d = plan.size.z;

  Node* spawn = v->CreateChild("Spawnpoint");
  // At the height of the player's body centre: the player is put exactly on the spawn point,
  // and a capsule placed at floor level would start half inside the floor.
  spawn->SetLocalPosition({plan.spawn.x, RoomPlan::kSpawnHeight, plan.spawn.y});
  spawn->SetLocalRotation(engine::EulerDegrees({0, plan.spawnYaw, 0}));

  // Floors lie two levels below the root (root/<variant>/Floor): the room of a floor hit is its
  // grandparent.
  const bool drawn = look.wall && look.floor && look.ceiling;
  AddBox(v, "Floor", {0, -kHalfSlabUnits, 0}, {w, kSlabUnits, d}, layers::kRoom);
  AddBox(v, "Ceiling", {0, h + kHalfSlabUnits, 0}, {w, kSlabUnits, d}, engine::Layers::kDefault);
  // Walls and pillars are one collider: a change of room adds and removes whole rooms, and a
  // Bullet object per box made that most of its cost. They are "Room": they block sight lines
  // (which look at that layer only) and cut the navigation mesh, whose floors come from the same
  // layer; a ray that hits them finds the room two levels up, as from the floor.
  std::vector<Box> wallBoxes;
  for (auto& s : kSides) AddWall(wallBoxes, plan, s.rotation, variant);
  for (const auto& pl : plan.pillars) wallBoxes.push_back({{pl.x, h * 0.5f, pl.y}, {pl.z, h, pl.w}});
  // Obstacles square to the room join the walls' collider (they are "Room" as the walls are:
  // they block sight and cut the navigation mesh); one at an angle is a collider of its own.
  std::vector<Box> solidBoxes = wallBoxes;
  for (size_t i = 0; i < plan.obstacles.size(); ++i) {
    const RoomPlan::Obstacle& o = plan.obstacles[i];
    if (SquareToRoom(o.rotation)) {
      const bool turned = static_cast<int>(std::lround(o.rotation / 90.f)) % 2 != 0;
      const Vec3 size = turned ? Vec3(o.size.z, o.size.y, o.size.x) : o.size;
      solidBoxes.push_back({{o.at.x, o.size.y * 0.5f, o.at.y}, size});
      continue;
    }
    // Beside the floor, so a ray that meets it finds the room two levels up as from the floor.
    Node* n = AddBox(v, o.kind + " " + std::to_string(i), {o.at.x, o.size.y * 0.5f, o.at.y}, o.size, layers::kRoom);
    n->SetLocalRotation(engine::EulerDegrees({0, o.rotation, 0}));
  }
  Node* walls = v->CreateChild("Walls");
  walls->SetLayer(layers::kRoom);
  walls->AddComponent<engine::BoxSetCollider>(solidBoxes);
  // Lamp panels glow by their material; each also casts a soft light on the room around it,
  // since the furnishing lights only light objects and doors and leave walls and floors dark.
  // The panels are one mesh: their glow sets their look, so the lights picked for one mesh
  // instead of each panel change little, and a drawn object each made a twentieth of what a
  // change of room wakes and puts to sleep.
  Node* lamps = v->CreateChild("Lamps");
  engine::MeshBuilder panels("lamp panels");
  for (size_t i = 0; i < plan.lamps.size(); ++i) {
    Node* lamp = lamps->CreateChild("Lamp " + std::to_string(i));
    const Vec3 at{plan.lamps[i].x, h - kHalfSlabUnits, plan.lamps[i].y};
    lamp->SetLocalPosition(at);
    panels.Box(kLampPanelSize, glm::translate(engine::Mat4(1.f), at));
    if (drawn) {
      auto* light = lamp->AddComponent<engine::Light>();
      light->type = engine::LightType::Point;
      light->range = std::max(kCeilingLampMinRangeUnits, h * kCeilingLampRangePerHeight);
      light->intensity = look.lampLightIntensity;
      light->color = look.lampLight;
      light->cullingMask = engine::Layers::Bit(engine::Layers::kDefault) | layers::kRoomMask | layers::kLampLightMask;
    }
  }
  if (drawn && look.lamp && !panels.empty())
    AddRenderer(lamps->CreateChild("Panels"), panels.Build(), look.lamp, engine::Layers::kDefault);
  if (drawn) {
    Node* visual = v->CreateChild("Visual");
    AddTiles(visual, "Floor", w, d, -kHalfSlabUnits, look.floor, layers::kRoom);
    AddTiles(visual, "Ceiling", w, d, h + kHalfSlabUnits, look.ceiling, engine::Layers::kDefault);
    AddWallPieces(visual, wallBoxes, w, d, look.wall);
    // One drawn object each: a handful per room, each lit by the lamps nearest to it.
    for (size_t i = 0; i < plan.obstacles.size(); ++i) {
      const RoomPlan::Obstacle& o = plan.obstacles[i];
      const engine::MaterialPtr& own = o.kind == "desk" ? look.desk : o.kind == "door" ? look.door : look.panel;
      Node* n = visual->CreateChild(o.kind + " " + std::to_string(i));
      n->SetLocalPosition({o.at.x, 0, o.at.y});
      n->SetLocalRotation(engine::EulerDegrees({0, o.rotation, 0}));
      AddRenderer(n, ObstacleMesh(o), own ? own : look.wall, engine::Layers::kDefault);
    }
  }

  Node* objects = v->CreateChild("Objects");
  for (auto& s : plan.objects) {
    Node* slot = objects->CreateChild(std::to_string(s.number));
    slot->SetLocalPosition({s.at.x, 0, s.at.y});
    slot->SetLocalRotation(engine::EulerDegrees({0, s.rotation, 0}));
    if (s.lamp) slot->CreateChild("Point Light")->SetLocalPosition({0, h - kLampNodeDropUnits, 0});
  }
  Node* entrances = v->CreateChild("Entrances");
  if (plan.entranceLamp) entrances->CreateChild("Point Light")->SetLocalPosition({0, h - kLampNodeDropUnits, 0});
  for (size_t i = 0; i < plan.entrances.size(); ++i) {
    Node* slot = entrances->CreateChild("Entrance " + std::to_string(i));
    slot->SetLocalPosition({plan.entrances[i].at.x, 0, plan.entrances[i].at.y});
    slot->SetLocalRotation(engine::EulerDegrees({0, plan.entrances[i].rotation, 0}));
    PlaceOnWallFace(slot, wallBoxes);
  }
  return root;
}

std::shared_ptr<Room> BuildRoom(const RoomPlan& plan, const RoomLook& look) {
  auto room = std::make_shared<Room>();
  room->ID = plan.ID;
  // Entry 0 holds the doorways open in every variant; each variant's entry holds only the
  // doorways it adds. A placed room's exits are entry 0's followed by its variant's, so a
  // doorway walled up in a variant never becomes one of its exits.
  auto exitOf = [&](const RoomPlan::Opening& o) {
    return Exitpoint{o.side, o.variant, OpeningPosition(plan, o), RotationOfSide(o.side)};
  };
  Variant common;
  for (auto& o : plan.openings) {
    room->exitpoints.push_back(exitOf(o));
    if (o.variant == 0) common.exitpoints.push_back(exitOf(o));
  }
  room->variants.push_back(common);
  for (int v = 1; v <= plan.variants; ++v) {
    Variant var;
    for (auto& o : plan.openings)
      if (o.variant == v) var.exitpoints.push_back(exitOf(o));
    // A variant can sit behind an exit when it has a doorway facing back at it.
    for (auto& o : plan.openings) {
      if (!OpenIn(o, v)) continue;
      switch (RotationOfSide(o.side)) {
        case 180: var.northExit = true; break;
        case 90: var.eastExit = true; break;
        case 0: var.southExit = true; break;
        case 270: var.westExit = true; break;
      }
    }
    room->variants.push_back(var);
    room->gameObjects.push_back(std::shared_ptr<const Node>(BuildRoomTemplate(plan, v, look)));
  }
  return room;
}

namespace {

// A backdrop made of a room: {"type": "roomBackdrop", "room": id, "variant": n}. The clone is a
// template like any other, so a level's main-menu backdrop can name it.
std::shared_ptr<const Node> LoadRoomBackdrop(engine::JsonReader& r, engine::ContentDb& db) {
  auto room = db.Reference<Room>(r, "room");
  int variant = 1;
  r.Optional("variant", variant);
  if (variant < 1 || variant > static_cast<int>(room->gameObjects.size())) r.Fail("variant", "the room has no such variant");
  std::string name = "Backdrop";
  r.Optional("name", name);
  auto root = Node::CreateDetached(name);
  root->Adopt(room->gameObjects[variant - 1]->CloneTree());
  return std::shared_ptr<const Node>(std::move(root));
}

// The surfaces of a plan's style: its three materials, the shared lamp panel, the lamps' glow.
RoomLook StyleLook(engine::JsonReader& r, engine::ContentDb& db, const RoomPlan& plan) {
  RoomLook look;
  auto material = [&](const std::string& part) {
    const std::string id = "materials/" + plan.style + "/" + part;
    if (!db.Has(id)) r.Fail("style", "no material \"" + id + "\" for the style \"" + plan.style + "\"");
    return db.Resolve<engine::MaterialAsset>(r, "style", id)->material;
  };
  look.wall = material("wall");
  look.floor = material("floor");
  look.ceiling = material("ceiling");
  for (auto [part, slot] : {std::pair{"desk", &look.desk}, std::pair{"door", &look.door}, std::pair{"panel", &look.panel}}) {
    const std::string id = "materials/" + plan.style + "/" + part;
    if (db.Has(id)) *slot = db.Resolve<engine::MaterialAsset>(r, "style", id)->material;
  }
  if (db.Has("lamp")) look.lamp = db.Resolve<engine::MaterialAsset>(r, "style", "lamp")->material;
  if (const std::string id = "materials/" + plan.style + "/lampLight"; db.Has(id)) {
    const auto light = db.Resolve<LampLight>(r, "style", id);
    look.lampLight = light->color;
    look.lampLightIntensity = light->intensity;
  }
  return look;
}

std::shared_ptr<const Room> LoadRoomPlan(engine::JsonReader& r, engine::ContentDb& db) {
  RoomPlan plan = ReadRoomPlan(r);
  auto room = BuildRoom(plan, StyleLook(r, db, plan));
  ValidateRoom(r, *room);
  return room;
}

}  // namespace

std::shared_ptr<const LampLight> LoadLampLight(engine::JsonReader& r, engine::ContentDb&) {
  auto l = std::make_shared<LampLight>();
  r.Optional("color", l->color);
  r.Optional("intensity", l->intensity);
  r.InRange("intensity", l->intensity, 0.f, 8.f);
  return l;
}

void RegisterRoomPlans(engine::ContentDb& db) {
  db.RegisterType<LampLight>("lampLight", LoadLampLight);
  db.RegisterType<Node>("roomBackdrop", LoadRoomBackdrop);
  db.RegisterType<Room>("roomPlan", LoadRoomPlan);
}

}  // namespace quarnel
