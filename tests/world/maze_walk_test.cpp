// The real game, headless: start a game in each level and walk from room to room with the
// walking bot (the movement input only, never a teleport). The player passes the doorways, the
// maze grows ahead of the player and falls away behind, and no room is ever joined at a doorway
// walled up in its variant.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "game_base/layers.h"
#include "game/level_run.h"
#include "player/player_walker.h"
#include "entities/entity_manager.h"
#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

// Every placed room is joined at a doorway open in its variant, which faces back at the
// doorway of the room it serves and lies on it.
void ExpectJoinedAtOpenDoorways(const std::string& what) {
  const auto& rooms = WorldGenerator::instance->generatedRooms;
  for (auto& g : rooms) {
    if (!g->transform) continue;
    const auto exits = WorldGenerator::CombinedExits(*g->room, g->variant);
    if (exits.empty()) continue;
    ASSERT_LT(static_cast<size_t>(g->exit), exits.size()) << what;
    const Exitpoint& e = exits[g->exit];
    EXPECT_TRUE(e.variant == 0 || e.variant == g->variant)
        << what << ": room " << g->room->ID << "." << g->variant << " joined at exit " << g->exit
        << ", which is open only in variant " << e.variant;
    for (auto& o : rooms) {
      if (o == g || !o->transform) continue;
      const auto theirs = WorldGenerator::CombinedExits(*o->room, o->variant);
      for (size_t i = 0; i < theirs.size() && i < o->surroundingRooms.size(); ++i) {
        if (o->surroundingRooms[i].get() != g->transform.get() || g->surroundingRooms[g->exit].get() != o->transform.get())
          continue;
        EXPECT_EQ((theirs[i].rotation + 180) % 360, e.rotation) << what;
        EXPECT_LT(glm::length(o->transform->position() + theirs[i].position - g->transform->position() - e.position),
                  1e-3f)
            << what << ": room " << g->room->ID << "." << g->variant << "'s joining doorway lies off the one it serves";
      }
    }
  }
}

}  // namespace

TEST(MazeWalk, WalkingOnTheMazeGrowsAheadAndFallsAwayBehind) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"})
    for (uint64_t seed : {11, 12, 13}) {
      const std::string name = std::string(level) + " seed " + std::to_string(seed);
      testing_support::RealGame game;
      ASSERT_TRUE(game.Start(level, seed)) << name;
      engine::Scene& scene = game.scene();
      WorldGenerator* wg = WorldGenerator::instance;
      wg->currentLevel.entities.clear();  // the walk is about the rooms: nobody hunts
      if (EntityManager* em = EntityManager::instance) em->DeleteEntities(false);  // nor those already placed
      if (Node* crowd = LevelRun::levelRunEntities.get()) scene.Destroy(crowd);
      Node* rooms = scene.Find("Rooms");
      Node* player = game.player();
      ExpectJoinedAtOpenDoorways(name + " at the start");

      PlayerWalker walker(scene);
      engine::Random pick(seed);
      Node* previous = nullptr;
      size_t entered = 0, maxLive = 0;
      for (int leg = 0; leg < 6; ++leg) {
        auto current = wg->currentRoom;
        ASSERT_TRUE(current) << name;
        // Onward where there is a way on, back where there is none.
        std::vector<Node*> next;
        for (auto& s : current->surroundingRooms)
          if (s && s->activeInHierarchy() && s.get() != previous) next.push_back(s.get());
        if (next.empty() && previous && previous->activeInHierarchy()) next.push_back(previous);
        ASSERT_FALSE(next.empty()) << name << " leg " << leg << ": a room with no way on";
        Node* target = next[pick.Range(0, static_cast<int>(next.size()))];
        const Vec3 goal = target->child(0)->FindChild("Spawnpoint")->position();
        const double start = scene.time().gameTime;
        bool arrived = false;
        // Bounded by frames too: a paused game (a death) stands game time still.
        for (int frame = 0; !arrived && frame < 60 * 60 && scene.time().gameTime - start < 60.0; ++frame) {
          arrived = walker.Steer(goal);
          // Rooms may overlap (the maze is a graph, not a map): a path can cross another
          // room's floor, which becomes current and hides the one aimed at. The leg ends there.
          if (!arrived && !target->activeInHierarchy() && wg->currentRoom != current) arrived = true;
          if (!arrived) game.Frames(1);
        }
        walker.Release();
        ASSERT_TRUE(arrived) << name << " leg " << leg << ": stuck " << walker.Whereabouts();
        game.Frames(2);
        ASSERT_NE(wg->currentRoom, current) << name << " leg " << leg << ": walked in but the maze did not follow";
        // The room below the player is the current one.
        auto hit = engine::PhysicsWorld::Of(scene)->Raycast(player->position(), {0, -1, 0}, 3.f, layers::kRoomMask);
        ASSERT_TRUE(hit) << name << " leg " << leg;
        EXPECT_EQ(hit->node->parent()->parent(), wg->currentRoom->transform.get()) << name << " leg " << leg;
        ++entered;
        // The live rooms are the current one and the rooms behind its open doorways.
        size_t active = 0, keep = 1;
        for (auto& r : wg->generatedRooms) active += r->transform->activeSelf();
        for (auto& s : wg->currentRoom->surroundingRooms)
          if (s && s->parent() == rooms) ++keep;
        EXPECT_EQ(active, keep) << name << " leg " << leg;
        ExpectJoinedAtOpenDoorways(name + " leg " + std::to_string(leg));
        maxLive = std::max(maxLive, rooms->childCount());
        previous = current->transform.get();
      }
      EXPECT_EQ(entered, 6u) << name;
      EXPECT_LT(maxLive, 30u) << name << ": the maze must stay bounded";
      // Retired rooms are gone a few seconds later.
      game.Frames(11 * 60);
      EXPECT_EQ(scene.Find("DeletedRooms")->childCount(), 0u) << name;
    }
}
