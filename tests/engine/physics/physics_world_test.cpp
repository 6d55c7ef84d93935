/*
 * Exercises ray and bounds queries against small scenes built from boxes, triangle meshes and box
 * sets. The fixture installs a physics world into the scene it owns. Colliders enter that world
 * when they are added to a node, or are taken in by Install if they came first. Node moves are
 * carried over by SyncTransforms or by a scene frame. Expected distances follow from box centres
 * and half sizes, so changing a scene's numbers means recomputing the expectations beside it.
 */
#include "engine/physics/physics_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/physics/physics_scene.h"

namespace {

using engine::LogType;
using engine::Node;
using engine::PhysicsWorld;
using engine::QueryTriggers;
using engine::Vec3;
using engine::Layers::Mask;
using physics_test::AddBox;
using physics_test::LogCapture;

constexpr Vec3 kDown(0, -1, 0);

class PhysicsWorldTest : public ::testing::Test {
 protected:
  // The scene must stay declared above the world, because members are initialized in declaration
  // order and Install needs a finished scene. GoogleTest builds a new fixture for each test, so no
  // collider carries over from one test to the next.
  engine::Scene scene;
  PhysicsWorld& physics = PhysicsWorld::Install(scene);
};

// The API in one example: a floor on "Room", a ray from above, the hit's node, point, normal and distance.
TEST_F(PhysicsWorldTest, RayDownFindsTheFloorWithPointNormalAndDistance) {
  // Centre y = -0.1 with height 0.2 puts the floor's top face at y = 0, so a ray from y = 2 meets
  // it after exactly 2 units.
  Node* floor = AddBox(scene, "Floor", Vec3(0, -0.1f, 0), Vec3(10, 0.2f, 10), "Room");
  auto hit = physics.Raycast(Vec3(1, 2, 1), kDown, 3.f, Mask({"Room"}));
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node, floor);
  EXPECT_EQ(hit->collider, floor->GetComponent<engine::Collider>());
  EXPECT_NEAR(hit->distance, 2.f, 1e-4f);
  EXPECT_NEAR(hit->point.y, 0.f, 1e-4f);
  EXPECT_NEAR(hit->normal.y, 1.f, 1e-4f);
  // A ray of length 1.9 from y = 2 ends at y = 0.1, just above the floor.
  EXPECT_FALSE(physics.Raycast(Vec3(1, 2, 1), kDown, 1.9f, Mask({"Room"}))) << "the floor lies beyond the ray";
  EXPECT_EQ(&PhysicsWorld::Install(scene), &physics) << "installing twice gives the same world";
}

TEST_F(PhysicsWorldTest, LayerMaskChoosesWhatTheRaySees) {
  // Along +z from the origin: a trigger spot at 1, furniture at 2, a wall at 4.
  AddBox(scene, "Spot", Vec3(0, 0, 1), Vec3(0.2f), "Trigger Collider", nullptr, true);
  AddBox(scene, "Chair", Vec3(0, 0, 2), Vec3(0.5f), "Object");
  AddBox(scene, "Wall", Vec3(0, 0, 4), Vec3(4, 3, 0.2f), "Room");
  // The first two rows share one mask and differ only in the trigger setting, so they show that
  // Ignore passes over the nearer Spot and goes on to Chair. A mask made from an unknown layer
  // name matches nothing here.
  struct Case {
    engine::LayerMask mask;
    QueryTriggers triggers;
    const char* expected;  // null: no hit
  } cases[] = {
      {Mask({"Object", "Entrance", "Room", "Trigger Collider"}), QueryTriggers::Collide, "Spot"},
      {Mask({"Object", "Entrance", "Room", "Trigger Collider"}), QueryTriggers::Ignore, "Chair"},
      {Mask({"Room"}), QueryTriggers::Collide, "Wall"},
      {Mask({"Entity"}), QueryTriggers::Collide, nullptr},
      {Mask({"No Such Layer"}), QueryTriggers::Collide, nullptr},
  };
  for (const auto& c : cases) {
    auto hit = physics.Raycast(Vec3(0), Vec3(0, 0, 1), 10.f, c.mask, c.triggers);
    if (!c.expected) {
      EXPECT_FALSE(hit) << "mask " << c.mask;
      continue;
    }
    // Must be an ASSERT: the next line dereferences the hit, which is undefined on an empty
    // optional.
    ASSERT_TRUE(hit) << "mask " << c.mask;
    EXPECT_EQ(hit->node->name(), c.expected) << "mask " << c.mask;
  }
  // A layer set after the collider entered the world counts from the next query on.
  Node* ignored = AddBox(scene, "Ignored", Vec3(0, 0, 0.5f), Vec3(0.2f), "Ignore Raycast");
  // Chair leaves the "Object" layer here, so the mask of Object and Room passes it and reaches
  // Wall, while the Entity mask now finds it.
  scene.Find("Chair")->SetLayer(engine::Layers::NameToLayer("Entity"));
  scene.Frame(1.0 / 60);
  EXPECT_EQ(physics.Raycast(Vec3(0), Vec3(0, 0, 1), 10.f, Mask({"Object", "Room"}))->node->name(), "Wall");
  EXPECT_EQ(physics.Raycast(Vec3(0), Vec3(0, 0, 1), 10.f, Mask({"Entity"}))->node->name(), "Chair");
  // Ignored spans z = 0.4 to 0.6 and is the nearest box on this ray, so the default mask must be
  // leaving it out. The answer Spot also shows that triggers are hit when no trigger setting is
  // passed.
  EXPECT_EQ(physics.Raycast(Vec3(0), Vec3(0, 0, 1), 10.f)->node->name(), "Spot") << "no mask: all but Ignore Raycast";
  scene.DestroyImmediate(ignored);

  // The hits must come back nearest first, since the checks below go by index.
  auto all = physics.RaycastAll(Vec3(0), Vec3(0, 0, 1), 10.f);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].node->name(), "Spot");
  EXPECT_EQ(all[1].node->name(), "Chair");
  EXPECT_EQ(all[2].node->name(), "Wall");
  // Chair is 0.5 deep and centred at z = 2, so its near face is at 2 - 0.25 = 1.75, and the normal
  // there points back along the ray.
  EXPECT_NEAR(all[1].distance, 1.75f, 1e-4f);
  EXPECT_NEAR(all[1].normal.z, -1.f, 1e-4f);
}

