// Room plans become rooms the maze can join, with doorways where the plan puts them.
#include <gtest/gtest.h>

#include "engine/content/content_db.h"
#include "engine/core/scene.h"
#include "engine/content/json_reader.h"
#include "engine/physics/physics_world.h"
#include "records/content_loaders.h"
#include "world/room_plan.h"
#include "world/world_generator.h"
#include "../game/game_content.h"

using namespace quarnel;
using engine::Vec3;

namespace {

}  // namespace

TEST(RoomPlan, EveryLevelCanGrowBehindEveryKindOfExit) {
  auto app = testing_support::LoadGameContent();
  engine::ContentDb& db = app->content();
  for (const char* id : {"levels/level0", "levels/level0_1", "levels/level0_7", "levels/level_run"}) {
    auto level = db.Get<Level>(id);
    ASSERT_FALSE(level->rooms.empty()) << id;
    // The rotations the level's rooms offer as exits must each have a room that fits behind them.
    for (auto& room : level->rooms)
      for (auto& e : room->variants[0].exitpoints) {
        bool any = false;
        for (auto& other : level->rooms)
          for (size_t v = 1; v < other->variants.size(); ++v) any |= VariantFits(other->variants[v], e.rotation);
        EXPECT_TRUE(any) << id << ": nothing fits behind rotation " << e.rotation;
      }
  }
}

TEST(RoomPlan, DoorwaysAreOpenAndClosedByVariant) {
  RoomPlan plan;
  plan.ID = 9;
  plan.size = {8, 2.7f, 8};
  plan.variants = 2;
  plan.openings = {{"north", 0, 0, 1.2f}, {"east", 1, 2, 1.2f}};
  auto room = BuildRoom(plan);
  ASSERT_EQ(room->variants.size(), 3u);
  // Entry 0 holds the doorway open in both variants; variant 2's entry the one it adds.
  ASSERT_EQ(room->variants[0].exitpoints.size(), 1u);
  EXPECT_EQ(room->variants[0].exitpoints[0].rotation, 0);
  EXPECT_TRUE(room->variants[1].exitpoints.empty());
  ASSERT_EQ(room->variants[2].exitpoints.size(), 1u);
  EXPECT_EQ(room->variants[2].exitpoints[0].position, Vec3(4, 0, 1));
  EXPECT_EQ(room->variants[2].exitpoints[0].rotation, 90);
  EXPECT_EQ(room->variants[2].exitpoints[0].variant, 2);
  EXPECT_TRUE(room->variants[1].southExit) << "its north doorway faces back at an exit of rotation 180";
  EXPECT_FALSE(room->variants[1].eastExit);
  EXPECT_TRUE(room->variants[2].eastExit) << "its east doorway faces back at an exit of rotation 270";

  engine::Scene scene;
  auto& physics = engine::PhysicsWorld::Install(scene);
  for (int v = 1; v <= 2; ++v) {
    engine::Node* clone = scene.Instantiate(*room->gameObjects[v - 1], nullptr, Vec3(100.f * v, 0, 0), engine::Quat(1, 0, 0, 0));
    EXPECT_NE(clone->Find(std::to_string(v) + "/Spawnpoint"), nullptr);
    physics.SyncTransforms();
    const Vec3 inside(100.f * v, 1.f, 0);
    // North doorway: open in both variants.
    EXPECT_FALSE(physics.Raycast(inside, {0, 0, 1}, 6.f)) << "variant " << v;
    // East doorway at z = 1: open only in variant 2; elsewhere the wall stops the ray.
    auto east = physics.Raycast(inside + Vec3(0, 0, 1), {1, 0, 0}, 6.f);
    EXPECT_EQ(!east, v == 2) << "variant " << v;
    EXPECT_TRUE(physics.Raycast(inside, {-1, 0, 0}, 6.f)) << "the west wall is solid";
    // The floor is a "Room" collider whose grandparent is the room root.
    auto floor = physics.Raycast(inside, {0, -1, 0}, 3.f, engine::Layers::Mask({"Room"}));
    ASSERT_TRUE(floor);
    EXPECT_EQ(floor->node->parent()->parent(), clone);
  }
}

