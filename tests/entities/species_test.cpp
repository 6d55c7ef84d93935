// The Bacteria's hunt, chase and search, and the Smiler's approach, stare and charge.
#include <set>

#include "engine/app/script_extensions.h"
#include "entities/entity_scripting.h"
#include "entity_fixture.h"

namespace entity_test {

// Fixture shared by the Bacteria and Smiler tests. The encounter begins in SetUp, after the base
// world is built, so each test starts with a player in place and spawns its own creature.
struct Species : EntityWorld {
  void SetUp() override {
    EntityWorld::SetUp();
    Begin();
  }
  // Game time in seconds, not steps or wall time, so the measured intervals do not depend on how
  // fast the test runs.
  double Now() const { return scene.time().gameTime; }
  engine::Light* Flashlight() { return mech->flashlightComponent.get(); }
};

// ---- Bacteria

TEST_F(Species, AHuntingBacteriaPausesOneOrTwoSecondsBeforeAiming) {
  // A set of rounded pauses: six seeds must between them produce both lengths, and a single pause
  // rounding to anything else fails the comparison at the end.
  std::set<int> pauses;
  for (int seed : {1, 2, 3, 4, 5, 6}) {
    scene.random().Seed(seed);
    EntityBacteria* b = Spawn<EntityBacteria>(Vec3(0, 0, 40));
    ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(b->activeRoutine); }, 20));
    // Read on the step where the routine is first seen, so it may lag the true start slightly;
    // rounding to whole seconds absorbs that, 1.04 becoming 1.
    const double start = Now();
    EXPECT_EQ(em->attackingEntity.get(), b) << "a registered Bacteria hunts without having seen the player";
    EXPECT_FLOAT_EQ(b->agent->speed, b->runspeed + 3.5f);
    ASSERT_TRUE(StepUntil([&] { return b->agent->hasPath(); }, 200));
    pauses.insert(static_cast<int>(std::lround(Now() - start)));
    // The slot must be free again, or the next seed's Bacteria could not be the attacking entity
    // expected above.
    em->DeleteEntities(true);
    Steps(1);
  }
  EXPECT_EQ(pauses, (std::set<int>{1, 2}));
}

// A script holds a creature where it stands to picture it at rest or walking; let go, it hunts on.
TEST_F(Species, AHeldBacteriaStaysPutShowingTheHeldMotionAndHuntsOnWhenLetGo) {
  InstallEntityScripting();
  const engine::ComponentFieldWriter* write = engine::ScriptExtensions::FindComponentWriter("Entity");
  const engine::ComponentFieldReader* read = engine::ScriptExtensions::FindComponentReader("Entity");
  ASSERT_TRUE(write && read);
  EntityBacteria* b = Spawn<EntityBacteria>(Vec3(0, 0, 30));
  // Waits for real movement, not just a path, so that standing still later can only come from the
  // hold. The agent is tested first because the other conditions dereference it.
  ASSERT_TRUE(StepUntil([&] { return b->agent && b->agent->hasPath() && glm::length(b->fixedMoveSpeed) > 0.01f; }, 400))
      << "it never set off";
  Node& n = b->node();
  std::string error;
  for (const nlohmann::json& bad : {nlohmann::json("fast"), nlohmann::json(1e9), nlohmann::json(nullptr)}) {
    EXPECT_FALSE((*write)(n, "held", bad, error)) << bad;
    EXPECT_NE(error.find("Entity.held"), std::string::npos) << error;
  }
  engine::Animator* animator = b->GetComponent<engine::Animator>();
  // The held number drives the walk animation only: 3 must look like walking and 0 like rest,
  // while the position stays the same for both.
  for (float speed : {3.f, 0.f}) {
    ASSERT_TRUE((*write)(n, "held", speed, error)) << error;
    EXPECT_EQ((*read)(n, "held"), nlohmann::json(speed));
    const Vec3 at = n.position();
    // Two seconds of frames, run by hand so that sanity can be refilled before each one and the
    // player outlives the wait.
    for (int i = 0; i < 100; ++i) {
      mech->sanity = 100;
      scene.Frame(0.02);
    }
    EXPECT_LT(glm::length(n.position() - at), 1e-4f) << "held at " << speed;
    EXPECT_TRUE(n.FindChild("Model")->activeSelf());
    EXPECT_TRUE(animator->enabled());
    if (speed > 0) EXPECT_GT(animator->walkAmount(), 0.5f) << "walking in place";
    else EXPECT_LT(animator->walkAmount(), 0.01f) << "at rest";
  }
  // Minus one lets go; 0 would not, since it means held at rest.
  ASSERT_TRUE((*write)(n, "held", -1, error)) << error;
  EXPECT_EQ((*read)(n, "held"), nlohmann::json(-1.f));
  const Vec3 at = n.position();
  ASSERT_TRUE(StepUntil([&] { return glm::length(n.position() - at) > 0.5f; }, 600)) << "let go, it hunts on";
}

