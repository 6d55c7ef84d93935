// The walkable data prepared for every room variant of every level walks as the tiles built
// from the same rooms' colliders: through each open doorway, joined to a room that fits behind
// it as the maze joins them, both ways, with paths of the same length.
#include <gtest/gtest.h>

#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_room.h"
#include "game/real_game.h"
#include "world/room_navigation.h"
#include "world/world_generator.h"

using namespace quarnel;
using engine::Node;
using engine::Vec3;

namespace {

Vec3 Facing(int rotation) {
  const float a = glm::radians(static_cast<float>(rotation));
  return {std::sin(a), 0.f, std::cos(a)};
}

// A complete path from `from` that ends at `to`, or -1.
float PathLength(engine::NavMeshWorld& nav, const Vec3& from, const Vec3& to) {
  engine::NavPath p;
  if (!nav.CalculatePath(from, to, engine::kNavWalkableArea, p) || !p.complete) return -1.f;
  if (glm::distance(p.corners.back(), to) > 0.3f) return -1.f;
  return p.length();
}

}  // namespace

TEST(RoomNavigation, EveryDoorwayWalksOnPreparedDataAsOnBuiltTiles) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start(level, 5)) << level;
    engine::Scene& scene = game.scene();
    auto* nav = engine::NavMeshWorld::Of(scene);
    ASSERT_NE(nav, nullptr);
    const Level& lv = WorldGenerator::instance->currentLevel;
    RoomNavigation prepared;
    prepared.Prepare(lv, nav->settings());
    int doorways = 0;
    for (auto& room : lv.rooms)
      for (int v = 1; v < static_cast<int>(room->variants.size()); ++v) {
        const auto exits = WorldGenerator::CombinedExits(*room, v);
        for (size_t i = 0; i < exits.size(); ++i) {
          const Exitpoint& e = exits[i];
          if (e.variant != 0 && e.variant != v) continue;
          std::shared_ptr<const Room> other;
          int w = 0;
          for (auto& r : lv.rooms)
            for (int k = 1; k < static_cast<int>(r->variants.size()) && !other; ++k)
              if (VariantFits(r->variants[k], e.rotation)) other = r, w = k;
          ASSERT_TRUE(other);
          // Kept: `join` points into it for the rest of the pair's check.
          const std::vector<Exitpoint> otherExits = WorldGenerator::CombinedExits(*other, w);
          const Exitpoint* join = nullptr;
          for (auto& x : otherExits)
            if (!join && x.rotation == (e.rotation + 180) % 360) join = &x;
          ASSERT_TRUE(join);
          const std::string what = std::string(level) + " room " + std::to_string(room->ID) + "." + std::to_string(v) +
                                   " exit " + std::to_string(i) + " into room " + std::to_string(other->ID) + "." +
                                   std::to_string(w);
          SCOPED_TRACE(what);

          // The pair twice, far from the game's maze and from each other: once built from its
          // colliders, once placed from prepared data (an odd offset, off any tile grid).
          const Node& ta = *room->gameObjects[v - 1];
          const Node& tb = *other->gameObjects[w - 1];
          const Vec3 builtBase(5000.f, 0.f, 0.f), preparedBase(-5000.3f, 0.f, 3000.7f);
          const Vec3 bOffset = e.position - join->position;
          std::vector<Node*> placed;
          placed.push_back(scene.Instantiate(ta, nullptr, builtBase, engine::Quat(1, 0, 0, 0)));
          placed.push_back(scene.Instantiate(tb, nullptr, builtBase + bOffset, engine::Quat(1, 0, 0, 0)));
          for (auto [t, at] : {std::pair{&ta, preparedBase}, std::pair{&tb, preparedBase + bOffset}}) {
            auto data = prepared.DataOf(*t);
            ASSERT_TRUE(data) << "not prepared";
            auto copy = t->CloneTree();
            copy->AddComponent<engine::NavRoom>();
            Node* n = scene.Place(std::move(copy), nullptr, at, engine::Quat(1, 0, 0, 0));
            n->GetComponent<engine::NavRoom>()->Set(data, {});
            placed.push_back(n);
          }
          game.Frames(1);
          nav->Flush();

          // A point on the floor on either side of the doorway, found on the built tiles.
          const Vec3 out = Facing(e.rotation);
          const auto inA = nav->SamplePosition(builtBase + e.position - out * 2.5f, 2.f, engine::kNavWalkableArea);
          const auto inB = nav->SamplePosition(builtBase + e.position + out * 2.5f, 2.f, engine::kNavWalkableArea);
          ASSERT_TRUE(inA && inB) << "no floor beside the doorway";
          const Vec3 a = *inA - builtBase, b = *inB - builtBase;
          for (bool outward : {true, false}) {
            const Vec3 from = outward ? a : b, to = outward ? b : a;
            const float built = PathLength(*nav, builtBase + from, builtBase + to);
            const float fromPrepared = PathLength(*nav, preparedBase + from, preparedBase + to);
            ASSERT_GT(built, 0.f) << (outward ? "out" : "in") << ": no way on the built tiles";
            ASSERT_GT(fromPrepared, 0.f) << (outward ? "out" : "in") << ": no way on the prepared data";
            EXPECT_NEAR(fromPrepared, built, 0.05f * built + 0.15f) << (outward ? "out" : "in");
          }
          for (Node* n : placed) scene.Destroy(n);
          game.Frames(1);
          ++doorways;
        }
      }
    EXPECT_GT(doorways, 0) << level;
  }
}