TEST(RoomPlan, ObstaclesStandSolidInTheWayAndBadOnesAreRefusedNamingTheField) {
  using Json = engine::JsonReader::Json;
  const Json base = Json::parse(R"({"ID": 7, "size": [20, 3, 6], "exits": [{"side": "east"}, {"side": "west"}],
    "spawn": [8, 0], "obstacles": [{"kind": "desk", "at": [2, 0], "rotation": 90},
                                   {"kind": "door", "at": [-4, 1], "rotation": 40},
                                   {"kind": "panel", "at": [-7, -1.5]}]})");
  engine::JsonReader reader(base, "rooms.json");
  const RoomPlan plan = ReadRoomPlan(reader);
  ASSERT_EQ(plan.obstacles.size(), 3u);
  EXPECT_EQ(plan.obstacles[0].size, Vec3(1.6f, 0.76f, 0.8f)) << "a desk's own size";
  EXPECT_FLOAT_EQ(plan.obstacles[2].size.y, 3.f - 0.15f) << "a fallen panel reaches from the floor to the grid";

  auto room = BuildRoom(plan);
  engine::Scene scene;
  auto& physics = engine::PhysicsWorld::Install(scene);
  engine::Node* clone = scene.Instantiate(*room->gameObjects[0], nullptr, Vec3(0.f), engine::Quat(1, 0, 0, 0));
  physics.SyncTransforms();
  const auto room_ = engine::Layers::Mask({"Room"});
  // The desk, turned across the way, stops a ray at knee height along the room's middle; over
  // it (0.76 high) the way is clear.
  auto desk = physics.Raycast({9, 0.4f, 0}, {-1, 0, 0}, 20.f, room_);
  ASSERT_TRUE(desk);
  EXPECT_NEAR(desk->distance, 9.f - 2.f - 0.4f, 1e-3f);
  EXPECT_EQ(desk->node->name(), "Walls") << "square to the room: one collider with the walls";
  EXPECT_FALSE(physics.Raycast({9, 0.9f, 0}, {-1, 0, 0}, 6.f, room_));
  // The door at an angle is its own collider beside the floor: a ray that meets it finds the room.
  auto door = physics.Raycast({-4, 1.f, 2.8f}, {0, 0, -1}, 3.f, room_);
  ASSERT_TRUE(door);
  EXPECT_EQ(door->node->parent()->parent(), clone);
  EXPECT_NE(door->node->name(), "Walls");

  const struct {
    const char* what;
    Json obstacle;
    const char* field;
  } bad[] = {{"unknown kind", Json::parse(R"({"kind": "sofa", "at": [0, 0]})"), "kind"},
             {"no place", Json::parse(R"({"kind": "desk"})"), "at"},
             {"outside the room", Json::parse(R"({"kind": "desk", "at": [30, 0]})"), "at"},
             {"taller than the room", Json::parse(R"({"kind": "desk", "at": [0, 0], "size": [1, 4, 1]})"), "size"},
             {"flat", Json::parse(R"({"kind": "desk", "at": [0, 0], "size": [1, 0, 1]})"), "size"},
             {"on the spawn point", Json::parse(R"({"kind": "desk", "at": [8, 0]})"), "spawn"},
             {"a typo", Json::parse(R"({"kind": "desk", "at": [0, 0], "rotaton": 90})"), "rotaton"}};
  for (const auto& b : bad) {
    Json j = base;
    j["obstacles"] = Json::array({b.obstacle});
    engine::JsonReader r(j, "rooms.json");
    try {
      ReadRoomPlan(r);
      ADD_FAILURE() << b.what << ": accepted";
    } catch (const engine::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(b.field), std::string::npos) << b.what << ": " << e.what();
    }
  }
}
