// The chase's rooms ask for steering: each one, placed alone, has a way through along -x on the
// navigation mesh from its east doorway to its west one, not much longer than the room, while the
// straight line between the doorways runs into something.
#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_world.h"
#include "engine/physics/physics_world.h"
#include "game_base/layers.h"
#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

// A runner at 6 units a second keeps ahead of a crowd at 5 on a way at most this much longer
// than the ground it gains, with a little left for the corners.
constexpr float kMostDetour = 1.12f;
constexpr float kInsideDoorway = 0.6f;  // units in from each end wall
constexpr float kKneeHeight = 0.4f;     // above the floor, over the step the mover climbs

TEST(LevelRunRooms, EveryRoomHasAWayAlongMinusXThatTheStraightLineDoesNotTake) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level Run", 1));
  engine::Scene& scene = game.scene();
  auto* nav = engine::NavMeshWorld::Of(scene);
  auto* physics = engine::PhysicsWorld::Of(scene);
  ASSERT_TRUE(nav && physics);
  const auto& rooms = WorldGenerator::instance->currentLevel.rooms;
  ASSERT_GE(rooms.size(), 5u);
  Node* bench = scene.CreateNode("Level Run room bench");
  std::vector<std::pair<const Room*, Node*>> placed;
  float z = 400.f;  // far to the side of the maze, 100 units apart
  for (auto& room : rooms)
    for (size_t v = 1; v < room->variants.size(); ++v, z += 100.f) {
      const Node& source = *room->gameObjects[v - 1];
      placed.emplace_back(room.get(), scene.Instantiate(source, bench, Vec3(0.f, 0.f, z), source.localRotation()));
    }
  game.Frames(1);
  nav->Flush();
  for (auto& [room, node] : placed) {
    SCOPED_TRACE("room " + std::to_string(room->ID));
    Vec3 east(0.f), west(0.f);
    for (const Exitpoint& e : room->exitpoints) {
      if (e.rotation == 90) east = e.position;
      if (e.rotation == 270) west = e.position;
    }
    ASSERT_GT(east.x - west.x, 50.f) << "the crowd starts 50 units back: a room spans that";
    EXPECT_FLOAT_EQ(east.z, 0.f);
    EXPECT_FLOAT_EQ(west.z, 0.f) << "the doorways keep one line, so rooms chain along -x for ever";
    const Vec3 origin = node->position();
    const Vec3 from = origin + east - Vec3(kInsideDoorway, 0, 0), to = origin + west + Vec3(kInsideDoorway, 0, 0);
    engine::NavPath path;
    ASSERT_TRUE(nav->CalculatePath(from, to, engine::kNavAllAreas, path));
    EXPECT_TRUE(path.complete) << "no way through to the west doorway";
    EXPECT_LE(path.length(), (from.x - to.x) * kMostDetour) << "the way round costs the runner the chase";
    EXPECT_GE(path.corners.size(), 4u) << "the way goes straight through: nothing to steer round";
    // Holding forward from the doorway runs into something before the room ends.
    const Vec3 knee = from + Vec3(0, kKneeHeight, 0);
    auto hit = physics->Raycast(knee, Vec3(-1, 0, 0), from.x - to.x, layers::kSolidMask);
    EXPECT_TRUE(hit.has_value()) << "the line between the doorways is clear";
  }
}

}  // namespace