TEST_F(Species, TheChaseBitesAtIntervalsFollowsThroughBlockedSightFor18SecondsThenGivesUp) {
  EntityBacteria* b = Spawn<EntityBacteria>(Vec3(0, 0, 31));
  // Keep the player alive through every bite, and note when each one lands.
  std::vector<double> bites;
  // Hits counted up to the previous step. A rise in the count marks a bite, timed to the step in
  // which its sound was played.
  size_t heard = 0;
  auto step = [&] {
    mech->sanity = 100;
    scene.Frame(0.02);
    const auto hits = static_cast<size_t>(std::count(sounds.begin(), sounds.end(), "Player hit"));
    if (hits > heard) bites.push_back(Now());
    heard = hits;
  };
  double chaseStart = 0;
  // Allows 1500 steps of 0.02 s, which is 30 seconds, for the hunt to become a chase. Zero doubles
  // as "not started yet", for the entity's field and for the local copy.
  for (int i = 0; i < 1500 && chaseStart == 0; ++i) {
    step();
    if (b->followStartTime > 0) chaseStart = b->followStartTime;
  }
  ASSERT_GT(chaseStart, 0) << "the hunt never turned into a chase";
  // At most 600 steps, or 12 seconds, so the player hides well before the chase's 18 seconds are
  // over.
  for (int i = 0; i < 600 && bites.size() < 3; ++i) step();
  ASSERT_GE(bites.size(), 3u);
  // Only a lower bound: reaching the player again may lengthen an interval, but never shorten it.
  // The small margin is for rounding.
  for (size_t i = 1; i < bites.size(); ++i) EXPECT_GE(bites[i] - bites[i - 1], 1.75 - 1e-6);

  // Hiding blocks the sight, but the chase goes on until 18 seconds have passed.
  mech->hidden = true;
  while (Now() < chaseStart + 17.8) step();
  EXPECT_FALSE(b->deactivated);
  EXPECT_EQ(em->attackingEntity.get(), b);
  // The first pass of the chase after 18 s ends it (a bite's pause may delay that pass by
  // 1.75 s at most); the search then starts with the player hidden: an escape at once.
  while (Now() < chaseStart + 18 + 1.8 && !b->deactivated) step();
  EXPECT_TRUE(b->deactivated);
  EXPECT_FALSE(em->attackingEntity) << "the slot is free at once";
  EXPECT_FALSE(b->node().FindChild("Model")->activeSelf());
  // The reference turns false once the node is destroyed. It is taken now because b must not be
  // used after that.
  engine::NodeRef gone = b->node().ref();
  const double escaped = Now();
  ASSERT_TRUE(StepUntil([&] { return !gone; }, 600));
  EXPECT_NEAR(Now() - escaped, 8.0, 0.7);
}

