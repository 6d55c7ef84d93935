// The walkable data prepared for every room variant of every level walks as the tiles built
// from the same rooms' colliders: through each open doorway, joined to a room that fits behind
// it as the maze joins them, both ways, with paths of the same length.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_room.h"
#include "engine/nav/nav_room_cache.h"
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

// Every open doorway of the level's rooms, joined to a room that fits behind it, walks both ways
// on the data `dataOf` gives as on tiles built from the same colliders; `doorways` counts them.
void CheckDoorways(testing_support::RealGame& game, const char* level,
                   const std::function<std::shared_ptr<const engine::NavRoomData>(const Node&)>& dataOf, int& doorways) {
  engine::Scene& scene = game.scene();
  auto* nav = engine::NavMeshWorld::Of(scene);
  ASSERT_NE(nav, nullptr);
  const Level& lv = WorldGenerator::instance->currentLevel;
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
            auto data = dataOf(*t);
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
}

}  // namespace

TEST(RoomNavigation, EveryDoorwayWalksOnPreparedDataAsOnBuiltTiles) {
  for (const char* level : {"Level 0", "Level 0.1", "Level 0.7", "Level Run"}) {
    testing_support::RealGame game;
    ASSERT_TRUE(game.Start(level, 5)) << level;
    auto* nav = engine::NavMeshWorld::Of(game.scene());
    ASSERT_NE(nav, nullptr);
    RoomNavigation prepared;
    prepared.Prepare(WorldGenerator::instance->currentLevel, nav->settings());
    int doorways = 0;
    CheckDoorways(game, level, [&](const Node& t) { return prepared.DataOf(t); }, doorways);
    EXPECT_GT(doorways, 0) << level;
  }
}

