// Every doorway of every level's rooms can be walked through with the keys, from both sides:
// each open doorway of each variant, joined to a room that fits behind it as the maze joins
// them, walked along its centre line with "W" held.
#include <gtest/gtest.h>

#include <cmath>

#include "game/real_game.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

Vec3 Facing(int rotation) {
  const float a = glm::radians(static_cast<float>(rotation));
  return {std::sin(a), 0.f, std::cos(a)};
}

}  // namespace

TEST(DoorwayWalk, EveryDoorwayOfEveryLevelLetsThePlayerThroughBothWays) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start(level, 5)) << level;
    engine::Scene& scene = game.scene();
    Node* player = game.player();
    const Level& lv = WorldGenerator::instance->currentLevel;
    int doorways = 0;
    for (auto& room : lv.rooms)
      for (int v = 1; v < static_cast<int>(room->variants.size()); ++v) {
        const auto exits = WorldGenerator::CombinedExits(*room, v);
        for (size_t i = 0; i < exits.size(); ++i) {
          const Exitpoint& e = exits[i];
          if (e.variant != 0 && e.variant != v) continue;
          // The partner: the first room and variant that fits behind this exit, joined at the
          // exit the maze would pick.
          std::shared_ptr<const Room> other;
          int w = 0;
          for (auto& r : lv.rooms)
            for (int k = 1; k < static_cast<int>(r->variants.size()) && !other; ++k)
              if (VariantFits(r->variants[k], e.rotation)) other = r, w = k;
          ASSERT_TRUE(other) << level << ": nothing fits behind rotation " << e.rotation;
          const auto otherExits = WorldGenerator::CombinedExits(*other, w);
          const Exitpoint* join = nullptr;
          for (auto& x : otherExits)
            if (!join && x.rotation == (e.rotation + 180) % 360) join = &x;
          ASSERT_TRUE(join);

          // Far from the game's own maze, so nothing else stands in the way.
          const Vec3 base(5000.f, 0.f, 0.f);
          Node* a = scene.Instantiate(*room->gameObjects[v - 1], nullptr, base, engine::Quat(1, 0, 0, 0));
          Node* b = scene.Instantiate(*other->gameObjects[w - 1], nullptr, base + e.position - join->position,
                                      engine::Quat(1, 0, 0, 0));
          const Vec3 door = base + e.position;
          const Vec3 out = Facing(e.rotation);
          const std::string what = std::string(level) + " room " + std::to_string(room->ID) + "." +
                                   std::to_string(v) + " exit " + std::to_string(i) + " into room " +
                                   std::to_string(other->ID) + "." + std::to_string(w);
          for (const float way : {1.f, -1.f}) {
            // Start 1.5 units before the doorway, facing through it, and hold "W".
            player->SetPositionAndRotation(door - out * (1.5f * way) + Vec3(0, 0.95f, 0),
                                           engine::EulerDegrees({0, static_cast<float>(e.rotation) + (way > 0 ? 0 : 180), 0}));
            game.Frames(2);
            game.input().KeyDown("W");
            float past = -1.f;
            for (int f = 0; f < 120 && past < 1.2f; ++f) {
              game.Frames(1);
              past = glm::dot(player->position() - door, out) * way;
            }
            game.input().KeyUp("W");
            game.Frames(1);
            EXPECT_GE(past, 1.2f) << what << (way > 0 ? ", going out" : ", coming back")
                                  << ": stopped at " << past << " from the doorway";
          }
          scene.DestroyImmediate(a);
          scene.DestroyImmediate(b);
          ++doorways;
        }
      }
    EXPECT_GT(doorways, 0) << level;
  }
}