TEST_F(PhysicsWorldTest, InactiveDisabledAndDestroyedCollidersAreNeverHit) {
  Node* room = scene.CreateNode("Room");
  Node* floor = AddBox(scene, "Floor", Vec3(0, -0.1f, 0), Vec3(10, 0.2f, 10), "Room", room);
  // Casts afresh on each call, so every check sees the world as it is at that moment. The cast is
  // needed because an optional converts to bool only explicitly.
  auto hits = [&] { return static_cast<bool>(physics.Raycast(Vec3(0, 1, 0), kDown, 2.f)); };
  ASSERT_TRUE(hits());

  room->SetActive(false);  // an ancestor
  EXPECT_FALSE(hits());
  // The count shows that the collider has left the world rather than being filtered out of the
  // query. No frame runs in between, so the change takes effect at once.
  EXPECT_EQ(physics.colliderCount(), 0u);
  room->SetActive(true);
  EXPECT_TRUE(hits());

  floor->GetComponent<engine::Collider>()->SetEnabled(false);
  EXPECT_FALSE(hits());
  floor->GetComponent<engine::Collider>()->SetEnabled(true);
  EXPECT_TRUE(hits());

  // Destroying the parent takes Floor with it, but only once the frame has run.
  scene.Destroy(room);
  EXPECT_TRUE(hits()) << "destruction is deferred to the end of the frame";
  scene.Frame(1.0 / 60);
  EXPECT_FALSE(hits());
  EXPECT_EQ(physics.colliderCount(), 0u);
}