namespace {

void ExpectSameData(const engine::NavRoomData& a, const engine::NavRoomData& b) {
  EXPECT_EQ(a.tile, b.tile);  // byte for byte
  EXPECT_EQ(a.polyCount, b.polyCount);
  EXPECT_EQ(a.polyCover, b.polyCover);
  EXPECT_EQ(a.covers, b.covers);
  EXPECT_EQ(a.bounds.min, b.bounds.min);
  EXPECT_EQ(a.bounds.max, b.bounds.max);
  EXPECT_EQ(a.error, b.error);
}

std::vector<unsigned char> ReadAll(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void WriteAll(const std::filesystem::path& f, const std::vector<unsigned char>& bytes) {
  std::ofstream(f, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The cache folder gives back exactly what preparing gives; files damaged in any of the ways a
// disk or another program could are refused, prepared again and rewritten, and the rooms placed
// from that data still walk through every doorway.
TEST(RoomNavigation, CachedDataIsThePreparedDataAndDamagedFilesAreRebuilt) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level 0", 5));
  auto* nav = engine::NavMeshWorld::Of(game.scene());
  ASSERT_NE(nav, nullptr);
  const Level& lv = WorldGenerator::instance->currentLevel;
  std::vector<const Node*> ordinary, special;
  for (const auto& o : lv.roomObjects)
    for (const auto& look : o->gameObjects) ordinary.push_back(look.get());
  for (const auto& o : lv.specialRoomObjects)
    for (const auto& look : o->gameObjects) special.push_back(look.get());
  std::vector<const Node*> templates;
  std::vector<engine::NavRoomPlan> plans;
  for (const auto& room : lv.rooms)
    for (size_t v = 0; v < room->gameObjects.size(); ++v) {
      engine::NavRoomPlan plan;
      std::string why;
      ASSERT_TRUE(RoomNavigation::PlanOf(*room->gameObjects[v], static_cast<int>(v) + 1, ordinary, special, nav->settings(),
                                         plan, why))
          << why;
      templates.push_back(room->gameObjects[v].get());
      plans.push_back(std::move(plan));
    }
  std::vector<const engine::NavRoomPlan*> planPtrs;
  std::vector<std::shared_ptr<const engine::NavRoomData>> fresh;
  for (const auto& p : plans) {
    planPtrs.push_back(&p);
    fresh.push_back(engine::PrepareNavRoom(nav->settings(), p));
  }
  ASSERT_GE(plans.size(), 4u);

  // The tests' own cache folder (set for every test run), never the user's.
  const char* root = std::getenv("XDG_CACHE_HOME");
  const auto folder = (root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path()) /
                      ("nav-damage-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  {
    engine::NavRoomCache cold(folder);
    const auto made = cold.PrepareAll(nav->settings(), planPtrs);
    EXPECT_EQ(cold.stats().prepared, static_cast<int>(plans.size()));
    for (size_t i = 0; i < plans.size(); ++i) ExpectSameData(*made[i], *fresh[i]);
  }
  {
    engine::NavRoomCache warm(folder);
    const auto read = warm.PrepareAll(nav->settings(), planPtrs);
    EXPECT_EQ(warm.stats().read, static_cast<int>(plans.size()));
    EXPECT_EQ(warm.stats().prepared, 0);
    for (size_t i = 0; i < plans.size(); ++i) ExpectSameData(*read[i], *fresh[i]);
  }

  // Each file damaged one way, in turn.
  using Damage = std::function<void(std::vector<unsigned char>&)>;
  const std::vector<std::pair<const char*, Damage>> damages = {
      {"cut to half", [](auto& b) { b.resize(b.size() / 2); }},
      {"cut to a few bytes", [](auto& b) { b.resize(10); }},
      {"empty", [](auto& b) { b.clear(); }},
      {"last byte flipped", [](auto& b) { b.back() ^= 0x40; }},
      {"a byte in the tile flipped", [](auto& b) { b[b.size() / 2] ^= 0x01; }},
      {"the key flipped", [](auto& b) { b[13] ^= 0x80; }},
      {"another format version",
       [](auto& b) {
         const uint32_t other = engine::kNavRoomFormat + 1;
         std::memcpy(b.data() + 8, &other, sizeof other);
       }},
      {"another program's file", [](auto& b) { b.assign({'{', '"', 'a', '"', ':', '1', '}', '\n', 0, 0, 0, 0, 0, 0, 0, 0, 0}); }},
  };
  engine::NavRoomCache probe(folder);
  for (size_t i = 0; i < plans.size(); ++i) {
    const auto file = probe.FileOf(engine::NavRoomKey(nav->settings(), plans[i]));
    auto bytes = ReadAll(file);
    ASSERT_FALSE(bytes.empty());
    damages[i % damages.size()].second(bytes);
    WriteAll(file, bytes);
  }
  std::vector<std::shared_ptr<const engine::NavRoomData>> rebuilt;
  {
    engine::NavRoomCache damaged(folder);
    rebuilt = damaged.PrepareAll(nav->settings(), planPtrs);
    EXPECT_EQ(damaged.stats().rejected, static_cast<int>(plans.size()));
    EXPECT_EQ(damaged.stats().prepared, static_cast<int>(plans.size()));
    for (size_t i = 0; i < plans.size(); ++i) {
      SCOPED_TRACE(damages[i % damages.size()].first);
      ExpectSameData(*rebuilt[i], *fresh[i]);
    }
  }
  {
    engine::NavRoomCache again(folder);  // the files were written anew
    again.PrepareAll(nav->settings(), planPtrs);
    EXPECT_EQ(again.stats().read, static_cast<int>(plans.size()));
  }
  int doorways = 0;
  CheckDoorways(
      game, "Level 0",
      [&](const Node& t) -> std::shared_ptr<const engine::NavRoomData> {
        for (size_t i = 0; i < templates.size(); ++i)
          if (templates[i] == &t) return rebuilt[i];
        return nullptr;
      },
      doorways);
  EXPECT_GT(doorways, 0);
  std::filesystem::remove_all(folder);
}

// A file whose checksum holds but whose contents are not what a room could have (written by a
// faulty build, or on purpose) is refused before the tile reaches Detour.
TEST(RoomNavigation, CacheFilesWithAWholeChecksumAreStillChecked) {
  auto good = std::make_shared<engine::NavRoomData>();
  // A tile of one triangle, made the way Detour lays it out.
  {
    dtMeshHeader h{};
    h.magic = DT_NAVMESH_MAGIC;
    h.version = DT_NAVMESH_VERSION;
    h.polyCount = 1;
    h.vertCount = 3;
    std::vector<unsigned char> tile(dtAlign4(sizeof h) + dtAlign4(sizeof(float) * 9) + dtAlign4(sizeof(dtPoly)), 0);
    std::memcpy(tile.data(), &h, sizeof h);
    dtPoly p{};
    p.vertCount = 3;
    p.verts[0] = 0, p.verts[1] = 1, p.verts[2] = 2;
    std::memcpy(tile.data() + dtAlign4(sizeof h) + dtAlign4(sizeof(float) * 9), &p, sizeof p);
    good->tile = tile;
  }
  good->polyCount = 1;
  good->polyCover = {0};
  good->covers = {{{0, 1u}}};
  std::string why;
  ASSERT_TRUE(engine::ParseNavRoom(engine::SerializeNavRoom(*good, 7), 7, 1, why)) << why;

  using Change = std::function<void(engine::NavRoomData&)>;
  const std::vector<std::pair<const char*, Change>> bad = {
      {"Detour's magic", [](auto& d) { d.tile[0] ^= 1; }},
      {"a tile longer than its parts", [](auto& d) { d.tile.resize(d.tile.size() + 4); }},
      {"a vertex the tile lacks",
       [](auto& d) {
         dtPoly p;
         const size_t at = dtAlign4(sizeof(dtMeshHeader)) + dtAlign4(sizeof(float) * 9);
         std::memcpy(&p, d.tile.data() + at, sizeof p);
         p.verts[2] = 9;
         std::memcpy(d.tile.data() + at, &p, sizeof p);
       }},
      {"a cover the room lacks", [](auto& d) { d.polyCover = {3}; }},
      {"a slot the room lacks", [](auto& d) { d.covers = {{{4, 1u}}}; }},
      {"polygons unlike the tile's", [](auto& d) { d.polyCount = 2, d.polyCover = {0, 0}; }},
  };
  for (const auto& [what, change] : bad) {
    SCOPED_TRACE(what);
    engine::NavRoomData d = *good;
    change(d);
    EXPECT_FALSE(engine::ParseNavRoom(engine::SerializeNavRoom(d, 7), 7, 1, why));
  }
  EXPECT_FALSE(engine::ParseNavRoom(engine::SerializeNavRoom(*good, 7), 8, 1, why)) << "another key";
}

// Without builder threads a level's first game prepares only the rooms it places: the variants
// left for later are prepared on the spot when a room needs one, or a few at a time, each as
// preparing it up front would have, and each written to the cache folder.
TEST(RoomNavigation, VariantsLeftForLaterArePreparedWhenNeededOrAFewAtATime) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level 0.1", 5));
  auto* nav = engine::NavMeshWorld::Of(game.scene());
  ASSERT_NE(nav, nullptr);
  const Level& lv = WorldGenerator::instance->currentLevel;
  // Settings of their own, so nothing this process prepared before is found in memory, and a
  // folder of their own, so nothing a run before wrote is found on disk.
  engine::NavMeshSettings settings = nav->settings();
  settings.agentMaxClimb += 0.01f;
  const auto folder = std::filesystem::temp_directory_path() / ("nav-lazy-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto kept = engine::NavRoomCache::projectFolder;
  engine::NavRoomCache::projectFolder = folder;

  RoomNavigation lazy;
  lazy.Prepare(lv, settings, true);
  const size_t all = lazy.pending();
  ASSERT_GE(all, 3u);
  std::vector<const Node*> ordinary, special;
  for (const auto& o : lv.roomObjects)
    for (const auto& look : o->gameObjects) ordinary.push_back(look.get());
  for (const auto& o : lv.specialRoomObjects)
    for (const auto& look : o->gameObjects) special.push_back(look.get());
  auto upFront = [&](const Node& tmpl, int variant) {
    engine::NavRoomPlan plan;
    std::string why;
    EXPECT_TRUE(RoomNavigation::PlanOf(tmpl, variant, ordinary, special, settings, plan, why)) << why;
    EXPECT_TRUE(engine::NavRoomCache(folder).Has(settings, plan)) << tmpl.name() << " was not written";
    return engine::PrepareNavRoom(settings, plan);
  };

  const auto& last = lv.rooms.back();
  const auto needed = lazy.DataOf(*last->gameObjects.back());
  ASSERT_NE(needed, nullptr);
  EXPECT_EQ(lazy.pending(), all - 1) << "only the room needed is prepared on the spot";
  ExpectSameData(*needed, *upFront(*last->gameObjects.back(), static_cast<int>(last->gameObjects.size())));
  EXPECT_EQ(lazy.DataOf(*last->gameObjects.back()), needed) << "and kept";

  lazy.PrepareSome(0.0);
  EXPECT_EQ(lazy.pending(), all - 2) << "one at least, then the budget is spent";
  lazy.PrepareSome(1e9);
  EXPECT_EQ(lazy.pending(), 0u);
  for (const auto& room : lv.rooms)
    for (size_t v = 0; v < room->gameObjects.size(); ++v) {
      SCOPED_TRACE(room->gameObjects[v]->name());
      const auto data = lazy.DataOf(*room->gameObjects[v]);
      ASSERT_NE(data, nullptr);
      ExpectSameData(*data, *upFront(*room->gameObjects[v], static_cast<int>(v) + 1));
    }
  EXPECT_EQ(lazy.lastStats().prepared, static_cast<int>(all));
  engine::NavRoomCache::projectFolder = kept;
  std::filesystem::remove_all(folder);
}
