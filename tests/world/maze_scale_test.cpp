// The real maze walked with the walking bot (the movement input only, never a teleport), in the
// levels where entities hunt: the live rooms reach far enough for the entity rules to fire. An
// inactive entity comes back only 30 units or more from the player, "Level 0" brings one in at
// a spawn point more than 35 units away, and Level Run's crowd starts 50 units behind the
// player, down the corridor the player came along.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "engine/core/component.h"
#include "engine/core/random.h"
#include "engine/physics/physics_world.h"
#include "entities/entity.h"
#include "game_base/layers.h"
#include "game/level0.h"
#include "game/level_run.h"
#include "player/player_walker.h"
#include "entities/entity_manager.h"
#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

// Runs a callback in every physics step.
struct StepProbe : engine::Behaviour<StepProbe> {
  std::function<void()> onStep;
  void FixedUpdate() override {
    if (onStep) onStep();
  }
};

// The farthest spawn point of a live room (the node "Spawnpoint" under each active room's
// first child, as the "Level 0" rule looks for one).
float FarthestLiveSpawn(engine::Scene& scene, const Vec3& from) {
  float best = 0.f;
  for (Node* r : scene.Find("Rooms")->children()) {
    if (!r->activeSelf() || r->pendingDestroy() || r->childCount() == 0) continue;
    if (Node* s = r->child(0)->FindChild("Spawnpoint")) best = std::max(best, glm::length(s->position() - from));
  }
  return best;
}

struct WalkFigures {
  int legs = 0, steps = 0, farSteps = 0, reappearSteps = 0, ruleMisses = 0;
  float nearest = 1e9f, farthest = 0.f;
  void Add(const WalkFigures& o) {
    legs += o.legs, steps += o.steps, farSteps += o.farSteps, reappearSteps += o.reappearSteps;
    ruleMisses += o.ruleMisses;
    nearest = std::min(nearest, o.nearest), farthest = std::max(farthest, o.farthest);
  }
};

// Walks `legs` rooms on from the first one, each time to the spawn point of a live neighbour
// (not the one just left, when there is another), measuring in every physics step how far the
// farthest live spawn point lies.
WalkFigures WalkTheMaze(const char* level, uint64_t seed, int legs, float* atStart) {
  WalkFigures f;
  testing_support::RealGame game;
  if (!game.Start(level, seed)) return f;
  engine::Scene& scene = game.scene();
  WorldGenerator* wg = WorldGenerator::instance;
  wg->currentLevel.entities.clear();  // nobody hunts the walker: the walk is about the rooms
  if (EntityManager* em = EntityManager::instance) em->DeleteEntities(false);  // nor those already placed
  Node* player = game.player();
  *atStart = FarthestLiveSpawn(scene, player->position());
  const bool levelZero = std::string(level) == "Level 0";
  auto* probe = scene.Find("Rooms")->AddComponent<StepProbe>();
  probe->onStep = [&] {
    if (GameManager::instance->gamePaused) return;
    const float d = FarthestLiveSpawn(scene, player->position());
    ++f.steps;
    f.farSteps += d > Level0::kMinSpawnDistance;
    f.reappearSteps += d >= Entity::kReappearUnits;
    f.nearest = std::min(f.nearest, d);
    f.farthest = std::max(f.farthest, d);
    // The level's own rule sees the same rooms.
    if (levelZero && (Level0::FarSpawnpoint(nullptr) != nullptr) != (d > Level0::kMinSpawnDistance)) ++f.ruleMisses;
  };
  const std::string name = std::string(level) + " seed " + std::to_string(seed);
  engine::Random pick(seed * 7 + 1);
  Node* previous = nullptr;
  PlayerWalker walker(scene);
  for (int leg = 0; leg < legs; ++leg) {
    auto current = wg->currentRoom;
    std::vector<Node*> next;
    for (auto& s : current->surroundingRooms)
      if (s && s->activeInHierarchy() && s.get() != previous) next.push_back(s.get());
    if (next.empty() && previous && previous->activeInHierarchy()) next.push_back(previous);
    if (next.empty()) {
      ADD_FAILURE() << name << " leg " << leg << ": a room with no way on";
      break;
    }
    Node* target = next[pick.Range(0, static_cast<int>(next.size()))];
    const Vec3 goal = target->child(0)->FindChild("Spawnpoint")->position();
    bool reached = false;
    const double start = scene.time().gameTime;
    // Bounded by frames too: a paused game (a death) stands game time still.
    for (int frame = 0; !reached && frame < 60 * 60 && scene.time().gameTime - start < 60.0; ++frame) {
      reached = walker.Steer(goal);
      // The maze is a graph, not a map: rooms may overlap, and a path into one can cross the
      // floor of another, which then becomes the current room and hides the one aimed at. The
      // leg ends there, in the room the walk led into.
      if (!reached && !target->activeInHierarchy() && wg->currentRoom != current) reached = true;
      if (!reached) game.Frames(1);
    }
    walker.Release();
    if (!reached) {
      ADD_FAILURE() << name << " leg " << leg << ": did not reach " << target->Path() << " by walking; stuck "
                    << walker.Whereabouts();
      break;
    }
    game.Frames(2);
    previous = current->transform.get();
    ++f.legs;
  }
  probe->onStep = nullptr;
  return f;
}

}  // namespace

