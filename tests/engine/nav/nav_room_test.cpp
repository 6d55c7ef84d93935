#include <gtest/gtest.h>

#include <cmath>

#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_room.h"
#include "engine/physics/physics_scene.h"

namespace {

using engine::BoxSetCollider;
using engine::NavMeshSettings;
using engine::NavMeshWorld;
using engine::NavPath;
using engine::NavRoom;
using engine::Node;
using engine::Vec3;

constexpr float kW = 10.f, kD = 8.f, kWall = 0.2f, kHeight = 2.5f, kDoor = 1.6f;
constexpr double kFrame = 1.0 / 60;
const Vec3 kSlot(2.f, 0.f, 1.5f);
constexpr float kSlotYaw = 30.f;
const Vec3 kDesk(1.4f, 0.77f, 0.7f);

// A room like the maze's: a floor slab whose top is at 0, walls along its edges with a doorway
// in the middle of the east and west ones, a pillar, and one furniture slot.
std::unique_ptr<Node> RoomTemplate() {
  auto root = Node::CreateDetached("Room");
  Node* v = root->CreateChild("1");
  Node* floor = v->CreateChild("Floor");
  floor->SetLayer(engine::Layers::NameToLayer("Room"));
  floor->AddComponent<engine::BoxCollider>(Vec3(0, -0.05f, 0), Vec3(kW, 0.1f, kD));
  std::vector<BoxSetCollider::Box> walls;
  const float hx = kW * 0.5f, hz = kD * 0.5f, y = kHeight * 0.5f;
  walls.push_back({Vec3(0, y, hz - kWall * 0.5f), Vec3(kW, kHeight, kWall)});
  walls.push_back({Vec3(0, y, -hz + kWall * 0.5f), Vec3(kW, kHeight, kWall)});
  const float piece = (kD - kDoor) * 0.5f;
  for (float side : {-1.f, 1.f})
    for (float end : {-1.f, 1.f})
      walls.push_back({Vec3(side * (hx - kWall * 0.5f), y, end * (kDoor * 0.5f + piece * 0.5f)), Vec3(kWall, kHeight, piece)});
  walls.push_back({Vec3(-2.f, y, -1.f), Vec3(0.6f, kHeight, 0.6f)});  // a pillar
  Node* w = v->CreateChild("Walls");
  w->SetLayer(engine::Layers::NameToLayer("Room"));
  w->AddComponent<BoxSetCollider>(walls);
  Node* objects = v->CreateChild("Objects");
  Node* slot = objects->CreateChild("0");
  slot->SetLocalPosition(kSlot);
  slot->SetLocalRotation(engine::EulerDegrees(Vec3(0, kSlotYaw, 0)));
  return root;
}

std::unique_ptr<Node> DeskTemplate() {
  auto desk = Node::CreateDetached("Desk");
  desk->SetLayer(engine::Layers::NameToLayer("Object"));
  desk->AddComponent<engine::BoxCollider>(Vec3(0, kDesk.y * 0.5f, 0), kDesk);
  return desk;
}

// Two rooms joined at a doorway, off any tile grid, each with or without a desk in its slot:
// once prepared and placed, once built from their colliders.
struct Maze {
  explicit Maze(bool prepared, std::vector<bool> desks = {false, false}) {
    NavMeshSettings s;
    s.workerThreads = 0;
    nav = &NavMeshWorld::Install(scene, s);
    auto tmpl = RoomTemplate();
    auto desk = DeskTemplate();
    std::vector<engine::NavRoomSlot> slots(1);
    slots[0].position = kSlot;
    slots[0].rotation = engine::EulerDegrees(Vec3(0, kSlotYaw, 0));
    slots[0].looks = {engine::NavFootprintOf(*desk, s), engine::Bounds{}};
    engine::NavRoomPlan plan;
    std::string why;
    EXPECT_TRUE(engine::NavRoomPlanOf(*tmpl, s, slots, plan, why)) << why;
    data = engine::PrepareNavRoom(s, plan);
    EXPECT_TRUE(data->error.empty()) << data->error;
    for (size_t i = 0; i < origins.size(); ++i) {
      Node* room = scene.Instantiate(*tmpl, nullptr, origins[i], engine::Quat(1, 0, 0, 0));
      rooms.push_back(room);
      if (desks[i]) scene.Instantiate(*desk, room->Find("1/Objects/0"));
      if (prepared) room->AddComponent<NavRoom>()->Set(data, {desks[i] ? 0 : -1});
    }
    scene.Frame(kFrame);
    nav->Flush();
    // Prepared, the rooms are a tile each and nothing is built from their colliders.
    if (prepared) {
      EXPECT_EQ(nav->tileCount(), 2);
    }
  }
  float PathLength(const Vec3& from, const Vec3& to) {
    NavPath p;
    // Complete and ending at `to`: a path also completes to the nearest polygon left.
    if (!nav->CalculatePath(from, to, engine::kNavWalkableArea, p) || !p.complete) return -1.f;
    if (glm::distance(p.corners.back(), to) > 0.2f) return -1.f;
    return p.length();
  }
  engine::Scene scene;
  NavMeshWorld* nav = nullptr;
  std::shared_ptr<const engine::NavRoomData> data;
  std::vector<Vec3> origins{Vec3(0.3f, 0.f, -1.7f), Vec3(0.3f + kW, 0.f, -1.7f)};
  std::vector<Node*> rooms;
};

// Through the doorway both ways, and round the pillar and the desk: the prepared rooms walk as
// the rooms built from their colliders do.
TEST(NavRoomTest, PreparedRoomsWalkAsBuiltOnes) {
  struct Case {
    const char* what;
    Vec3 from, to;  // relative to the first room's origin
    std::vector<bool> desks;
  };
  const Case cases[] = {
      {"east through the doorway", Vec3(-3.5f, 0, 2.5f), Vec3(kW + 3.5f, 0, -2.5f), {false, false}},
      {"west through the doorway", Vec3(kW + 3.5f, 0, 2.5f), Vec3(-3.5f, 0, -2.f), {false, false}},
      {"round the pillar", Vec3(-3.5f, 0, -1.f), Vec3(-0.5f, 0, -1.f), {false, false}},
      {"round the desk", Vec3(0.5f, 0, 1.5f), Vec3(3.5f, 0, 1.5f), {true, false}},
      {"round a desk in the far room", Vec3(kW + 3.8f, 0, 1.5f), Vec3(-3.5f, 0, 1.5f), {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Maze prepared(true, c.desks), built(false, c.desks);
    const Vec3 o = prepared.origins[0];
    const float a = prepared.PathLength(o + c.from, o + c.to), b = built.PathLength(o + c.from, o + c.to);
    ASSERT_GT(b, 0.f) << "the built rooms find no way";
    ASSERT_GT(a, 0.f) << "the prepared rooms find no way";
    EXPECT_NEAR(a, b, 0.03f * b + 0.1f);
    EXPECT_GE(a, glm::distance(c.from, c.to) - 1e-3f);
  }
}

// A desk in the slot closes the floor under it and an agent's radius round it, as its collider
// does in a built tile; an empty slot leaves the floor open.
TEST(NavRoomTest, FurnitureInASlotBlocksAsItsColliderDoes) {
  for (bool desk : {false, true}) {
    SCOPED_TRACE(desk ? "desk" : "empty");
    Maze prepared(true, {desk, false}), built(false, {desk, false});
    const Vec3 o = prepared.origins[0];
    const engine::Quat turn = engine::EulerDegrees(Vec3(0, kSlotYaw, 0));
    // On the desk's centre, beside its long side, and clear of it.
    const Vec3 probes[] = {Vec3(0), Vec3(0, 0, kDesk.z * 0.5f + 0.2f), Vec3(0, 0, kDesk.z * 0.5f + 0.6f)};
    for (const Vec3& local : probes) {
      const Vec3 at = o + kSlot + turn * local;
      const auto p = prepared.nav->SamplePosition(at, 0.05f, engine::kNavWalkableArea);
      const auto b = built.nav->SamplePosition(at, 0.05f, engine::kNavWalkableArea);
      EXPECT_EQ(p.has_value(), b.has_value()) << "at " << local.z;
      if (!desk) {
        EXPECT_TRUE(p.has_value());
      }
    }
  }
}

// A room hidden leaves the mesh and the way through it; shown again, it has the same data back.
TEST(NavRoomTest, ARoomShownAgainGetsItsDataBack) {
  Maze m(true, {true, false});
  const Vec3 o = m.origins[0];
  const Vec3 from = o + Vec3(-3.5f, 0, 2.5f), to = o + Vec3(kW + 3.5f, 0, -2.5f);
  const float before = m.PathLength(from, to);
  ASSERT_GT(before, 0.f);
  EXPECT_EQ(m.nav->roomCount(), 2u);
  m.rooms[1]->SetActive(false);
  m.scene.Frame(kFrame);
  EXPECT_EQ(m.nav->roomCount(), 1u);
  EXPECT_LT(m.PathLength(from, to), 0.f);
  EXPECT_FALSE(m.nav->SamplePosition(to, 0.5f).has_value());
  m.rooms[1]->SetActive(true);
  m.scene.Frame(kFrame);
  EXPECT_EQ(m.nav->roomCount(), 2u);
  EXPECT_FLOAT_EQ(m.PathLength(from, to), before);
  // Gone for good, it leaves nothing behind.
  m.scene.Destroy(m.rooms[1]);
  m.scene.Frame(kFrame);
  EXPECT_EQ(m.nav->roomCount(), 1u);
}

}  // namespace
