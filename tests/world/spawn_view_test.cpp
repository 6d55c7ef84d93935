// Where a game begins, the player looks into the room, not at a wall a step away: every room
// a level can begin in, in every variant, faces its spawn point at open space, and so does the
// furnished first room of real games.
#include <gtest/gtest.h>

#include "engine/physics/physics_world.h"
#include "game_base/layers.h"
#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

constexpr float kOpenUnits = 4.f;  // free sight ahead, at eye height
constexpr float kEyeAboveCentre = 0.7f;

// Distance to the first solid thing straight ahead of `spawn`'s facing, or kOpenUnits when none
// is that close.
float FreeAhead(engine::Scene& scene, const Node& from) {
  auto* physics = engine::PhysicsWorld::Of(scene);
  const Vec3 eye = from.position() + Vec3(0, kEyeAboveCentre, 0);
  auto hit = physics->Raycast(eye, from.forward(), kOpenUnits, layers::kSolidMask);
  return hit ? hit->distance : kOpenUnits;
}

}  // namespace

TEST(SpawnView, EveryRoomALevelCanBeginInFacesItsSpawnPointAtOpenSpace) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start(level, 1)) << level;
    engine::Scene& scene = game.scene();
    Node* bench = scene.CreateNode("Spawn view bench");
    std::vector<std::pair<std::string, Node*>> placed;
    float x = 0.f;
    for (auto& room : WorldGenerator::instance->currentLevel.rooms)
      for (size_t v = 1; v < room->variants.size(); ++v) {
        const Node& source = *room->gameObjects[v - 1];
        // Far below the maze, side by side, one at a time in the ray's reach.
        Node* n = scene.Instantiate(source, bench, Vec3(x, -400.f, 0.f), source.localRotation());
        x += 200.f;
        placed.emplace_back(std::to_string(room->ID) + "." + std::to_string(v), n);
      }
    game.Frames(1);
    for (auto& [name, n] : placed) {
      Node* spawn = n->child(0)->FindChild("Spawnpoint");
      ASSERT_TRUE(spawn) << level << " room " << name;
      EXPECT_GE(FreeAhead(scene, *spawn), kOpenUnits)
          << level << " room " << name << ": a player starting here faces something "
          << FreeAhead(scene, *spawn) << " units ahead";
    }
  }
}

TEST(SpawnView, TheFirstRoomOfARealGameOpensInFrontOfThePlayer) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"})
    for (uint64_t seed : {1, 2, 3, 4}) {
      testing_support::RealGame game;
      ASSERT_TRUE(game.Start(level, seed)) << level;
      Node* cam = game.scene().Find("Player/Main Camera");
      ASSERT_TRUE(cam);
      auto* physics = engine::PhysicsWorld::Of(game.scene());
      auto hit = physics->Raycast(cam->position(), cam->forward(), kOpenUnits, layers::kSolidMask);
      EXPECT_FALSE(hit) << level << " seed " << seed << ": " << (hit ? hit->node->Path() : "") << " "
                        << (hit ? hit->distance : 0.f) << " units in front of the player at the start";
    }
}
