#include "engine/physics/character_mover.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics_scene.h"
#include "engine/physics/physics_world.h"

namespace {

using engine::CharacterMover;
using engine::Node;
using engine::Vec3;
using physics_test::AddBox;

constexpr float kRadius = 0.4f;
constexpr float kSkin = 0.08f;

class CharacterMoverTest : public ::testing::Test {
 protected:
  CharacterMoverTest() {
    AddBox(scene, "Floor", Vec3(0, -0.1f, 0), Vec3(40, 0.2f, 40), "Room");
    scene.Frame(0.02);  // so deltaTime (and the mover's velocity) is defined
  }
  // A 1.8-unit capsule whose node sits at its feet.
  CharacterMover* Spawn(const Vec3& feet, const char* layer = "Player") {
    Node* n = scene.CreateNode("Player");
    n->SetLayer(engine::Layers::NameToLayer(layer));
    n->SetPosition(feet);
    auto* m = n->AddComponent<CharacterMover>();
    m->radius = kRadius;
    m->height = 1.8f;
    m->center = Vec3(0, 0.9f, 0);
    m->skinWidth = kSkin;
    return m;
  }
  // Walks in small frames as the player does: a step, then gravity pressing it down.
  static void Walk(CharacterMover* m, const Vec3& total, int frames) {
    for (int i = 0; i < frames; ++i) {
      m->Move(total / static_cast<float>(frames));
      m->Move(Vec3(0, -0.5f, 0));
    }
  }
  static Vec3 Feet(CharacterMover* m) { return m->node().position(); }