TEST_F(Species, APlayerWhoHidesDuringTheSearchEscapesWhenTheBacteriaArrives) {
  // Holding the slot and too far to see the player, it searches where the player stands.
  EntityBacteria* b = Spawn<EntityBacteria>(Vec3(0, 0, 40));
  Steps(1);
  b->gotoPlayer = false;
  b->active = true;
  // Fast enough to cover the 40 units in about eight seconds, inside the step limit below.
  b->walkspeed = 5.f;
  em->AddAttackingEntity(b, true);
  b->StopAllRoutines();  // its hunt began as it appeared; what follows is a search
  ASSERT_TRUE(StepUntil([&] { return b->agent->hasPath(); }, 50));
  // Walking speed tells the search from the hunt, which moves at runspeed plus 3.5.
  EXPECT_FLOAT_EQ(b->agent->speed, b->walkspeed);
  Steps(5);
  mech->hidden = true;
  Steps(25);
  ASSERT_FALSE(b->deactivated) << "hiding after the search began: it goes on to the search point";
  ASSERT_TRUE(StepUntil([&] { return b->deactivated; }, 1000));
  EXPECT_LE(glm::length(b->node().position() - player->position()), 3.5f) << "it gave up only on arrival";
  EXPECT_FALSE(em->attackingEntity);
}

// ---- Smiler

struct SmilerEncounter : Species {
  // Null until Meet is called, so Meet has to come before StepsUntilAttacking, which dereferences
  // it.
  EntitySmiler* s = nullptr;
  // A visible Smiler holding the slot `units` ahead of the player, who looks at it.
  void Meet(float units) {
    s = Spawn<EntitySmiler>(Vec3(0, 0, units), 180);
    Steps(1);
    s->EntityAppearance(true, true);
    em->AddAttackingEntity(s, true);
    LookAt(s->node().position() + Vec3(0, 1, 0));
  }
  // Returns game seconds, though `limit` counts steps, and -1 if the charge never starts.
  double StepsUntilAttacking(int limit) {
    const double start = Now();
    if (!StepUntil([&] { return s->attacking; }, limit)) return -1;
    return Now() - start;
  }
};

TEST_F(SmilerEncounter, AStareHoldsItForTwelvePausesThenItCharges) {
  Meet(10);
  ASSERT_TRUE(StepUntil([&] { return static_cast<bool>(s->activeRoutine); }, 10));
  const double charged = StepsUntilAttacking(400);
  EXPECT_NEAR(charged, 12 * 0.25, 0.2) << "about three seconds of staring";
  EXPECT_EQ(s->starePauses, 12) << "twelve pauses exactly, then the charge";
  EXPECT_FALSE(s->agent->hasPath() && s->agent->speed == s->walkspeed) << "no creeping in the dark";
  ASSERT_TRUE(StepUntil([&] { return !em->attackingEntity; }, 300));
  EXPECT_TRUE(Dead() || mech->sanity == 0.f) << "the charge ends in the instant kill";
}

TEST_F(SmilerEncounter, InTheFlashlightItCreepsAfterFourPauses) {
  // Lit before the meeting, so that even the first pause of the stare happens in the light.
  Flashlight()->SetEnabled(true);
  Meet(10);
  Steps(2);
  const Vec3 start = s->node().position();
  Steps(43);  // four pauses and a little
  EXPECT_FALSE(s->agent->hasPath());
  EXPECT_LT(glm::length(s->node().position() - start), 1e-3f) << "it stands still for the first four pauses";
  Steps(60);  // the one-second wait, then it sets off
  EXPECT_TRUE(s->agent->hasPath());
  EXPECT_FLOAT_EQ(s->agent->speed, s->walkspeed);
  EXPECT_FALSE(s->attacking);
  EXPECT_LT(glm::length(s->node().position() - player->position()), glm::length(start - player->position()));
}

TEST_F(SmilerEncounter, LookingAwayStartsTheChargeAtOnce) {
  Meet(10);
  Steps(20);
  // Rules out a charge that began by itself: 20 steps are far short of the three seconds a full
  // stare takes.
  ASSERT_FALSE(s->attacking);
  LookAt(player->position() - Vec3(0, 0, 10));
  const double t = StepsUntilAttacking(30);
  // Needed before the upper bound, which the -1 of a charge that never came would also satisfy.
  ASSERT_GE(t, 0);
  EXPECT_LE(t, 0.3);
  EXPECT_FLOAT_EQ(s->agent->speed, s->runspeed);
}

