// The navigation mesh of the real maze: from the spawn point of the room the player stands in, a
// hunter walks to the spawn point of every live room, through the doorways and round the
// pillars, partitions and furniture, in every level with halls.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/nav/nav_mesh_world.h"
#include "entities/entity_manager.h"
#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

Vec3 SpawnOf(Node* room) { return room->child(0)->FindChild("Spawnpoint")->position(); }

TEST(MazeNavigation, EveryLiveRoomsSpawnPointIsReachedFromTheCurrentOne) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7"})
    for (uint64_t seed : {5, 6}) {
      const std::string name = std::string(level) + " seed " + std::to_string(seed);
      testing_support::RealGame game;
      ASSERT_TRUE(game.Start(level, seed)) << name;
      WorldGenerator* wg = WorldGenerator::instance;
      wg->currentLevel.entities.clear();  // about the rooms: nobody hunts
      EntityManager::instance->DeleteEntities(false);
      auto* nav = engine::NavMeshWorld::Of(game.scene());
      ASSERT_NE(nav, nullptr);
      engine::Random pick(seed);
      Node* previous = nullptr;
      for (int step = 0; step < 4; ++step) {
        nav->Flush();
        Node* current = wg->currentRoom->transform.get();
        const Vec3 from = SpawnOf(current);
        std::vector<Node*> onward;
        for (auto& r : wg->generatedRooms) {
          Node* room = r->transform.get();
          if (!room || !room->activeInHierarchy() || room == current) continue;
          engine::NavPath path;
          const Vec3 to = SpawnOf(room);
          EXPECT_TRUE(nav->CalculatePath(from, to, 1, path) && path.complete)
              << name << " step " << step << ": from " << current->name() << " to " << room->name();
          if (room != previous) onward.push_back(room);
        }
        ASSERT_FALSE(onward.empty()) << name;
        // On into a neighbour, never back, so every step brings new rooms.
        previous = current;
        Node* next = onward[pick.Range(0, static_cast<int>(onward.size()))];
        game.player()->SetPosition(SpawnOf(next) + Vec3(0, 1, 0));
        for (int i = 0; i < 10 && wg->currentRoom->transform.get() != next; ++i) game.Frames(1);
        ASSERT_EQ(wg->currentRoom->transform.get(), next) << name;
      }
    }
}

}  // namespace
