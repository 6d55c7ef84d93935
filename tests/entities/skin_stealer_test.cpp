// The Skin Stealer: its wander (to the player for every fifth number, else along x and height),
// the scream rule of its chases, the tracking search, the escape, and vanishing next to a
// hidden player.
#include "entity_fixture.h"

namespace entity_test {

struct SkinStealer : EntityWorld {
  EntitySkinStealer* s = nullptr;
  void SetUp() override {
    EntityWorld::SetUp();
    Begin();
    player->SetRotation(engine::Quat(1, 0, 0, 0));  // looking along +z
  }
  double Now() const { return scene.time().gameTime; }
  // A registered Skin Stealer at `at`, turned to `yaw`, shown and taking part at once.
  EntitySkinStealer* Meet(Vec3 at, float yaw, int32_t number = 1) {
    s = Spawn<EntitySkinStealer>(at, yaw);
    s->entityNumber = number;
    Steps(1);
    s->EntityAppearance(true, true);
    return s;
  }
  bool Screams() const { return s->sounds[2].sources[0]->isPlaying(); }
  Node* Wall(float z) { return BuildWall(Vec3(0, 0, z), Vec3(30, 3, 0.3f), "Room"); }
};

TEST_F(SkinStealer, EveryFifthNumberWandersToThePlayerTheOthersAlongXAndHeight) {
  for (int32_t number : {0, 1, 2, 3, 4, 5, 10, 15}) {
    SCOPED_TRACE("number " + std::to_string(number));
    const Vec3 start(0, 0, 35);
    Meet(start, 0, number);  // facing away, too far to notice the player
    ASSERT_TRUE(StepUntil([&] { return s->agent->hasPath(); }, 200));
    const Vec3 to = s->agent->destination();
    if (EntitySkinStealer::LeadsToPlayer(number)) {
      EXPECT_LT(glm::length(Vec3(to.x, 0, to.z) - Vec3(player->position().x, 0, player->position().z)), 1.f);
    } else {
      EXPECT_NEAR(to.z, start.z, 0.3f) << "a random leg keeps its z";
      // Later legs are random too, and none of them leaves its line along x.
      for (int leg = 0; leg < 3; ++leg) {
        const Vec3 before = s->agent->destination();
        ASSERT_TRUE(StepUntil([&] { return s->agent->hasPath() && s->agent->destination() != before; }, 800));
        EXPECT_NEAR(s->agent->destination().z, start.z, 0.3f);
      }
    }
    EXPECT_FLOAT_EQ(s->agent->speed, s->walkspeed);
    EXPECT_FALSE(em->attackingEntity) << "a wander takes no slot";
    em->DeleteEntities(true);
    Steps(1);
  }
}

TEST_F(SkinStealer, ItScreamsOnTheFirstChaseNotAgainWithin15SecondsAndAgainAfterAnEscape) {
  Meet(Vec3(0, 0, 12), 180);
  ASSERT_TRUE(StepUntil([&] { return em->attackingEntity.get() == s; }, 10));
  EXPECT_FLOAT_EQ(s->agent->speed, s->runspeed);
  ASSERT_TRUE(StepUntil([&] { return Screams(); }, 30)) << "0.3 s after it takes the slot";
  const float first = s->lastScream;
  EXPECT_NEAR(first, Now(), 0.05);

  // The sight breaks, it searches, the wall goes and it sees the player again: no scream.
  Node* wall = Wall(6);
  ASSERT_TRUE(StepUntil([&] { return s->colliderBetween; }, 5));
  Steps(30);
  scene.Destroy(wall);
  Steps(60);
  EXPECT_EQ(s->lastScream, first);
  EXPECT_EQ(em->attackingEntity.get(), s);

  // An escape: the player hides, the search finds nobody, and the slot is let go.
  mech->hidden = true;
  ASSERT_TRUE(StepUntil([&] { return !em->attackingEntity; }, 400));
  EXPECT_EQ(s->lastScream, EntitySkinStealer::kNeverScreamed);
  EXPECT_TRUE(s->active) << "it stays in the world";
  mech->hidden = false;
  ASSERT_TRUE(StepUntil([&] { return em->attackingEntity.get() == s; }, 100));
  ASSERT_TRUE(StepUntil([&] { return s->lastScream > 0.f; }, 30));
  EXPECT_LT(Now() - first, 15.0) << "the escape, not the time, let it scream again";
}

TEST_F(SkinStealer, AWallEndsTheChaseWithinAQuarterSecondThenItTracksFourSecondsAtRunspeed) {
  Meet(Vec3(0, 0, 14), 180);
  s->runspeed = 1.5f;  // slow, so it is still behind the wall when the tracking ends
  s->walkspeed = 0.5f;
  ASSERT_TRUE(StepUntil([&] { return em->attackingEntity.get() == s && s->agent->speed == s->runspeed; }, 30));
  Steps(20);
  Wall(7);
  const double blocked = Now();
  ASSERT_TRUE(StepUntil([&] { return s->colliderBetween; }, 3));
  // The chase routine ends at its next quarter-second pass; the search goes on at runspeed,
  // following where the player really is.
  Steps(15);
  EXPECT_FLOAT_EQ(s->agent->speed, s->runspeed);
  PlacePlayer(Vec3(6, 0, 0));
  Steps(30);
  EXPECT_NEAR(s->agent->destination().x, 6.f, 0.5f) << "tracking the player it cannot see";
  ASSERT_TRUE(StepUntil([&] { return s->agent->speed == s->walkspeed; }, 300));
  EXPECT_NEAR(Now() - blocked, 4.0 + 0.25, 0.35) << "eight half-second passes after the chase's last";
}

TEST_F(SkinStealer, APlayerHidingAtTheSearchEscapesAndItWandersOn) {
  Meet(Vec3(0, 0, 10), 180);
  ASSERT_TRUE(StepUntil([&] { return em->attackingEntity.get() == s; }, 10));
  Steps(20);
  mech->hidden = true;  // in a locker, looking out at it
  LookAt(s->node().position() + Vec3(0, 1, 0));
  const double hid = Now();
  ASSERT_TRUE(StepUntil([&] { return !em->attackingEntity; }, 400));
  EXPECT_NEAR(Now() - hid, 4.0 + 0.25, 0.5) << "the tracking, then an escape at once";
  EXPECT_FALSE(Dead());
  ASSERT_TRUE(StepUntil([&] { return s->agent->speed == s->walkspeed && static_cast<bool>(s->activeRoutine); }, 10));
  EXPECT_TRUE(s->active);
  EXPECT_TRUE(s->node().FindChild("Model")->activeSelf()) << "seen from the locker, it stays";
}

TEST_F(SkinStealer, ItVanishesNextToAHiddenPlayerNotLookingAndComesBackWhereItStood) {
  Meet(Vec3(0, 0, 28), 0);  // wandering beyond its trigger radius: it cannot notice the player
  ASSERT_TRUE(StepUntil([&] { return s->agent->hasPath(); }, 200)) << "its first leg";
  ASSERT_FALSE(s->entitySeesPlayer);
  LookAt(player->position() - Vec3(0, 0, 10));
  mech->hidden = true;
  ASSERT_TRUE(StepUntil([&] { return !s->active; }, 3));
  EXPECT_FALSE(s->node().FindChild("Model")->activeSelf());
  const Vec3 stood = s->node().position();
  Steps(100);
  EXPECT_FALSE(s->active);
  EXPECT_LT(glm::length(s->node().position() - stood), 0.3f) << "it stops where it vanished";
  mech->hidden = false;
  PlacePlayer(Vec3(0, 0, stood.z - 31));
  ASSERT_TRUE(StepUntil([&] { return s->active; }, 5));
  EXPECT_TRUE(s->node().FindChild("Model")->activeSelf());
  EXPECT_LT(glm::length(s->node().position() - stood), 0.3f);
}

TEST_F(SkinStealer, ABiteTakes75AndTheNextComesAfterThePause) {
  Meet(Vec3(0, 0, 5), 180);
  std::vector<double> bites;
  float last = mech->sanity;
  for (int i = 0; i < 400 && bites.size() < 2; ++i) {
    Steps(1);
    if (mech->sanity < last - 50.f) bites.push_back(Now());
    mech->sanity = 100;
    last = mech->sanity;
  }
  ASSERT_EQ(bites.size(), 2u);
  EXPECT_GE(bites[1] - bites[0], 1.75 - 1e-6);
}

}  // namespace entity_test