TEST_F(SmilerEncounter, AWallDuringTheStareEndsTheEncounterWithoutACharge) {
  Meet(10);
  Steps(20);
  // Halfway between the player and the Smiler 10 units away, so it cuts the line of sight.
  BuildWall(Vec3(0, 0, 5), Vec3(6, 3, 0.3f), "Room");
  const double t = Now();
  ASSERT_TRUE(StepUntil([&] { return !em->attackingEntity; }, 100));
  EXPECT_NEAR(Now() - t, 0.2 + 0.25, 0.3) << "the pass that sees the wall, then 0.2 s";
  EXPECT_FALSE(s->attacking);
  EXPECT_FALSE(s->active);
  EXPECT_FALSE(s->node().FindChild("Model")->activeSelf());
}

TEST_F(SmilerEncounter, ALockerDuringTheChargeEndsItAndThePlayerLives) {
  Meet(12);
  Steps(20);
  LookAt(player->position() - Vec3(0, 0, 10));
  ASSERT_GE(StepsUntilAttacking(30), 0);
  mech->hidden = true;
  const float sanity = mech->sanity;
  ASSERT_TRUE(StepUntil([&] { return !em->attackingEntity; }, 50));
  EXPECT_FALSE(s->attacking);
  EXPECT_FALSE(Dead());
  // One point is left for the meter's ordinary drain; a charge that landed would take far more.
  EXPECT_GE(mech->sanity, sanity - 1.f);
}

TEST_F(Species, TheChargeTurnsTheScreenWhiteAsItCloses) {
  // The points fit a straight rise from 3 units down to 1.2, flat outside it: at 2.1 units, (3 -
  // 2.1) / 1.8 gives 0.5.
  const std::pair<float, float> table[] = {{4, 0}, {3, 0}, {2.1f, 0.5f}, {1.2f, 1}, {0.5f, 1}};
  for (auto [d, alpha] : table) EXPECT_NEAR(EntitySmiler::ChargeOverlayAlpha(d), alpha, 1e-5f) << d;
}

TEST_F(Species, TheApproachWaitsForRoomBehindThePlayerThenRevealsItselfFromEightUnits) {
  // The player stands at the floor's edge looking in: there is no walkable point behind.
  PlacePlayer(Vec3(0, 0, -44));
  player->SetRotation(engine::Quat(1, 0, 0, 0));
  EntitySmiler* s = Spawn<EntitySmiler>(Vec3(0, 0, -22), 180);
  auto* animator = s->node().AddComponent<engine::Animator>();
  Steps(1);
  s->active = true;
  ASSERT_TRUE(StepUntil([&] { return em->attackingEntity.get() == s; }, 20));
  const Vec3 start = s->node().position();
  Steps(150);
  EXPECT_LT(glm::length(s->node().position() - start), 0.01f) << "still waiting for a place behind";
  // The player moves on: it appears five units behind them, hidden until they are 8 away.
  PlacePlayer(Vec3(0, 0, 0));
  // It waited at -22, so passing -10 can only be the jump to its place behind the player, now at
  // 0.
  ASSERT_TRUE(StepUntil([&] { return s->node().position().z > -10.f; }, 100));
  EXPECT_NEAR(s->node().position().z, -5.f, 0.6f);
  Steps(100);
  EXPECT_FALSE(s->node().FindChild("Model")->activeSelf()) << "hidden while the player is within 8 units";
  EXPECT_NEAR(s->node().position().z, -5.f, 0.6f);
  EXPECT_FALSE(animator->enabled()) << "a hidden face is not animated";
  // From 4 to the Smiler at about -5 is 9 units, just past the 8 that keep it hidden.
  PlacePlayer(Vec3(0, 0, 4));
  ASSERT_TRUE(StepUntil([&] { return s->node().FindChild("Model")->activeSelf(); }, 100));
  EXPECT_TRUE(animator->enabled()) << "revealed, its face moves instead of standing in the bind pose";
}

}  // namespace entity_test