  engine::Scene scene;
  engine::PhysicsWorld& physics = engine::PhysicsWorld::Install(scene);
};

TEST_F(CharacterMoverTest, FallsOntoTheFloorAndStandsThere) {
  CharacterMover* m = Spawn(Vec3(0, 1, 0));
  EXPECT_FALSE(m->isGrounded());
  const uint32_t flags = m->Move(Vec3(0, -2, 0));
  EXPECT_TRUE(flags & engine::kCollidedBelow);
  EXPECT_TRUE(m->isGrounded());
  EXPECT_NEAR(Feet(m).y, kSkin, 0.01f) << "rests a skin width above the floor";
  EXPECT_NEAR(m->velocity().y, (Feet(m).y - 1.f) / 0.02f, 1e-2f);
  m->Move(Vec3(0, -2, 0));
  EXPECT_NEAR(Feet(m).y, kSkin, 0.01f) << "pressing down again changes nothing";
  m->Move(Vec3(1, 0, 0));
  EXPECT_TRUE(m->isGrounded()) << "a level walk ends on the floor";
  EXPECT_NEAR(Feet(m).x, 1.f, 1e-3f);
}

TEST_F(CharacterMoverTest, SlidesAlongAWallInsteadOfStopping) {
  AddBox(scene, "Wall", Vec3(0, 1.5f, 2), Vec3(20, 3, 0.2f), "Room");
  CharacterMover* m = Spawn(Vec3(0, kSkin, 0));
  const uint32_t flags = m->Move(Vec3(1, 0, 3));
  EXPECT_TRUE(flags & engine::kCollidedSides);
  EXPECT_LE(Feet(m).z, 1.9f - kRadius + 1e-3f);
  EXPECT_GE(Feet(m).z, 1.9f - kRadius - kSkin - 0.02f) << "it reached the wall";
  EXPECT_NEAR(Feet(m).x, 1.f, 0.02f) << "the part along the wall is kept";
}

TEST_F(CharacterMoverTest, NeverTunnelsThroughThinGeometryHoweverLongTheMove) {
  AddBox(scene, "Thin wall", Vec3(0, 1.5f, 5), Vec3(20, 3, 0.05f), "Room");
  AddBox(scene, "Thin shelf", Vec3(10, 3, 0), Vec3(3, 0.05f, 3), "Object");
  CharacterMover* m = Spawn(Vec3(0, kSkin, 0));
  m->Move(Vec3(0, 0, 50));
  EXPECT_LT(Feet(m).z, 5.f - kRadius) << "one move of 50 units";
  for (int i = 0; i < 10; ++i) m->Move(Vec3(0, 0, 10));
  EXPECT_LT(Feet(m).z, 5.f - kRadius) << "repeated long frames";

  CharacterMover* falling = Spawn(Vec3(10, 40, 0), "Default");
  falling->Move(Vec3(0, -100, 0));
  EXPECT_NEAR(Feet(falling).y, 3.025f + kSkin, 0.02f) << "a fall of 100 units lands on a 5 cm shelf";
}

TEST_F(CharacterMoverTest, ClimbsLedgesUpToTheStepOffsetOnly) {
  struct Case {
    float ledge;
    bool climbs;
  } cases[] = {{0.1f, true}, {0.3f, true}, {0.45f, false}, {1.0f, false}};
  float x = 0;
  for (const auto& c : cases) {
    x += 5;
    AddBox(scene, "Ledge", Vec3(x, c.ledge * 0.5f, 3), Vec3(2, c.ledge, 4), "Room");
    CharacterMover* m = Spawn(Vec3(x, kSkin, 0));
    ASSERT_FLOAT_EQ(m->stepOffset, 0.3f);
    Walk(m, Vec3(0, 0, 3), 30);
    if (c.climbs) {
      EXPECT_GT(Feet(m).z, 2.5f) << "ledge " << c.ledge;
      EXPECT_NEAR(Feet(m).y, c.ledge + kSkin, 0.02f) << "ledge " << c.ledge;
    } else {
      EXPECT_LT(Feet(m).z, 1.f - kRadius + 1e-3f) << "ledge " << c.ledge;
      EXPECT_NEAR(Feet(m).y, kSkin, 0.02f) << "ledge " << c.ledge;
    }
    EXPECT_TRUE(m->isGrounded()) << "ledge " << c.ledge;
  }
}

TEST_F(CharacterMoverTest, WalksUpGentleSlopesButNotSteepOnes) {
  struct Case {
    float degrees;
    bool climbs;
  } cases[] = {{30.f, true}, {60.f, false}};
  float x = 0;
  for (const auto& c : cases) {
    x += 6;
    // A plank whose top face starts at the floor at z = 1 and rises towards +z.
    const float t = glm::radians(c.degrees);
    const Vec3 up(0, std::cos(t), -std::sin(t)), along(0, std::sin(t), std::cos(t));
    Node* ramp = AddBox(scene, "Ramp", Vec3(x, 0, 1) - 0.1f * up + 3.f * along, Vec3(3, 0.2f, 6), "Room");
    ramp->SetRotation(engine::EulerDegrees(Vec3(-c.degrees, 0, 0)));
    CharacterMover* m = Spawn(Vec3(x, kSkin, 0));
    Walk(m, Vec3(0, 0, 4), 40);
    if (c.climbs)
      EXPECT_GT(Feet(m).y, 1.f) << c.degrees << " degrees";
    else
      EXPECT_LT(Feet(m).y, 0.4f) << c.degrees << " degrees";
  }
}

TEST_F(CharacterMoverTest, PushesOutOfGeometryItStartsIn) {
  AddBox(scene, "Crate", Vec3(0, 0.5f, 0.3f), Vec3(1), "Object");
  CharacterMover* m = Spawn(Vec3(0, kSkin, -0.2f));  // capsule overlaps the crate's near face by 0.4
  m->Move(Vec3(0));
  auto overlap =
      physics.Raycast(Feet(m) + Vec3(0, 0.5f, 0), Vec3(0, 0, 1), kRadius - 0.01f, engine::Layers::Mask({"Object"}));
  EXPECT_FALSE(overlap) << "the capsule ends clear of the crate, at z = " << Feet(m).z;
}

TEST_F(CharacterMoverTest, PassesThroughTriggersAndLayersTheTableKeepsApart) {
  AddBox(scene, "Trigger", Vec3(0, 1, 2), Vec3(4, 2, 0.5f), "Default", nullptr, true);
  AddBox(scene, "Level trigger", Vec3(0, 1, 4), Vec3(4, 2, 0.5f), "Trigger Collider");
  Spawn(Vec3(0, kSkin, 6));  // another mover on "Player"
  AddBox(scene, "Hunter", Vec3(0, 1, 8), Vec3(1, 2, 1), "Entity");
  CharacterMover* m = Spawn(Vec3(0, kSkin, 0));
  Walk(m, Vec3(0, 0, 10), 20);
  EXPECT_NEAR(Feet(m).z, 10.f, 1e-3f);

  AddBox(scene, "Crate", Vec3(0, 1, 12), Vec3(4, 2, 0.5f), "Object");
  Walk(m, Vec3(0, 0, 5), 20);
  EXPECT_LT(Feet(m).z, 11.75f - kRadius + 1e-3f) << "but an Object blocks";
}

TEST_F(CharacterMoverTest, BadMovesAreRefusedWithAWarning) {
  CharacterMover* m = Spawn(Vec3(0, 1, 0));
  physics_test::LogCapture log;
  m->Move(Vec3(0, std::nanf(""), 0));
  m->node().SetActive(false);
  m->Move(Vec3(0, -1, 0));
  EXPECT_EQ(log.Count(engine::LogType::Warning), 2);
  EXPECT_EQ(Feet(m), Vec3(0, 1, 0));
}

}  // namespace

