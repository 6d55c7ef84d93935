// "Level 0" in the real game, headless: the deadline's action brings an entity in far from the
// player, sets a Bacteria on the player, leaves other species alone and clears away an inactive
// entity; a Bacteria brought to a room that has just moved finds the mesh at its first step.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "entities/bacteria.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "entities/entity_manager.h"
#include "entities/entity_scripting.h"
#include "entities/smiler.h"
#include "game/level0.h"
#include "game/level_event_manager.h"
#include "game/real_game.h"
#include "player/player_movement.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

struct LevelZero : ::testing::Test {
  testing_support::RealGame g{5};
  Node* entities = nullptr;
  Node* player = nullptr;

  void SetUp() override {
    g.Play("Level 0");
    EntityManager::instance->DeleteEntities(true);
    g.Frames(1);
    entities = g.scene().Find("Entities");
    player = &PlayerMovement::instance->node();
    ASSERT_EQ(entities->childCount(), 0u);
    ASSERT_STREQ(LevelEventManager::instance->level->ClassName(), "Level0");
  }
  // The deadline falls due at the next step.
  static int DueNow() { return Level0::bacteriaSpawn = static_cast<int>(GameManager::GetPlaytime()); }
  // An entity of the level's cast in the player's room, started and registered.
  Node* Add(const char* id) {
    Node* clone = g.scene().Instantiate(*g.app->content().Template(id), nullptr, player->position() + Vec3(2, 0, 0),
                                        engine::Quat(1, 0, 0, 0));
    EntityManager::instance->AddEntity(clone, WorldGenerator::instance->currentRoom->transform.get());
    g.Frames(1);
    return clone;
  }
  // A live neighbour of the player's room, moved so its spawn point lies 60 units off.
  Node* SendARoomFarAway() {
    for (auto& s : WorldGenerator::instance->currentRoom->surroundingRooms)
      if (s && s->activeSelf()) {
        s->SetPosition(s->position() + Vec3(60, 0, 0));
        return s.get();
      }
    return nullptr;
  }
  static void ExpectRescheduledFrom(int due) {
    EXPECT_GE(Level0::bacteriaSpawn, due + 60);
    EXPECT_LE(Level0::bacteriaSpawn, due + 119);
  }
};

}  // namespace

TEST_F(LevelZero, TheFirstDeadlineFallsInTheThirdOrFourthMinute) {
  EXPECT_GE(Level0::bacteriaSpawn, 120);
  EXPECT_LE(Level0::bacteriaSpawn, 239);
}

TEST_F(LevelZero, WithNoEntityOneComesInBeyond35UnitsOrTheActionWaitsForARoom) {
  const int due = DueNow();
  // Every live room is drawn in to 20 units above the player (out of reach of the downward ray
  // that tells the player's room): none lies beyond 35 units, and the action retries every step.
  Node* current = WorldGenerator::instance->currentRoom->transform.get();
  for (Node* room : g.scene().Find("Rooms")->children())
    if (room->activeSelf() && room != current)
      room->SetPosition(room->position() + player->position() + Vec3(0, 20, 0) -
                        room->child(0)->FindChild("Spawnpoint")->position());
  g.Steps(20);
  EXPECT_EQ(entities->childCount(), 0u);
  EXPECT_EQ(Level0::bacteriaSpawn, due) << "no room qualified: not rescheduled";
  Node* far = SendARoomFarAway();
  ASSERT_NE(far, nullptr);
  g.Steps(1);
  ASSERT_EQ(entities->childCount(), 1u);
  Node* brought = entities->child(0);
  EXPECT_GT(glm::distance(brought->position(), player->position()), 35.f);
  EXPECT_LT(glm::distance(brought->position(), far->child(0)->FindChild("Spawnpoint")->position()), 1.5f)
      << "at the far room's spawn point";
  ExpectRescheduledFrom(due);
}

TEST_F(LevelZero, ABacteriaIsSetOnThePlayerAndOtherSpeciesAreLeftAlone) {
  Node* bacteria = Add("entities/bacteria");
  auto* b = bacteria->GetComponent<EntityBacteria>();
  ASSERT_NE(b, nullptr);
  b->gotoPlayer = false;
  b->followStartTime = 0.f;
  int due = DueNow();
  g.Steps(1);
  EXPECT_TRUE(b->gotoPlayer);
  EXPECT_NEAR(b->followStartTime, g.scene().time().gameTime, 0.05);
  ExpectRescheduledFrom(due);

  EntityManager::instance->DeleteEntities(false);
  g.Frames(1);
  Node* smiler = Add("entities/smiler");
  ASSERT_NE(smiler->GetComponent<EntitySmiler>(), nullptr);
  due = DueNow();
  g.Steps(1);
  EXPECT_EQ(entities->child(0), smiler) << "it stays";
  EXPECT_EQ(entities->childCount(), 1u) << "and nothing is brought in beside it";
  ExpectRescheduledFrom(due);
}

TEST_F(LevelZero, AnInactiveFirstEntityIsClearedAndTheActionRunsAgainNextStep) {
  Node* parked = Add("entities/bacteria");
  Node* second = Add("entities/bacteria");
  parked->SetActive(false);
  auto* b = second->GetComponent<EntityBacteria>();
  b->gotoPlayer = false;
  const engine::NodeRef parkedRef(parked);
  const int due = DueNow();
  g.Steps(1);
  EXPECT_FALSE(parkedRef) << "destroyed";
  EXPECT_EQ(entities->child(0), second);
  EXPECT_EQ(Level0::bacteriaSpawn, due) << "not rescheduled";
  EXPECT_FALSE(b->gotoPlayer);
  g.Steps(1);
  EXPECT_TRUE(b->gotoPlayer) << "the action ran again on the next step, now on the second";
  ExpectRescheduledFrom(due);
}

// A headless game steps a virtual clock far faster than the tile workers keep up on a busy
// machine; were the tiles a frame changed not in the mesh when it ends, a Bacteria brought to a
// room that just moved would wait off the mesh for however many frames the workers lag.
TEST_F(LevelZero, ABacteriaBroughtToARoomThatJustMovedTakesTheSlotAtItsFirstStep) {
  Node* far = SendARoomFarAway();
  ASSERT_NE(far, nullptr);
  g.Frames(1);
  auto* nav = engine::NavMeshWorld::Of(g.scene());
  EXPECT_TRUE(nav->isUpToDate()) << "the moved room's tiles are in the mesh when the frame ends";
  std::string why;
  Node* bacteria = SpawnEntityAt(g.scene(), g.app->content(), "entities/bacteria",
                                 far->child(0)->FindChild("Spawnpoint")->position(), std::nullopt, &why);
  ASSERT_NE(bacteria, nullptr) << why;
  auto* b = bacteria->GetComponent<EntityBacteria>();
  g.Steps(1);
  EXPECT_TRUE(b->active) << "brought in over 30 units off";
  ASSERT_TRUE(b->agent);
  EXPECT_TRUE(b->agent->isOnNavMesh());
  EXPECT_EQ(EntityManager::instance->attackingEntity.get(), b);
}
