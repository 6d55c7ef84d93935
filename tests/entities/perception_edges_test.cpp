// The perception rules every species uses, pinned on both sides of each edge: the player's view
// cone (within 55 degrees of where they look), an entity's front half-space (90 degrees from its
// facing), its trigger radius, and the 15 units within which it notices the player whatever its
// facing.
#include "entity_fixture.h"

namespace entity_test {

struct PerceptionEdges : EntityWorld {
  void SetUp() override {
    EntityWorld::SetUp();
    Begin();
    PlacePlayer(Vec3(0));
    player->SetRotation(engine::Quat(1, 0, 0, 0));  // looking along +z
  }
  // A still Bacteria whose eye is level with the player's body, `units` away at `bearing` degrees
  // from the player's view (about the vertical), facing `yaw`; perceived afresh.
  EntityBacteria* At(float bearing, float units, float yaw, float radius = 25.f) {
    EntityBacteria* b = Spawn<EntityBacteria>(Vec3(0), 0);
    Steps(1);
    b->StopAllRoutines();
    b->gotoPlayer = false;
    b->active = true;
    b->triggerRadius = radius;
    const float r = glm::radians(bearing);
    const Vec3 eye = player->position() + units * Vec3(std::sin(r), 0, std::cos(r));
    b->node().SetPosition(eye - Vec3(0, Entity::kEyeHeight, 0));
    b->node().SetRotation(engine::EulerDegrees(Vec3(0, yaw, 0)));
    b->UpdateStatus();
    return b;
  }
  void Remove(EntityBacteria* b) {
    scene.DestroyImmediate(&b->node());
    Steps(1);
  }
};

TEST_F(PerceptionEdges, ThePlayersViewConeIsFiftyFiveDegrees) {
  for (const auto& [bearing, sees] : {std::pair{54.f, true}, {56.f, false}, {-54.f, true}, {-56.f, false}}) {
    EntityBacteria* b = At(bearing, 10.f, 0.f);
    EXPECT_EQ(b->playerTurnedToEntity, sees) << bearing << " degrees off the view";
    EXPECT_EQ(b->playerSeesEntity, sees) << bearing;
    Remove(b);
  }
}

TEST_F(PerceptionEdges, AnEntitysFrontIsTheHalfSpaceWithinNinetyDegrees) {
  // Straight ahead of the player, 20 units off (past the 15 of noticing): only facing counts.
  // Facing +z it looks away from the player; turned 180 degrees it looks at them.
  for (const auto& [yaw, turned] : {std::pair{89.f, false}, {91.f, true}, {269.f, true}, {271.f, false}}) {
    EntityBacteria* b = At(0.f, 20.f, yaw);
    EXPECT_EQ(b->entityTurnedToPlayer, turned) << "facing " << yaw;
    EXPECT_EQ(b->entitySeesPlayer, turned) << "facing " << yaw;
    Remove(b);
  }
}

TEST_F(PerceptionEdges, TheTriggerRadiusAndTheNoticeDistance) {
  struct Case {
    float units, yaw;
    bool sees;
    const char* what;
  } cases[] = {
      {24.9f, 180.f, true, "facing the player, just inside its radius of 25"},
      {25.1f, 180.f, false, "facing the player, just outside its radius"},
      {14.9f, 0.f, true, "facing away, just within the 15 units of noticing"},
      {15.1f, 0.f, false, "facing away, just beyond them"},
  };
  for (const Case& c : cases) {
    EntityBacteria* b = At(0.f, c.units, c.yaw);
    EXPECT_NEAR(b->distance, c.units, 1e-3f) << c.what;
    EXPECT_EQ(b->entitySeesPlayer, c.sees) << c.what;
    Remove(b);
  }
}

}  // namespace entity_test
