#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh_world.h"
#include "engine/nav/nav_tile_builder.h"
#include "engine/physics/physics_scene.h"

namespace {

using engine::kNavAllAreas;
using engine::kNavWalkableArea;
using engine::NavAgent;
using engine::NavMeshSettings;
using engine::NavMeshWorld;
using engine::Node;
using engine::Vec3;
using physics_test::AddBox;

constexpr double kFrame = 1.0 / 60;

// A room: a 10 x 10 floor on "Room" whose top is at y = 0, under a node of its own.
Node* AddRoom(engine::Scene& scene, const std::string& name, const Vec3& center, float size = 10.f) {
  Node* room = scene.CreateNode(name);
  room->SetPosition(center);
  Node* floor = AddBox(scene, "Floor", Vec3(0), Vec3(size, 0.2f, size), "Room", room);
  floor->SetLocalPosition(Vec3(0, -0.1f, 0));
  return room;
}

// The same floor made where it stays (AddRoom's appears at the origin first, then moves).
Node* AddFloorInPlace(engine::Scene& scene, const std::string& name, const Vec3& center, float size = 10.f) {
  return AddBox(scene, name, center - Vec3(0, 0.1f, 0), Vec3(size, 0.2f, size), "Room");
}

class NavMeshTest : public ::testing::TestWithParam<int> {
 protected:
  NavMeshSettings Settings() const {
    NavMeshSettings s;
    s.workerThreads = GetParam();
    return s;
  }
  engine::Scene scene;
  NavMeshWorld& nav = NavMeshWorld::Install(scene, Settings());
};

// What waits to be built is told per place: a new room far off leaves a built one's tiles
// settled, and its own count as pending, whether waiting or on a worker, until swapped in.
TEST_P(NavMeshTest, PendingTilesAreCountedWhereTheChangeIs) {
  AddFloorInPlace(scene, "A", Vec3(0));
  scene.Frame(kFrame);
  nav.Flush();
  const engine::Bounds a{Vec3(-5, -0.2f, -5), Vec3(5, 0, 5)};
  const engine::Bounds b{Vec3(-5, -0.2f, 45), Vec3(5, 0, 55)};
  ASSERT_EQ(nav.pendingTileCountIn(a), 0u);
  EXPECT_EQ(nav.pendingTileCountIn(b), 0u);
  AddFloorInPlace(scene, "B", Vec3(0, 0, 50));
  scene.Frame(kFrame);  // sent to be built at the end of the frame
  EXPECT_EQ(nav.pendingTileCountIn(a), 0u);
  if (GetParam() > 0) {
    EXPECT_GT(nav.pendingTileCountIn(b), 0u) << "on the workers until swapped in at a later frame";
    EXPECT_EQ(nav.pendingTileCountIn(b), nav.pendingTileCount());
  }
  // Frames take no real time here: give the workers some between them.
  for (int i = 0; i < 5000 && nav.pendingTileCountIn(b) > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scene.Frame(kFrame);
  }
  EXPECT_EQ(nav.pendingTileCountIn(b), 0u);
  EXPECT_TRUE(nav.SamplePosition(Vec3(0, 0, 50), 0.5f)) << "settled means usable";
}

// The API in one example: a floor, the mesh built, the nearest mesh point to a point above it.
TEST_P(NavMeshTest, SamplePositionFindsTheFloorWithinItsRadiusOnly) {
  AddRoom(scene, "Room", Vec3(0));
  EXPECT_FALSE(nav.isUpToDate()) << "the new floor waits to be built";
  nav.Flush();
  EXPECT_TRUE(nav.isUpToDate());
  EXPECT_GT(nav.tileCount(), 0);

  auto p = nav.SamplePosition(Vec3(1, 1, 2), 1.5f, kNavWalkableArea);
  ASSERT_TRUE(p);
  EXPECT_NEAR(p->x, 1.f, 0.05f);
  EXPECT_NEAR(p->z, 2.f, 0.05f);
  EXPECT_NEAR(p->y, 0.f, 0.15f);
  struct Case {
    Vec3 point;
    float radius;
    int areaMask;
    bool found;
  } cases[] = {
      {Vec3(1, 1, 2), 0.5f, kNavWalkableArea, false},  // the floor is a unit below
      {Vec3(1, 1, 2), 1.5f, 0, false},                 // no area selected
      {Vec3(1, 1, 2), 1.5f, kNavAllAreas, true},
      {Vec3(7, 0, 0), 1.0f, kNavWalkableArea, false},  // the floor ends at 5, eroded by the radius
      {Vec3(7, 0, 0), 3.0f, kNavWalkableArea, true},
      {Vec3(40, 0, 0), 15.f, kNavWalkableArea, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(nav.SamplePosition(c.point, c.radius, c.areaMask).has_value(), c.found)
        << c.point.x << "," << c.point.y << "," << c.point.z << " r " << c.radius << " mask " << c.areaMask;
  auto edge = nav.SamplePosition(Vec3(7, 0, 0), 3.f);
  ASSERT_TRUE(edge);
  EXPECT_NEAR(edge->x, 5.f - 0.4f, 0.12f) << "walls of the mesh stand an agent radius in";

  physics_test::LogCapture log;
  EXPECT_FALSE(nav.SamplePosition(Vec3(std::nanf(""), 0, 0), 5.f));
  EXPECT_FALSE(nav.SamplePosition(Vec3(0), -1.f));
  EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
}

TEST_P(NavMeshTest, ObstaclesCutTheFloorAndAreNotWalkable) {
  AddRoom(scene, "Room", Vec3(0));
  AddBox(scene, "Crate", Vec3(0, 0.5f, 0), Vec3(2, 1, 2), "Object");
  AddBox(scene, "Spot", Vec3(3, 0.5f, 3), Vec3(1), "Object", nullptr, /*trigger*/ true);
  nav.Flush();
  auto p = nav.SamplePosition(Vec3(0, 1.2f, 0), 5.f);
  ASSERT_TRUE(p);
  EXPECT_LT(p->y, 0.2f) << "the crate's top is not walkable";
  EXPECT_GE(std::max(std::fabs(p->x), std::fabs(p->z)), 1.f + 0.3f) << "the floor is cut around the crate";
  auto t = nav.SamplePosition(Vec3(3, 0, 3), 0.2f);
  EXPECT_TRUE(t) << "triggers do not cut the floor";
}

TEST_P(NavMeshTest, OnlyTouchedTilesRebuildAndRemovedRoomsLeaveTheMesh) {
  Node* a = AddRoom(scene, "A", Vec3(0));
  Node* b = AddRoom(scene, "B", Vec3(0, 0, 30), 20.f);
  nav.Flush();
  ASSERT_TRUE(nav.SamplePosition(Vec3(0, 0, 30), 0.5f));
  const int tiles = nav.tileCount();
  const uint64_t built = nav.stats().tilesBuilt;

  Node* crate = AddBox(scene, "Crate", Vec3(1, 0.5f, 1), Vec3(0.5f), "Object", a);
  nav.Flush();
  EXPECT_LE(nav.stats().tilesBuilt - built, 4u) << "of " << tiles << " tiles, only those under the crate";

  scene.Destroy(b);
  scene.Frame(kFrame);  // the room leaves at the end of the frame, and its tiles with it
  EXPECT_FALSE(nav.SamplePosition(Vec3(0, 0, 30), 5.f));
  EXPECT_TRUE(nav.SamplePosition(Vec3(0, 0, 0), 0.5f));
  EXPECT_LT(nav.tileCount(), tiles);

  crate->SetActive(false);
  a->SetActive(false);
  nav.Flush();
  EXPECT_EQ(nav.tileCount(), 0);
  a->SetActive(true);
  nav.Flush();
  EXPECT_TRUE(nav.SamplePosition(Vec3(0, 0, 0), 0.5f)) << "reactivated rooms come back";
}

// Awaited builds: whatever a frame changed is in the mesh when the frame ends, however slowly
// the workers or the main-thread budget go, and the tiles are numbered alike in every run.
TEST_P(NavMeshTest, AwaitedBuildsAreInTheMeshWhenTheFrameEndsInTheSameOrderEveryRun) {
  auto settle = [&](engine::Scene& s, NavMeshWorld& n) {
    Node* rooms = s.CreateNode("Rooms");
    for (int i = 0; i < 4; ++i) AddRoom(s, "Room " + std::to_string(i), Vec3(25.f * i, 0, 0), 20.f)->SetParent(rooms);
    s.Frame(kFrame);
    EXPECT_TRUE(n.isUpToDate());
    std::vector<uint64_t> refs;
    for (int x = -2; x < 14; ++x)
      for (int z = -2; z < 2; ++z) refs.push_back(n.detourMesh()->getTileRefAt(x, z, 0));
    return refs;
  };
  NavMeshSettings s = Settings();
  s.awaitBuilds = true;
  s.mainThreadBudgetSeconds = 1e-9;  // a main thread that could build one tile a frame
  engine::Scene first, second;
  NavMeshWorld& a = NavMeshWorld::Install(first, s);
  NavMeshWorld& b = NavMeshWorld::Install(second, s);
  const auto refs = settle(first, a);
  EXPECT_EQ(refs, settle(second, b));
  EXPECT_TRUE(a.SamplePosition(Vec3(75, 0, 0), 0.5f)) << "the last room's floor";
}

// The physics world can go first (a scene torn down in another order): what was in flight
// still arrives, what waited stays pending with nothing to build it from, and neither Flush nor
// the end of a frame waits for it for ever.
TEST_P(NavMeshTest, FlushEndsWhenThePhysicsWorldIsGoneWithTilesPending) {
  for (bool await : {false, true}) {
    engine::Scene own;
    auto physics = std::make_unique<engine::PhysicsWorld>(&own);
    NavMeshSettings s = Settings();
    s.awaitBuilds = await;
    NavMeshWorld world(own, *physics, s);
    AddFloorInPlace(own, "Built", Vec3(0));
    own.Frame(kFrame);  // sent to be built (and, awaited or on the main thread, built)
    AddFloorInPlace(own, "Waiting", Vec3(0, 0, 40));
    physics.reset();
    world.Flush();
    own.Frame(kFrame);
    EXPECT_TRUE(world.SamplePosition(Vec3(0), 0.5f)) << "await " << await;
    EXPECT_FALSE(world.SamplePosition(Vec3(0, 0, 40), 0.5f)) << "await " << await;
    EXPECT_GT(world.pendingTileCount(), 0u) << "await " << await;
    world.RebuildAll();
  }
}

// Tiles left with nothing on them leave the mesh when they are sent, without a build.
TEST_P(NavMeshTest, TilesLeftEmptyLeaveTheMeshWithoutABuild) {
  Node* a = AddFloorInPlace(scene, "A", Vec3(0));
  AddFloorInPlace(scene, "B", Vec3(40, 0, 0));
  scene.Frame(kFrame);
  nav.Flush();
  const uint64_t built = nav.stats().tilesBuilt;
  const int tiles = nav.tileCount();
  a->SetActive(false);
  scene.Frame(kFrame);
  EXPECT_FALSE(nav.SamplePosition(Vec3(0), 5.f)) << "gone at the end of the frame it was hidden in";
  EXPECT_TRUE(nav.isUpToDate());
  EXPECT_EQ(nav.stats().tilesBuilt, built);
  EXPECT_LT(nav.tileCount(), tiles);
  EXPECT_TRUE(nav.SamplePosition(Vec3(40, 0, 0), 0.5f));
}

// A change of room's shape: one room hidden as another appears. With builders, the tiles the
// hidden room leaves wait two frames behind those the new one brings, and no longer: a crate
// moved every frame does not hold them back.
TEST_P(NavMeshTest, WhatLeavesWaitsTwoFramesBehindWhatArrives) {
  Node* a = AddFloorInPlace(scene, "A", Vec3(0));
  Node* crate = AddBox(scene, "Crate", Vec3(40, 0.5f, 0), Vec3(1), "Object");
  AddFloorInPlace(scene, "B", Vec3(40, 0, 0));
  scene.Frame(kFrame);
  nav.Flush();
  a->SetActive(false);
  AddFloorInPlace(scene, "C", Vec3(0, 0, 40));
  const bool held = GetParam() > 0;
  for (int frame = 0; frame < 3; ++frame) {
    crate->SetPosition(Vec3(41.f + static_cast<float>(frame), 0.5f, 0));  // something arrives every frame
    scene.Frame(kFrame);
    EXPECT_EQ(nav.SamplePosition(Vec3(0), 0.5f).has_value(), held && frame < 2) << "A's floor after frame " << frame;
  }
  nav.Flush();
  EXPECT_TRUE(nav.SamplePosition(Vec3(0, 0, 40), 0.5f));
  EXPECT_FALSE(nav.SamplePosition(Vec3(0), 5.f));
}

// A room parked and shown again where it stood gets its tiles back from their last build, as
// they would be built now; put back a unit off, it is built afresh.
TEST_P(NavMeshTest, ARoomRestoredWhereItStoodGetsItsTilesBackWithoutABuild) {
  Node* a = AddRoom(scene, "A", Vec3(0));
  AddBox(scene, "Crate", Vec3(1, 0.5f, 1), Vec3(1), "Object", a);
  AddFloorInPlace(scene, "Neighbour", Vec3(10, 0, 0));  // shares tiles with A's east edge
  scene.Frame(kFrame);
  nav.Flush();
  a->SetActive(false);
  scene.Frame(kFrame);
  nav.Flush();
  ASSERT_FALSE(nav.SamplePosition(Vec3(-3, 0, 0), 0.5f));
  const uint64_t built = nav.stats().tilesBuilt, reused = nav.stats().tilesReused;

  a->SetActive(true);
  scene.Frame(kFrame);
  if (GetParam() > 0) {
    // With builders, the kept tiles go in with the next frame's finished builds, not in the
    // frame that changed; a tile changed again before then is built afresh.
    EXPECT_GE(nav.pendingTileCount(), 4u);
    EXPECT_FALSE(nav.SamplePosition(Vec3(-3, 0, 0), 0.5f)) << "not yet in";
    scene.Frame(kFrame);
    EXPECT_EQ(nav.pendingTileCount(), 0u);
    EXPECT_TRUE(nav.SamplePosition(Vec3(-3, 0, 0), 0.5f)) << "in, without a Flush";

    a->SetActive(false);
    scene.Frame(kFrame);
    nav.Flush();
    a->SetActive(true);
    scene.Frame(kFrame);
    a->SetActive(false);  // hidden again before its kept tiles went in
    scene.Frame(kFrame);
    // The tile it shares with the neighbour is back on the builders; the copy with the room's
    // floor in it must not have gone in meanwhile.
    EXPECT_FALSE(nav.SamplePosition(Vec3(3, 0, 0), 0.5f)) << "a stale copy went in";
    nav.Flush();
    EXPECT_FALSE(nav.SamplePosition(Vec3(-3, 0, 0), 0.5f));
    a->SetActive(true);
    scene.Frame(kFrame);
  }
  nav.Flush();
  EXPECT_EQ(nav.stats().tilesBuilt, built);
  EXPECT_GE(nav.stats().tilesReused - reused, 4u) << "the room's four tiles";
  EXPECT_TRUE(nav.SamplePosition(Vec3(-3, 0, 0), 0.5f));
  EXPECT_FALSE(nav.SamplePosition(Vec3(1, 0, 1), 0.3f)) << "the crate still cuts the floor";
  for (int x = -1; x <= 1; ++x)
    for (int z = -1; z <= 0; ++z) {
      const dtMeshTile* inMesh = nav.detourMesh()->getTileAt(x, z, 0);
      const engine::NavTileData fresh = engine::BuildNavTile(nav.settings(), nav.TileInput(x, z));
      ASSERT_EQ(inMesh != nullptr, fresh.data != nullptr) << x << "," << z;
      if (!inMesh) continue;
      const auto* header = reinterpret_cast<const dtMeshHeader*>(fresh.data.get());
      ASSERT_EQ(inMesh->header->polyCount, header->polyCount) << x << "," << z;
      ASSERT_EQ(inMesh->header->vertCount, header->vertCount) << x << "," << z;
      const auto* verts = reinterpret_cast<const float*>(fresh.data.get() + ((sizeof(dtMeshHeader) + 3) & ~size_t(3)));
      for (int i = 0; i < 3 * header->vertCount; ++i) EXPECT_EQ(inMesh->verts[i], verts[i]) << x << "," << z;
    }
  // Tiles put back link up again, to each other and to the neighbour's.
  engine::NavPath across;
  ASSERT_TRUE(nav.CalculatePath(Vec3(-4, 0, -3), Vec3(12, 0, -3), engine::kNavWalkableArea, across));
  EXPECT_TRUE(across.complete);
  EXPECT_NEAR(across.length(), 16.f, 0.5f);

  a->SetActive(false);
  scene.Frame(kFrame);
  a->SetPosition(Vec3(-1, 0, 0));
  a->SetActive(true);
  scene.Frame(kFrame);
  nav.Flush();
  EXPECT_GT(nav.stats().tilesBuilt, built) << "a unit off is another input";
  EXPECT_TRUE(nav.SamplePosition(Vec3(-5.5f, 0, 0), 0.5f));
}

INSTANTIATE_TEST_SUITE_P(Workers, NavMeshTest, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param ? "threads" : "mainThread"; });

// The order changed tiles are built in, one tile a frame on the main thread: the tile asked for
// first, then where something arrived, then where something went.
TEST(NavMeshOrder, TheTileAskedForComesFirstThenArrivalsThenDepartures) {
  engine::Scene scene;
  NavMeshSettings settings;
  settings.workerThreads = 0;
  settings.mainThreadBudgetSeconds = 1e-9;  // one tile a frame
  NavMeshWorld& nav = NavMeshWorld::Install(scene, settings);
  // The new room lies where tile keys sort last (negative x), so only the order by what changed
  // puts it first.
  Node* gone = AddFloorInPlace(scene, "Gone", Vec3(30, 0, 0), 20.f);
  scene.Frame(kFrame);
  nav.Flush();
  const engine::Bounds goneBounds{Vec3(20, -0.2f, -10), Vec3(40, 0, 10)};
  const engine::Bounds newBounds{Vec3(-40, -0.2f, -10), Vec3(-20, 0, 10)};

  // In one frame a room goes and another, bigger than a tile, comes, with an entity to be placed
  // in its far corner.
  gone->SetActive(false);
  AddFloorInPlace(scene, "New", Vec3(-30, 0, 0), 20.f);
  const Vec3 corner(-21, 0, 9);
  nav.BuildFirst(corner);
  scene.Frame(kFrame);
  EXPECT_TRUE(nav.SamplePosition(corner, 0.5f)) << "the tile asked for was the frame's one";
  EXPECT_FALSE(nav.SamplePosition(Vec3(-39, 0, -9), 0.5f)) << "the rest of the new room waits";
  const size_t arriving = nav.pendingTileCountIn(newBounds);
  ASSERT_GT(arriving, 0u);
  const size_t departing = nav.pendingTileCountIn(goneBounds);
  ASSERT_GT(departing, 0u);
  for (size_t i = 0; i < arriving; ++i) scene.Frame(kFrame);
  EXPECT_EQ(nav.pendingTileCountIn(newBounds), 0u) << "the new room is built before the old one is cleared";
  EXPECT_EQ(nav.pendingTileCountIn(goneBounds), departing);
  EXPECT_TRUE(nav.SamplePosition(Vec3(-39, 0, -9), 0.5f));
  nav.Flush();
  EXPECT_FALSE(nav.SamplePosition(Vec3(30, 0, 0), 0.5f));
}

// ---- agents

class NavAgentTest : public ::testing::Test {
 protected:
  NavAgentTest() {
    AddRoom(scene, "Hall", Vec3(0, 0, 0), 20.f);
    // A wall across the middle of the hall with a gap at x > 6.
    AddBox(scene, "Wall", Vec3(-3, 1.5f, 0), Vec3(14, 3, 0.2f), "Room");
    nav.Flush();
  }
  NavAgent* Spawn(const Vec3& at) {
    Node* n = scene.CreateNode("Entity");
    n->SetLayer(engine::Layers::NameToLayer("Entity"));
    n->SetPosition(at);
    return n->AddComponent<NavAgent>();
  }
  // Frames until the agent has no path, at most `limit`; the number used.
  int RunUntilArrived(NavAgent* a, int limit = 2000) {
    int i = 0;
    for (; i < limit && a->hasPath(); ++i) scene.Frame(kFrame);
    return i;
  }
  engine::Scene scene;
  NavMeshWorld& nav = NavMeshWorld::Install(scene);
};

TEST_F(NavAgentTest, WalksAroundAWallToItsTarget) {
  NavAgent* agent = Spawn(Vec3(0, 0, -5));
  ASSERT_TRUE(agent->isOnNavMesh());
  const Vec3 target(0, 0, 5);
  ASSERT_TRUE(agent->SetDestination(target));
  EXPECT_TRUE(agent->hasPath());
  EXPECT_TRUE(agent->pathComplete());
  EXPECT_GT(agent->pathCorners().size(), 2u) << "the straight path bends around the wall's end";
  const float planned = agent->remainingDistance();
  EXPECT_GT(planned, 13.f) << "round the wall's end at x = 4 is longer than the 10 units across";

  scene.Frame(kFrame);
  EXPECT_LT(agent->remainingDistance(), planned);
  EXPECT_GT(glm::length(agent->velocity()), 0.f);
  float last = agent->remainingDistance();
  bool neverCrossed = true;
  for (int i = 0; i < 60; ++i) {
    scene.Frame(kFrame);
    EXPECT_LE(agent->remainingDistance(), last + 1e-3f);
    last = agent->remainingDistance();
    const Vec3 p = agent->node().position();
    if (std::fabs(p.z) < 0.3f && p.x < 3.5f) neverCrossed = false;
  }
  const int frames = RunUntilArrived(agent);
  EXPECT_LT(frames, 2000);
  EXPECT_TRUE(neverCrossed);
  const Vec3 end = agent->node().position();
  EXPECT_NEAR(end.x, target.x, 0.05f);
  EXPECT_NEAR(end.z, target.z, 0.05f);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_EQ(agent->remainingDistance(), 0.f);
  scene.Frame(kFrame);
  EXPECT_EQ(agent->velocity(), Vec3(0.f));
  EXPECT_GT(agent->node().forward().z, 0.5f) << "it faces the way it last walked";
}

TEST_F(NavAgentTest, HasPathEndsWithinTheStoppingDistanceOrAtOnceForItsOwnPosition) {
  NavAgent* agent = Spawn(Vec3(-5, 0, 5));
  agent->stoppingDistance = 2.f;
  ASSERT_TRUE(agent->SetDestination(Vec3(5, 0, 5)));
  EXPECT_NEAR(agent->remainingDistance(), 10.f, 0.1f);
  RunUntilArrived(agent);
  EXPECT_FALSE(agent->hasPath());
  EXPECT_NEAR(glm::distance(agent->node().position(), Vec3(5, 0, 5)), 2.f, 0.1f);

  agent->stoppingDistance = 0.f;
  EXPECT_TRUE(agent->SetDestination(agent->node().position()));
  EXPECT_FALSE(agent->hasPath()) << "stopping: the destination is its own position";
  EXPECT_EQ(agent->remainingDistance(), 0.f);

  agent->isStopped = true;
  agent->SetDestination(Vec3(-5, 0, 5));
  const Vec3 before = agent->node().position();
  scene.Frame(kFrame);
  EXPECT_TRUE(agent->hasPath());
  EXPECT_EQ(agent->node().position(), before) << "a stopped agent keeps its path but stands";
}

TEST_F(NavAgentTest, AnUnreachableTargetPlansToTheNearestReachablePoint) {
  AddRoom(scene, "Island", Vec3(0, 0, 30));
  nav.Flush();
  NavAgent* agent = Spawn(Vec3(0, 0, 5));
  ASSERT_TRUE(agent->SetDestination(Vec3(0, 0, 30)));
  EXPECT_FALSE(agent->pathComplete());
  RunUntilArrived(agent);
  EXPECT_NEAR(agent->node().position().z, 10.f - 0.4f, 0.15f) << "the hall's edge nearest the island";
}

TEST_F(NavAgentTest, WarpsOntoAndOffTheMesh) {
  NavAgent* agent = Spawn(Vec3(0, 0, -5));
  agent->SetDestination(Vec3(0, 0, 5));
  EXPECT_TRUE(agent->Warp(Vec3(3, 0.5f, -3)));
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath()) << "a warp drops the path";
  EXPECT_NEAR(agent->node().position().y, 0.f, 0.15f) << "placed on the surface";

  EXPECT_FALSE(agent->Warp(Vec3(50, 0, 50)));
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_EQ(agent->node().position(), Vec3(50, 0, 50));
  EXPECT_FALSE(agent->SetDestination(Vec3(0, 0, 5)));
  scene.Frame(kFrame);
  EXPECT_EQ(agent->node().position(), Vec3(50, 0, 50)) << "off the mesh it does not move";

  EXPECT_TRUE(agent->Warp(Vec3(0, 0, -5)));
  EXPECT_TRUE(agent->SetDestination(Vec3(0, 0, -3)));

  agent->SetEnabled(false);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination(Vec3(0, 0, 5)));
  agent->node().SetPosition(Vec3(2, 0, -2));  // moved by hand while disabled, as a lunge does
  agent->SetEnabled(true);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_NEAR(agent->node().position().x, 2.f, 1e-3f);
}

