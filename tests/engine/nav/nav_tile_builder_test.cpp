// How tiles are built from colliders: boxes along the axes as solid columns, the same tile
// whatever order its pieces come in, and an agent's way through doorways and between pillars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_tile_builder.h"
#include "engine/physics/physics_scene.h"

namespace {

using engine::NavGeometry;
using engine::NavMeshWorld;
using engine::Node;
using engine::Vec3;
using physics_test::AddBox;

constexpr double kFrame = 1.0 / 60;

// Everything here lies inside tile (0, 0), which spans 0 to 6.4 on x and z.
constexpr float kTileMid = 3.2f;

struct Scene {
  engine::Scene scene;
  NavMeshWorld& nav = NavMeshWorld::Install(scene);
  Node* Floor(float size = 12.f) {
    return AddBox(scene, "Floor", Vec3(kTileMid, -0.1f, kTileMid), Vec3(size, 0.2f, size), "Room");
  }
};

TEST(NavTileBuilder, BoxesAlongTheAxesAreSolidOthersStayTriangles) {
  struct Case {
    const char* what;
    Vec3 euler;  // degrees
    const char* layer;
    bool box;
    uint8_t topArea;
  } cases[] = {
      {"upright floor piece", Vec3(0), "Room", true, NavGeometry::kWalkable},
      {"turned a quarter", Vec3(0, 90, 0), "Room", true, NavGeometry::kWalkable},
      {"upside down", Vec3(180, 0, 0), "Room", true, NavGeometry::kWalkable},
      {"furniture", Vec3(0, 270, 0), "Object", true, NavGeometry::kBlocked},
      {"turned 30 degrees", Vec3(0, 30, 0), "Room", false, NavGeometry::kBlocked},
      {"tilted", Vec3(10, 0, 0), "Room", false, NavGeometry::kBlocked},
  };
  for (const auto& c : cases) {
    Scene s;
    Node* n = AddBox(s.scene, "Box", Vec3(kTileMid, 0.5f, kTileMid), Vec3(2, 1, 3), c.layer);
    n->SetRotation(engine::EulerDegrees(c.euler));
    s.scene.Frame(kFrame);
    const engine::NavTileInput input = s.nav.TileInput(0, 0);
    ASSERT_EQ(input.pieces.size(), 1u) << c.what;
    const NavGeometry& g = *input.pieces[0];
    EXPECT_EQ(g.axisAlignedBox, c.box) << c.what;
    if (!c.box) continue;
    EXPECT_EQ(g.boxTopArea, c.topArea) << c.what;
    EXPECT_NEAR(g.box.max.y - g.box.min.y, 1.f, 1e-4f) << c.what << ": the box itself, not its physics margin";
  }
}

// A broad pillar's inside is no floor (hollow, it would hold an island of mesh an entity could be
// placed on), a big table's top stays unwalkable whichever of it and the floor comes first, and
// the tile is the same byte for byte whatever order the colliders reach the builder in.
TEST(NavTileBuilder, APillarIsSolidATableTopUnwalkableAndThePiecesOrderChangesNothing) {
  Scene s;
  s.Floor();
  AddBox(s.scene, "Pillar", Vec3(1.8f, 1.35f, 1.8f), Vec3(2.6f, 2.7f, 2.6f), "Room");
  AddBox(s.scene, "Table", Vec3(4.9f, 0.375f, 4.9f), Vec3(2.8f, 0.75f, 2.2f), "Object");
  s.scene.Frame(kFrame);
  s.nav.Flush();
  EXPECT_FALSE(s.nav.SamplePosition(Vec3(1.8f, 0, 1.8f), 0.8f)) << "floor inside the pillar";
  auto onTable = s.nav.SamplePosition(Vec3(4.9f, 0.8f, 4.9f), 0.6f);
  EXPECT_FALSE(onTable && onTable->y > 0.5f) << "the table's top";
  EXPECT_TRUE(s.nav.SamplePosition(Vec3(5, 0, 2), 0.2f)) << "the floor beside them";

  engine::NavTileInput input = s.nav.TileInput(0, 0);
  ASSERT_EQ(input.pieces.size(), 3u);
  std::sort(input.pieces.begin(), input.pieces.end());
  const engine::NavTileData first = engine::BuildNavTile(s.nav.settings(), input);
  ASSERT_TRUE(first.data) << first.error;
  while (std::next_permutation(input.pieces.begin(), input.pieces.end())) {
    const engine::NavTileData other = engine::BuildNavTile(s.nav.settings(), input);
    ASSERT_EQ(other.size, first.size);
    EXPECT_EQ(std::memcmp(other.data.get(), first.data.get(), static_cast<size_t>(first.size)), 0);
  }
}

// A room's walls and pillars given as one set of boxes build the very tiles they build as boxes
// of their own, and each tile takes only the boxes that reach it.
TEST(NavTileBuilder, ASetOfBoxesBuildsTheTilesItsBoxesBuildAlone) {
  using Box = engine::BoxSetCollider::Box;
  const std::vector<Box> boxes = {{Vec3(-5.9f, 1.35f, 0), Vec3(0.2f, 2.7f, 12)}, {Vec3(5.9f, 1.35f, 0), Vec3(0.2f, 2.7f, 12)},
                                  {Vec3(0, 1.35f, 5.9f), Vec3(12, 2.7f, 0.2f)},  {Vec3(-3, 1.35f, -5.9f), Vec3(6, 2.7f, 0.2f)},
                                  {Vec3(2, 1.35f, 2), Vec3(1.5f, 2.7f, 1.5f)}};
  const Vec3 room(kTileMid, 0, kTileMid);
  Scene alone, set;
  for (Scene* s : {&alone, &set}) s->Floor();
  for (size_t i = 0; i < boxes.size(); ++i)
    AddBox(alone.scene, "Box " + std::to_string(i), room + boxes[i].center, boxes[i].size, "Room");
  Node* walls = set.scene.CreateNode("Walls");
  walls->SetLayer(engine::Layers::NameToLayer("Room"));
  walls->SetPosition(room);
  walls->AddComponent<engine::BoxSetCollider>(boxes);
  for (Scene* s : {&alone, &set}) {
    s->scene.Frame(kFrame);
    s->nav.Flush();
  }
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 1; ++z) {
      const engine::NavTileInput a = alone.nav.TileInput(x, z), b = set.nav.TileInput(x, z);
      ASSERT_EQ(a.pieces.size(), b.pieces.size()) << "tile " << x << ", " << z;
      const engine::NavTileData ta = engine::BuildNavTile(alone.nav.settings(), a);
      const engine::NavTileData tb = engine::BuildNavTile(set.nav.settings(), b);
      ASSERT_EQ(ta.size, tb.size) << "tile " << x << ", " << z;
      if (ta.size > 0) {
        EXPECT_EQ(std::memcmp(ta.data.get(), tb.data.get(), static_cast<size_t>(ta.size)), 0);
      }
    }
  EXPECT_TRUE(set.nav.SamplePosition(room + Vec3(-2, 0, 0), 0.2f)) << "the floor inside the walls";
  EXPECT_FALSE(set.nav.SamplePosition(room + Vec3(2, 0, 2), 0.5f)) << "inside the pillar";
}