TEST_F(PhysicsWorldTest, CollidersFollowTheirNodesAndClonesOfTemplates) {
  Node* crate = AddBox(scene, "Crate", Vec3(0, 0, 5), Vec3(1), "Object");
  crate->SetPosition(Vec3(3, 0, 5));
  // Brings the move into the world without running a frame. The crate now spans x = 2.5 to 3.5, so
  // the ray at x = 0 misses and the one at x = 3 hits.
  physics.SyncTransforms();
  EXPECT_FALSE(physics.Raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), 10.f));
  EXPECT_TRUE(physics.Raycast(Vec3(3, 0, 0), Vec3(0, 0, 1), 10.f));

  // Without an explicit sync the next step (here: the next frame) sees the move.
  crate->SetPosition(Vec3(-3, 0, 5));
  // A width of 4 around x = -3 spans -5 to -1. Unscaled, the crate would span -3.5 to -2.5 and the
  // ray at x = -4.5 would miss. The near face is at z = 5 - 0.5, hence the distance 4.5.
  crate->SetLocalScale(Vec3(4, 1, 1));
  scene.Frame(1.0 / 60);
  auto hit = physics.Raycast(Vec3(-4.5f, 0, 0), Vec3(0, 0, 1), 10.f);
  ASSERT_TRUE(hit) << "the scaled box reaches x = -5";
  EXPECT_NEAR(hit->distance, 4.5f, 1e-4f);

  // A rotated parent turns the collider with it.
  Node* pivot = scene.CreateNode("Pivot");
  Node* plank = AddBox(scene, "Plank", Vec3(0), Vec3(0.2f, 0.2f, 4), "Object", pivot);
  // The plank is 4 long and centred 2 ahead of the pivot, so it covers local z = 0 to 4. After the
  // quarter turn that becomes world x = 0 to 4 at height 10: a ray down at x = 3 hits and one at z
  // = 3 misses.
  plank->SetLocalPosition(Vec3(0, 0, 2));
  pivot->SetPosition(Vec3(0, 10, 0));
  pivot->SetRotation(engine::EulerDegrees(Vec3(0, 90, 0)));  // forward turns to +x
  physics.SyncTransforms();
  EXPECT_TRUE(physics.Raycast(Vec3(3, 11, 0), kDown, 2.f));
  EXPECT_FALSE(physics.Raycast(Vec3(0, 11, 3), kDown, 2.f));

  // A template clone gets a collider of its own.
  auto templ = Node::CreateDetached("Table");
  templ->SetLayer(engine::Layers::NameToLayer("Object"));
  // The collider's own centre lifts the unit box by 0.5, so it spans y = 0 to 1 and the ray from
  // above must land at y = 1.
  templ->AddComponent<engine::BoxCollider>(Vec3(0, 0.5f, 0), Vec3(1), false);
  // The clones are queried right after Instantiate, with neither a sync nor a frame, so their
  // colliders must already stand at the given positions.
  Node* a = scene.Instantiate(*templ, nullptr, Vec3(20, 0, 0), engine::Quat(1, 0, 0, 0));
  Node* b = scene.Instantiate(*templ, nullptr, Vec3(30, 0, 0), engine::Quat(1, 0, 0, 0));
  auto ha = physics.Raycast(Vec3(20, 5, 0), kDown, 10.f);
  auto hb = physics.Raycast(Vec3(30, 5, 0), kDown, 10.f);
  ASSERT_TRUE(ha && hb);
  EXPECT_EQ(ha->node, a);
  EXPECT_EQ(hb->node, b);
  EXPECT_NEAR(ha->point.y, 1.f, 1e-4f);
}

TEST_F(PhysicsWorldTest, MeshCollidersAreHitFromEitherSide) {
  auto quad = std::make_shared<engine::TriangleMesh>(engine::TriangleMesh::Quad(Vec3(0), 2, 2));
  Node* n = scene.CreateNode("Mesh floor");
  n->SetLayer(engine::Layers::NameToLayer("Room"));
  n->SetPosition(Vec3(0, 1, 0));
  // Scaling the 2 x 2 quad by 3 makes it reach 3 units from its centre along x and z. The ray at
  // 2.5 therefore hits, and the one at 3.5 misses.
  n->SetLocalScale(Vec3(3, 1, 3));
  n->AddComponent<engine::MeshCollider>(quad);
  auto above = physics.Raycast(Vec3(2.5f, 3, 2.5f), kDown, 5.f);
  ASSERT_TRUE(above) << "scaled to 6 x 6";
  EXPECT_NEAR(above->distance, 2.f, 1e-4f);
  EXPECT_NEAR(above->normal.y, 1.f, 1e-4f);
  auto below = physics.Raycast(Vec3(0, -1, 0), Vec3(0, 1, 0), 5.f);
  ASSERT_TRUE(below);
  EXPECT_NEAR(below->normal.y, -1.f, 1e-4f) << "the normal faces the ray";
  EXPECT_FALSE(physics.Raycast(Vec3(3.5f, 3, 0), kDown, 5.f));
}

TEST_F(PhysicsWorldTest, RaysStartingInsideABoxSkipItButSeeWhatIsBeyond) {
  // Big spans -1 to 1 on each axis and so encloses the ray's origin. Its far side must not be
  // reported either, or it would hide Far.
  AddBox(scene, "Big", Vec3(0), Vec3(2));
  AddBox(scene, "Far", Vec3(0, 0, 5), Vec3(1));
  auto hit = physics.Raycast(Vec3(0), Vec3(0, 0, 1), 10.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node->name(), "Far");
}

