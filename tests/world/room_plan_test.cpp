// Room plans become rooms the maze can join, with doorways where the plan puts them.
#include <gtest/gtest.h>

#include "engine/content/content_db.h"
#include "engine/core/scene.h"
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