// The step lift raises the capsule's head by the step offset while it walks. Under a lintel
// lower than the lifted head, but higher than the head itself, the capsule must still pass.
TEST_F(CharacterMoverTest, WalksUnderALintelTheStepLiftWouldHit) {
  // Capsule top (sweep shape included) at about kSkin + 1.8 + kSkin = 1.96; lifted 0.3 it
  // would reach 2.26. A doorway 1.2 wide with its lintel from 2.1 up, in a wall along x.
  const float lintel = 2.1f;
  AddBox(scene, "Wall west", Vec3(-5.6f, 1.5f, 3), Vec3(10, 3, 0.2f));
  AddBox(scene, "Wall east", Vec3(5.6f, 1.5f, 3), Vec3(10, 3, 0.2f));
  AddBox(scene, "Lintel", Vec3(0, lintel + 0.45f, 3), Vec3(1.2f, 0.9f, 0.2f));
  for (const float dir : {1.f, -1.f}) {
    CharacterMover* m = Spawn(Vec3(0, kSkin, 3 - dir * 3));
    Walk(m, Vec3(0, 0, dir * 6), 120);
    EXPECT_NEAR(Feet(m).z, 3 + dir * 3, 0.02f) << "walking " << (dir > 0 ? "north" : "south");
    EXPECT_NEAR(Feet(m).y, kSkin, 0.02f);
    scene.DestroyImmediate(&m->node());
  }
  // A lintel the capsule itself does not fit under still stops it.
  AddBox(scene, "Low beam", Vec3(15, 1.6f + 0.5f, 3), Vec3(4, 1.f, 0.2f));
  CharacterMover* m = Spawn(Vec3(15, kSkin, 0));
  Walk(m, Vec3(0, 0, 6), 120);
  EXPECT_LT(Feet(m).z, 3.f - kRadius + 0.01f);
}

// A room's walls come as one set of boxes: the mover passes its doorway under the lintel and is
// stopped by the walls beside it, as with walls of their own.
TEST_F(CharacterMoverTest, PassesTheDoorwayOfAWallMadeOfOneSetOfBoxes) {
  const float lintel = 2.1f;
  Node* walls = scene.CreateNode("Walls");
  walls->SetPosition(Vec3(0, 0, 3));
  walls->AddComponent<engine::BoxSetCollider>(std::vector<engine::BoxSetCollider::Box>{
      {Vec3(-5.6f, 1.5f, 0), Vec3(10, 3, 0.2f)},
      {Vec3(5.6f, 1.5f, 0), Vec3(10, 3, 0.2f)},
      {Vec3(0, lintel + 0.45f, 0), Vec3(1.2f, 0.9f, 0.2f)}});
  CharacterMover* through = Spawn(Vec3(0, kSkin, 0));
  Walk(through, Vec3(0, 0, 6), 120);
  EXPECT_NEAR(Feet(through).z, 6.f, 0.02f) << "through the doorway";
  EXPECT_NEAR(Feet(through).y, kSkin, 0.02f);
  CharacterMover* blocked = Spawn(Vec3(3, kSkin, 0));
  Walk(blocked, Vec3(0, 0, 6), 120);
  EXPECT_LT(Feet(blocked).z, 3.f - 0.1f - kRadius + 0.01f) << "stopped by the wall";
  EXPECT_NEAR(Feet(blocked).x, 3.f, 0.05f);
}
