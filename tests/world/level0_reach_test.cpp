// "Level 0" brings an entity in at the spawn point of a live room more than 35 units from the
// player, and a player who never moves stands on the first room's spawn point. So whatever room
// a game begins in, every room the maze can put behind its doorways must have its spawn point
// beyond that reach, or a player standing still is never hunted.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <map>

#include "game/level0.h"
#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

std::string Name(const Room& room, size_t variant) { return std::to_string(room.ID) + "." + std::to_string(variant); }

// Where each template's variant has its spawn point, from its root, read off a clone of it.
std::map<std::pair<const Room*, size_t>, Vec3> SpawnOffsets(engine::Scene& scene, const Level& level) {
  std::map<std::pair<const Room*, size_t>, Vec3> out;
  Node* bench = scene.CreateNode("Spawn offsets");
  for (auto& room : level.rooms)
    for (size_t v = 1; v < room->variants.size(); ++v) {
      const Node& source = *room->gameObjects[v - 1];
      Node* n = scene.Instantiate(source, bench, Vec3(0.f, -600.f, 0.f), source.localRotation());
      Node* spawn = n->Find(std::to_string(v) + "/Spawnpoint");
      if (!spawn) {
        ADD_FAILURE() << "room " << Name(*room, v) << " has no spawn point";
        continue;
      }
      out[{room.get(), v}] = spawn->position() - n->position();
    }
  scene.Destroy(bench);
  return out;
}

}  // namespace

// Every first room and variant, every doorway open in it, every template and variant that fits
// behind it, joined as the maze joins them.
TEST(LevelZeroReach, EveryRoomBehindAFirstRoomsDoorwaysHasItsSpawnPointBeyondTheRulesReach) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level 0", 1));
  const Level& level = WorldGenerator::instance->currentLevel;
  const auto offsets = SpawnOffsets(game.scene(), level);
  int pairs = 0;
  float nearest = 1e9f;
  std::string nearestPair;
  for (auto& first : level.rooms)
    for (size_t fv = 1; fv < first->variants.size(); ++fv) {
      const Vec3 start = offsets.at({first.get(), fv});
      for (const Exitpoint& door : WorldGenerator::CombinedExits(*first, static_cast<int>(fv))) {
        if (door.variant != 0 && door.variant != static_cast<int>(fv)) continue;
        bool served = false;
        for (auto& next : level.rooms)
          for (size_t nv = 1; nv < next->variants.size(); ++nv) {
            if (!VariantFits(next->variants[nv], door.rotation)) continue;
            const auto exits = WorldGenerator::CombinedExits(*next, static_cast<int>(nv));
            const Exitpoint* join = &exits.front();
            for (auto& e : exits)
              if (e.rotation == (door.rotation + 180) % 360) {
                join = &e;
                break;
              }
            const Vec3 root = door.position - join->position;
            const float d = glm::distance(root + offsets.at({next.get(), nv}), start);
            const std::string pair = "first room " + Name(*first, fv) + ", its doorway at (" +
                                     std::to_string(door.position.x) + ", " + std::to_string(door.position.z) +
                                     ") behind which room " + Name(*next, nv);
            EXPECT_GT(d, Level0::kMinSpawnDistance) << pair << ": spawn points " << d << " units apart";
            served = true;
            ++pairs;
            if (d < nearest) nearest = d, nearestPair = pair;
          }
        EXPECT_TRUE(served) << "nothing fits behind a doorway of room " << Name(*first, fv);
      }
    }
  std::printf("Level 0: %d pairs of a first room and a room behind it; the nearest spawn points %.1f units apart (%s)\n",
              pairs, nearest, nearestPair.c_str());
}

// The same seen in real game starts: the player stands on the spawn point and the rule finds a
// live room far enough, for every seed tried.
TEST(LevelZeroReach, EveryGameStartHasALiveSpawnPointBeyondTheRulesReach) {
  for (uint64_t seed = 1; seed <= 16; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start("Level 0", seed));
    const Vec3 player = game.player()->position();
    auto& current = *WorldGenerator::instance->currentRoom;
    int neighbours = 0;
    for (auto& slot : current.surroundingRooms) {
      if (!slot) continue;
      ++neighbours;
      const float d = glm::distance(slot->child(0)->FindChild("Spawnpoint")->position(), player);
      EXPECT_GT(d, Level0::kMinSpawnDistance) << slot->Path() << " behind room " << current.room->ID << "."
                                              << current.variant;
    }
    EXPECT_GT(neighbours, 0);
    EXPECT_NE(Level0::FarSpawnpoint(nullptr), nullptr) << "the level's own rule finds no room";
  }
}