TEST_F(PhysicsWorldTest, BadRaysHitNothingAndWarn) {
  AddBox(scene, "Floor", Vec3(0, -0.1f, 0), Vec3(10, 0.2f, 10), "Room");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One fault per row: a zero direction, NaN in the origin, NaN in the direction, a negative
  // distance and a NaN distance.
  struct Case {
    Vec3 origin, direction;
    float distance;
  } cases[] = {
      {Vec3(0, 1, 0), Vec3(0), 5.f}, {Vec3(nan, 1, 0), kDown, 5.f}, {Vec3(0, 1, 0), Vec3(0, nan, 0), 5.f},
      {Vec3(0, 1, 0), kDown, -1.f},  {Vec3(0, 1, 0), kDown, nan},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_FALSE(physics.Raycast(c.origin, c.direction, c.distance));
    EXPECT_TRUE(physics.RaycastAll(c.origin, c.direction, c.distance).empty());
    // Raycast and RaycastAll warn once each, which makes 2. The capture is created inside the
    // loop, so counts do not add up across rows.
    EXPECT_EQ(log.Count(LogType::Warning), 2);
  }
  // An unbounded ray is fine; a zero-length one simply sees nothing.
  EXPECT_TRUE(physics.Raycast(Vec3(0, 1, 0), Vec3(0, -7, 0), PhysicsWorld::kInfinity));
  LogCapture log;
  // Zero is a valid length, unlike -1, so it gives no hit and also no warning.
  EXPECT_FALSE(physics.Raycast(Vec3(0, 1, 0), kDown, 0.f));
  EXPECT_EQ(log.Count(LogType::Warning), 0);
}

TEST_F(PhysicsWorldTest, BadColliderSettingsKeepItOutOfTheWorld) {
  LogCapture log;
  Node* n = AddBox(scene, "Broken", Vec3(0), Vec3(-1, 1, 1));
  EXPECT_FALSE(n->GetComponent<engine::Collider>()->inWorld());
  EXPECT_EQ(log.Count(LogType::Error), 1);
  // The setter checks the settings again and admits the collider at once, without a frame or a
  // second AddComponent.
  n->GetComponent<engine::BoxCollider>()->SetSize(Vec3(1));
  EXPECT_TRUE(n->GetComponent<engine::Collider>()->inWorld()) << "fixed settings let it in";
  auto* mesh = n->AddComponent<engine::MeshCollider>(std::make_shared<engine::TriangleMesh>());
  EXPECT_FALSE(mesh->inWorld());
  // The count is cumulative: one error for the box and one for the empty mesh. The repair in
  // between logged none.
  EXPECT_EQ(log.Count(LogType::Error), 2);
}