TEST_F(NavAgentTest, ARoomDestroyedUnderAWalkingAgentLeavesItOffTheMeshAndStill) {
  Node* annex = AddRoom(scene, "Annex", Vec3(30, 0, 0));
  nav.Flush();
  NavAgent* agent = Spawn(Vec3(28, 0, -3));
  ASSERT_TRUE(agent->SetDestination(Vec3(32, 0, 3)));
  scene.Frame(kFrame);
  ASSERT_TRUE(agent->hasPath());
  scene.Destroy(annex);
  scene.Frame(kFrame);  // the room leaves at the end of this frame
  for (int i = 0; i < 1000 && !nav.isUpToDate(); ++i) scene.Frame(kFrame);
  nav.Flush();
  scene.Frame(kFrame);
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->hasPath());
  const Vec3 stood = agent->node().position();
  scene.Frame(kFrame);
  EXPECT_EQ(agent->node().position(), stood);
  EXPECT_EQ(agent->velocity(), Vec3(0.f));
}

TEST_F(NavAgentTest, AnAgentWaitingForItsFloorIsPlacedWhenTheTileArrives) {
  AddRoom(scene, "Late", Vec3(30, 0, 0));  // not built yet
  NavAgent* agent = Spawn(Vec3(30, 0, 0));
  EXPECT_FALSE(agent->isOnNavMesh());
  EXPECT_FALSE(agent->SetDestination(Vec3(32, 0, 2))) << "kept for when it is placed";
  nav.Flush();
  scene.Frame(kFrame);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_TRUE(agent->hasPath());
}

TEST_F(NavAgentTest, ClonedAgentsStartFreshAndTheMeshDiesWithTheScene) {
  auto templ = Node::CreateDetached("Hunter");
  auto* proto = templ->AddComponent<NavAgent>();
  proto->speed = 7.f;
  Node* clone = scene.Instantiate(*templ, nullptr, Vec3(-5, 0, -5), engine::Quat(1, 0, 0, 0));
  auto* agent = clone->GetComponent<NavAgent>();
  ASSERT_NE(agent, nullptr);
  EXPECT_EQ(agent->speed, 7.f);
  EXPECT_TRUE(agent->isOnNavMesh());
  EXPECT_FALSE(proto->isOnNavMesh());
}

}  // namespace