TEST(MazeScale, WalkingOnTheLiveRoomsReachFarEnoughForEntitiesToComeAndReappear) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7"}) {
    WalkFigures all;
    std::string starts;
    for (uint64_t seed : {1, 2, 3}) {
      float atStart = 0.f;
      const WalkFigures f = WalkTheMaze(level, seed, 6, &atStart);
      EXPECT_EQ(f.legs, 6) << level << " seed " << seed;
      all.Add(f);
      starts += " " + std::to_string(static_cast<int>(atStart + 0.5f));
    }
    ASSERT_GT(all.steps, 0) << level;
    const double far = static_cast<double>(all.farSteps) / all.steps;
    const double reappear = static_cast<double>(all.reappearSteps) / all.steps;
    std::printf("%s: farthest live spawn point at the start (seeds 1-3):%s units; walking %d rooms in %d steps, "
                "one beyond 35 units in %.0f%% of them, at 30 or more in %.0f%%, the farthest ranged %.1f to %.1f\n",
                level, starts.c_str(), all.legs, all.steps, far * 100, reappear * 100, all.nearest, all.farthest);
    EXPECT_GE(far, 0.5) << level << ": an entity brought in must find a far room most of the time";
    EXPECT_GE(reappear, 0.5) << level << ": a parked entity must find a place far enough to come back";
    EXPECT_EQ(all.ruleMisses, 0) << level << ": the level's own rule disagrees with the measure";
  }
}

// "Level 0"'s own rule, due from the start, brings a Bacteria in at a live spawn point beyond
// 35 units while the player walks on, whatever the seed.
TEST(MazeScale, LevelZerosRuleBringsABacteriaInFromAfar) {
  for (uint64_t seed : {1, 2, 3, 4}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start("Level 0", seed));
    engine::Scene& scene = game.scene();
    WorldGenerator::instance->currentLevel.entitySpawnrate = 0;  // only the rule brings one in
    Level0::bacteriaSpawn = 0;
    Node* player = game.player();
    Node* entities = scene.Find("Entities");
    float broughtAt = -1.f;
    auto* probe = scene.Find("Rooms")->AddComponent<StepProbe>();
    probe->onStep = [&] {
      if (broughtAt < 0.f && entities->childCount() > 0)
        broughtAt = glm::length(entities->child(0)->position() - player->position());
    };
    PlayerWalker walker(scene);
    Node* previous = nullptr;
    for (int leg = 0; leg < 4 && broughtAt < 0.f; ++leg) {
      auto current = WorldGenerator::instance->currentRoom;
      Node* target = nullptr;
      for (auto& s : current->surroundingRooms)
        if (!target && s && s->activeInHierarchy() && s.get() != previous) target = s.get();
      ASSERT_TRUE(target);
      const Vec3 goal = target->child(0)->FindChild("Spawnpoint")->position();
      const double start = scene.time().gameTime;
      for (int frame = 0; frame < 60 * 60 && broughtAt < 0.f && !walker.Steer(goal) && scene.time().gameTime - start < 60.0; ++frame)
        game.Frames(1);
      previous = current->transform.get();
    }
    probe->onStep = nullptr;
    ASSERT_GE(broughtAt, 0.f) << "no Bacteria brought in over four rooms of walking";
    EXPECT_GT(broughtAt, Level0::kMinSpawnDistance);
  }
}

// The crowd of Level Run starts 50 units behind the player, inside the live corridor behind it
// (not out in the void beyond the rooms).
TEST(MazeScale, LevelRunsCrowdStartsFiftyUnitsBackDownTheCorridor) {
  for (uint64_t seed : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start("Level Run", seed));
    Node* group = LevelRun::levelRunEntities.get();
    ASSERT_TRUE(group);
    Node* player = game.player();
    const Vec3 eye = player->position();
    const Vec3 crowd(LevelRun::kGroupStartX, eye.y, eye.z);
    EXPECT_GE(glm::length(crowd - eye), 50.f);
    EXPECT_LE(glm::length(crowd - eye), 53.f);
    EXPECT_LT(player->forward().x, -0.99f) << "the player faces away from the crowd";
    auto* physics = engine::PhysicsWorld::Of(game.scene());
    auto floor = physics->Raycast(crowd, {0, -1, 0}, 3.f, layers::kRoomMask);
    ASSERT_TRUE(floor) << "no room's floor under the crowd's start";
    Node* room = floor->node->parent()->parent();
    EXPECT_TRUE(room->activeInHierarchy()) << room->Path();
    // In the room behind the first one, so it comes down the chase's own corridor (whose
    // partitions and obstacles may hide it until it is close).
    EXPECT_NE(room, WorldGenerator::instance->currentRoom->transform.get());
    EXPECT_GT(room->position().x, 0.f);
  }
}
