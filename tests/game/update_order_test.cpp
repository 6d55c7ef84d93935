// The real scene's components run each step in the order the game's design lists: input and the
// run flag, the interaction ray and meters, the room check, the level's rules, the entities.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "entities/entity.h"
#include "entities/entity_manager.h"
#include "game/real_game.h"
#include "player/player_movement.h"
#include "world/world_generator.h"

using namespace quarnel;

TEST(UpdateOrder, TheRealSceneRunsInputMetersRoomsRulesThenEntities) {
  testing_support::RealGame g{5};
  g.Play("Level 0");
  // An entity that wakes long after the managers still runs after the rules.
  engine::Node* player = &PlayerMovement::instance->node();
  engine::Node* clone = g.scene().Instantiate(*g.app->content().Template("entities/bacteria"), nullptr,
                                              player->position() + engine::Vec3(2, 0, 0), engine::Quat(1, 0, 0, 0));
  EntityManager::instance->AddEntity(clone, WorldGenerator::instance->currentRoom->transform.get());
  g.Frames(2);

  std::map<std::string, size_t> first;
  size_t firstEntity = SIZE_MAX, lastEntity = 0, index = 0;
  for (engine::Component* c : g.scene().AwakeInUpdateOrder()) {
    first.try_emplace(c->TypeName(), index);
    if (dynamic_cast<Entity*>(c)) {
      firstEntity = std::min(firstEntity, index);
      lastEntity = index;
    }
    ++index;
  }
  const char* expected[] = {"GameManager",       "InputManager",  "PlayerMovement", "GameMechanics",
                            "WorldGenerator",    "LevelEventManager", "EntityManager", "MissionManager",
                            "UIManager",         "AudioManager",  "LogMessageHandler"};
  for (size_t i = 0; i < std::size(expected); ++i) ASSERT_TRUE(first.count(expected[i])) << expected[i];
  for (size_t i = 1; i < std::size(expected); ++i)
    EXPECT_LT(first[expected[i - 1]], first[expected[i]]) << expected[i - 1] << " before " << expected[i];
  ASSERT_NE(firstEntity, SIZE_MAX) << "no entity awake";
  EXPECT_GT(firstEntity, first["LevelEventManager"]);
  EXPECT_LT(lastEntity, first["MissionManager"]);
  // Everything else (engine components, furnishing) comes after the game's own order.
  EXPECT_EQ(first["LogMessageHandler"], std::size(expected) - 1 + (lastEntity - firstEntity + 1));
}