// A room's walls as one collider: rays and bounds queries see its boxes, not the room-sized
// bounds around them, and copies and scaled nodes carry the boxes along.
TEST_F(PhysicsWorldTest, ASetOfBoxesIsSeenBoxByBox) {
  using Box = engine::BoxSetCollider::Box;
  Node* walls = scene.CreateNode("Walls");
  walls->SetLayer(engine::Layers::NameToLayer("Room"));
  walls->SetPosition(Vec3(10, 0, 0));
  // Boxes are given in the node's space. With the node at x = 10, the side walls stand at x = 6
  // and x = 14, and the pillar covers x = 9.5 to 10.5 and z = 2.5 to 3.5.
  auto* set = walls->AddComponent<engine::BoxSetCollider>(std::vector<Box>{
      {Vec3(-4, 1, 0), Vec3(0.2f, 2, 8)}, {Vec3(4, 1, 0), Vec3(0.2f, 2, 8)}, {Vec3(0, 1, 3), Vec3(1, 2, 1)}});
  ASSERT_TRUE(set->inWorld());
  // Distances are written as centre distance minus half thickness. From the origin to the west
  // wall that is 6 - 0.1 = 5.9, and from z = 10 to the pillar's face at z = 3.5 it is 6.5.
  struct Ray {
    const char* what;
    Vec3 from, dir;
    float hitAt;  // < 0: no hit
  } rays[] = {
      {"the west wall first", Vec3(0, 1, 0), Vec3(1, 0, 0), 6.f - 0.1f},
      {"from inside the room, the east wall", Vec3(10, 1, 0), Vec3(1, 0, 0), 4.f - 0.1f},
      {"the pillar before the wall behind it", Vec3(10, 1, 10), Vec3(0, 0, -1), 10.f - 3.5f},
      {"past the pillar, between the walls", Vec3(11.5f, 1, 10), Vec3(0, 0, -1), -1.f},
      {"over the walls", Vec3(0, 2.5f, 0), Vec3(1, 0, 0), -1.f},
      {"down the room's middle, where no box is", Vec3(8, 5, -2), kDown, -1.f},
      {"from inside the pillar, the wall beyond", Vec3(10, 1, 3), Vec3(1, 0, 0), 4.f - 0.1f},
  };
  for (const auto& r : rays) {
    auto hit = physics.Raycast(r.from, r.dir, 30.f);
    ASSERT_EQ(hit.has_value(), r.hitAt >= 0) << r.what;
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, r.hitAt, 1e-3f) << r.what;
    EXPECT_EQ(hit->node, walls) << r.what;
    // These rays run along an axis, so the face normal is parallel to the ray and the dot product
    // is 1 or -1. Taking the absolute value leaves the sign open.
    EXPECT_NEAR(std::fabs(glm::dot(hit->normal, r.dir)), 1.f, 1e-4f) << r.what;
  }
  std::vector<engine::Collider*> in;
  // This region lies between the west wall's inner face at x = 6.1 and the pillar at x = 9.5. It
  // is inside the set's overall bounds, so testing those alone would wrongly report the set.
  physics.CollidersInBounds({Vec3(7, 0, -2), Vec3(9, 2, 2)}, Mask({"Room"}), in);
  EXPECT_TRUE(in.empty()) << "inside the room, clear of every box";
  physics.CollidersInBounds({Vec3(13, 0, -2), Vec3(14.5f, 2, 2)}, Mask({"Room"}), in);
  EXPECT_EQ(in, std::vector<engine::Collider*>{set}) << "reaching the east wall";

  // A copy elsewhere, and a scaled node, have their boxes where they stand.
  Node* copy = scene.Instantiate(*walls, nullptr, Vec3(30, 0, 0), engine::Quat(1, 0, 0, 0));
  // Doubling x moves the east wall's centre from 4 to 8 away and its half thickness from 0.1 to
  // 0.2, hence 8 - 0.2 = 7.8.
  copy->SetLocalScale(Vec3(2, 1, 1));
  auto hit = physics.Raycast(Vec3(30, 1, 0), Vec3(1, 0, 0), 30.f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->node, copy);
  EXPECT_NEAR(hit->distance, 8.f - 0.2f, 1e-3f) << "the east wall, twice as far out and twice as thick";
  walls->SetActive(false);
  // This ray ends at x = 20, short of the copy, whose west wall begins at x = 30 - 8 - 0.2 = 21.8.
  // A hit could therefore only come from the original walls.
  EXPECT_FALSE(physics.Raycast(Vec3(10, 1, 0), Vec3(1, 0, 0), 10.f)) << "gone with its node";

  LogCapture log;
  Node* broken = scene.CreateNode("Broken");
  // One negative size is enough to keep the whole set out, with a single error.
  auto* bad = broken->AddComponent<engine::BoxSetCollider>(std::vector<Box>{{Vec3(0), Vec3(1, -1, 1)}});
  EXPECT_FALSE(bad->inWorld());
  EXPECT_EQ(log.Count(LogType::Error), 1);
  bad->SetBoxes({{Vec3(0), Vec3(1)}});
  EXPECT_TRUE(bad->inWorld()) << "fixed boxes let it in";
}

TEST(PhysicsWorldLifetime, CollidersAddedBeforeInstallAreTakenInAndTheWorldDiesWithTheScene) {
  auto scene = std::make_unique<engine::Scene>();
  AddBox(*scene, "Early", Vec3(0), Vec3(1), "Room");
  // Install must look for colliders already in the scene, as Early was added when there was no
  // world to enter.
  PhysicsWorld& physics = PhysicsWorld::Install(*scene);
  EXPECT_EQ(physics.colliderCount(), 1u);
  EXPECT_TRUE(physics.Raycast(Vec3(0, 5, 0), kDown, 10.f));
  scene.reset();  // the colliders and then the world go; the sanitizer build checks nothing dangles
}

TEST(PhysicsLayerTable, DefaultsKeepMoversOffTriggersThemselvesAndHunters) {
  engine::Scene scene;
  PhysicsWorld& physics = PhysicsWorld::Install(scene);
  const int player = engine::Layers::NameToLayer("Player");
  struct Case {
    const char* other;
    bool collides;
  } cases[] = {{"Default", true}, {"Room", true},    {"Object", true},           {"Entrance", true},
               {"Player", false}, {"Entity", false}, {"Trigger Collider", false}};
  for (const auto& c : cases)
    EXPECT_EQ(physics.LayersCollide(player, engine::Layers::NameToLayer(c.other)), c.collides) << c.other;
  // Set as (player, Entity) and read back in the reverse order, so a table that stored only one
  // direction would fail.
  physics.SetLayersCollide(player, engine::Layers::NameToLayer("Entity"), true);
  EXPECT_TRUE(physics.LayersCollide(engine::Layers::NameToLayer("Entity"), player)) << "the table is symmetric";
}

}  // namespace