// A wall across the floor with one doorway, a pillar in front of it: an agent 0.8 wide passes a
// doorway of 1.2 and walks round the pillar; a doorway narrower than the agent stops it.
TEST(NavTileBuilder, AgentsPassDoorwaysTheirWidthAllowsAndWalkRoundPillars) {
  struct Case {
    float doorway;
    bool passes;
  } cases[] = {{1.2f, true}, {1.6f, true}, {0.7f, false}};
  for (const auto& c : cases) {
    engine::Scene scene;
    NavMeshWorld& nav = NavMeshWorld::Install(scene);
    AddBox(scene, "Floor", Vec3(0, -0.1f, 0), Vec3(20, 0.2f, 20), "Room");
    // The wall along x = 0.3 (off the tile seams), the doorway centred on z = 1.
    const float wallX = 0.3f, h = 2.7f, gapLo = 1.f - c.doorway / 2, gapHi = 1.f + c.doorway / 2;
    AddBox(scene, "Wall south", Vec3(wallX, h / 2, (-10 + gapLo) / 2), Vec3(0.2f, h, gapLo + 10), "Room");
    AddBox(scene, "Wall north", Vec3(wallX, h / 2, (gapHi + 10) / 2), Vec3(0.2f, h, 10 - gapHi), "Room");
    AddBox(scene, "Pillar", Vec3(wallX + 2.5f, h / 2, 1), Vec3(1, h, 1), "Room");
    scene.Frame(kFrame);
    nav.Flush();
    engine::NavPath path;
    ASSERT_TRUE(nav.CalculatePath(Vec3(-5, 0, 1), Vec3(6, 0, 1), engine::kNavWalkableArea, path));
    EXPECT_EQ(path.complete, c.passes) << "doorway " << c.doorway;
    if (!c.passes) continue;
    EXPECT_LT(path.length(), 11.f + 1.5f) << "through the doorway, not round the wall's end";
    for (size_t i = 1; i < path.corners.size(); ++i) {
      // No leg of the path cuts through the pillar's square.
      const Vec3 a = path.corners[i - 1], b = path.corners[i];
      for (float t = 0; t <= 1.f; t += 0.02f) {
        const Vec3 p = a + (b - a) * t;
        EXPECT_FALSE(std::fabs(p.x - (wallX + 2.5f)) < 0.5f && std::fabs(p.z - 1) < 0.5f) << "doorway " << c.doorway;
      }
    }
  }
}

}  // namespace
