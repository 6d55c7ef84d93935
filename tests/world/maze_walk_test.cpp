// The real game, headless: start a game and walk from room to room; the maze grows ahead of
// the player and falls away behind.
#include <gtest/gtest.h>

#include "engine/app/app.h"
#include "engine/app/engine_setup.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "game/game_manager.h"
#include "game_setup.h"
#include "test_support.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;

TEST(MazeWalk, TheMazeGrowsAheadAndShrinksBehind) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    engine::AppOptions o;
    o.headless = true;
    o.seed = 11;
    o.contentDir = std::string(QUARNEL_SOURCE_DIR) + "/content";
    o.profilePath = (testing_support::TempDir("maze") / "profile.json").string();
    engine::App app(o);
    engine::SetUpEngine(app);
    SetUpGame(app);
    ASSERT_EQ(app.Boot(), 0);
    engine::Scene& scene = app.scene();
    app.prefs().SetString("Selected Level", level);
    GameManager::instance->ChangeLevelProperties(level, false);
    GameManager::instance->StartNewGame();
    for (int i = 0; i < 70; ++i) app.RunFrame();
    WorldGenerator* wg = WorldGenerator::instance;
    ASSERT_FALSE(GameManager::instance->gamePaused) << level;
    ASSERT_EQ(wg->currentLevel.levelNumber, level);
    Node* player = scene.Find("Player");
    Node* rooms = scene.Find("Rooms");

    size_t entered = 0, maxLive = 0;
    engine::Random pick(3);
    for (int move = 0; move < 25; ++move) {
      auto current = wg->currentRoom;
      ASSERT_TRUE(current) << level;
      std::vector<Node*> next;
      for (auto& s : current->surroundingRooms)
        if (s && s->activeInHierarchy()) next.push_back(s.get());
      ASSERT_FALSE(next.empty()) << level << ": a room with no way on";
      Node* target = next[pick.Range(0, static_cast<int>(next.size()))];
      Node* spawn = target->child(0)->FindChild("Spawnpoint");
      player->SetPosition(spawn->position() + engine::Vec3(0, 1.f, 0));
      for (int i = 0; i < 3; ++i) app.RunFrame();
      // Rooms may overlap in space (the maze is a graph, not a map): where two floors lie on
      // top of each other the room found below the player is the one the ray meets first.
      if (wg->currentRoom->transform.get() != target) {
        auto hit = engine::PhysicsWorld::Of(scene)->Raycast(player->position(), {0, -1, 0}, 3.f,
                                                            engine::Layers::Mask({"Room"}));
        ASSERT_TRUE(hit) << level << " move " << move;
        ASSERT_EQ(hit->node->parent()->parent(), wg->currentRoom->transform.get()) << level << " move " << move;
      }
      ++entered;
      // Right after a change the live rooms are the current one and its neighbours.
      size_t active = 0;
      for (auto& r : wg->generatedRooms) active += r->transform->activeSelf();
      size_t neighbours = 1;
      for (auto& s : wg->currentRoom->surroundingRooms)
        if (s && s->parent() == rooms) ++neighbours;
      EXPECT_EQ(active, neighbours) << level << " move " << move;
      maxLive = std::max(maxLive, rooms->childCount());
    }
    EXPECT_EQ(entered, 25u);
    EXPECT_LT(maxLive, 30u) << level << ": the maze must stay bounded";
    // Retired rooms are gone a few seconds later.
    for (int i = 0; i < 11 * 60; ++i) app.RunFrame();
    EXPECT_EQ(scene.Find("DeletedRooms")->childCount(), 0u) << level;
  }
}
