// The Lurker: its three types, the approach behind the player, the fade, the lunge's harm by
// type, and the darkness that running shakes off and standing still lets kill.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "engine/ui/image.h"
#include "entity_fixture.h"
#include "game_base/game_events.h"
#include "game_base/scene_names.h"
#include "ui/ui_manager.h"

namespace entity_test {

struct Lurker : EntityWorld {
  engine::Image* overlay = nullptr;
  EntityLurker* l = nullptr;
  std::vector<float> alphas;  // the overlay's opacity after each physics step

  void SetUp() override {
    EntityWorld::SetUp();
    Begin();
    // The overlay the encounter darkens, and the interface that tints it.
    overlay = Child(&scene.root(), quarnel::scene_paths::kEntityEffect)->AddComponent<engine::Image>();
    scene.CreateNode("Interface")->AddComponent<UIManager>();
    Steps(1);
    // The run flag is the test's to set: the input does not recompute it.
    im->SetEnabled(false);
    im->running = false;
  }
  double Now() const { return scene.time().gameTime; }
  void Step() {
    scene.Frame(0.02);
    alphas.push_back(overlay->color.a);
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  // A shown Lurker of `type` holding the slot `units` ahead of the player and facing them.
  void Meet(int type, float units, bool lookAtIt) {
    l = Spawn<EntityLurker>(Vec3(0, 0, units), 180);
    Steps(1);
    l->SetType(type);
    l->EntityAppearance(true, true);
    em->AddAttackingEntity(l, true);
    LookAt(lookAtIt ? l->node().position() + Vec3(0, 1, 0) : player->position() - Vec3(0, 0, 10));
    alphas.clear();
  }
  // Steps until the fade has reached half (its last value); false if it never does.
  bool ThroughTheFade(int limit) {
    for (int i = 0; i < limit; ++i) {
      Step();
      if (alphas.back() == 0.5f) return true;
    }
    return false;
  }
  // Steps (recording the overlay) until `done` holds after one; false after `limit` steps.
  template <class F>
  bool StepsUntil(F done, int limit) {
    for (int i = 0; i < limit; ++i) {
      Step();
      if (done()) return true;
    }
    return false;
  }
  // Back to a fresh game after an encounter.
  void Again() {
    em->DeleteEntities(true);
    Play();
    mech->StartNewGame();
    mech->hidden = false;
    im->running = false;
    Steps(1);
  }
  size_t FadeSteps() const {
    return static_cast<size_t>(std::count_if(alphas.begin(), alphas.end(), [](float a) { return a > 0.f && a <= 0.5f; }));
  }
};

TEST_F(Lurker, TypesComeInTheirSharesWithTheirEyesAndSpeeds) {
  scene.random().Seed(11);
  std::vector<EntityLurker*> all;
  for (int i = 0; i < 600; ++i) all.push_back(Make<EntityLurker>("Lurker", Vec3(0, 0, 60)));
  Steps(1);
  std::array<int, 3> counts{};
  for (EntityLurker* e : all) {
    ASSERT_GE(e->lurkerType(), 0);
    ASSERT_LE(e->lurkerType(), 2);
    ++counts[e->lurkerType()];
    for (const char* eye : {"Model/LurkerEye 1", "Model/LurkerEye 2"})
      EXPECT_EQ(e->node().Find(eye)->GetComponent<engine::MeshRenderer>()->material, e->eyeMaterials[e->lurkerType()]);
    const float divisor[] = {1.f, 1.25f, 1.5f};
    EXPECT_FLOAT_EQ(e->agent->speed, e->runspeed / divisor[e->lurkerType()]);
    EXPECT_FALSE(e->node().FindChild("Model")->activeSelf());
  }
  EXPECT_NEAR(counts[0] / 600.0, 0.6, 0.06);
  EXPECT_NEAR(counts[1] / 600.0, 0.3, 0.05);
  EXPECT_NEAR(counts[2] / 600.0, 0.1, 0.04);
  const std::pair<std::pair<float, float>, int> draws[] = {{{0.6f, 0.f}, 0}, {{0.61f, 0.75f}, 1}, {{0.61f, 0.76f}, 2}, {{1.f, 1.f}, 2}};
  for (auto [d, type] : draws) EXPECT_EQ(EntityLurker::DrawType(d.first, d.second), type) << d.first << " " << d.second;
}

// The type as scripts set it, through the inspected field: the eyes and the speed follow, before
// the first frame too (the draw then keeps what was set), and a number that is no type is refused.
TEST_F(Lurker, SettingTheTypeFieldGivesItsEyesAndSpeed) {
  auto set = [](EntityLurker* e, const nlohmann::json& v) {
    engine::FieldList fields;
    e->Inspect(fields);
    fields.Find("lurkerType")->set(v);
  };
  auto expectType = [](EntityLurker* e, int type) {
    const float divisor[] = {1.f, 1.25f, 1.5f};
    EXPECT_EQ(e->lurkerType(), type);
    for (const char* eye : {"Model/LurkerEye 1", "Model/LurkerEye 2"})
      EXPECT_EQ(e->node().Find(eye)->GetComponent<engine::MeshRenderer>()->material, e->eyeMaterials[type]) << eye;
    EXPECT_FLOAT_EQ(e->agent->speed, e->runspeed / divisor[type]);
  };
  EntityLurker* e = Spawn<EntityLurker>(Vec3(0, 0, 60));
  Steps(1);
  for (int type : {2, 1, 0, 2}) {
    SCOPED_TRACE(type);
    set(e, type);
    expectType(e, type);
  }
  for (const nlohmann::json& bad : {nlohmann::json(3), nlohmann::json(-1), nlohmann::json(1.5), nlohmann::json("1"),
                                    nlohmann::json(true)}) {
    EXPECT_THROW(set(e, bad), std::invalid_argument) << bad;
    expectType(e, 2);
  }
  scene.random().Seed(11);  // the draw gives type 0 to most
  std::vector<EntityLurker*> early;
  for (int i = 0; i < 5; ++i) {
    early.push_back(Spawn<EntityLurker>(Vec3(0, 0, 60)));
    set(early.back(), 2);
  }
  Steps(1);
  for (EntityLurker* x : early) expectType(x, 2);
}

TEST_F(Lurker, InClearViewItSlipsTenUnitsBehindThePlayerAndShowsItself) {
  player->SetRotation(engine::Quat(1, 0, 0, 0));  // looking along +z
  l = Spawn<EntityLurker>(Vec3(0, 0, 20), 180);
  Steps(1);
  l->active = true;
  ASSERT_TRUE(StepUntil([&] { return em->attackingEntity.get() == l; }, 10));
  const double took = Now();
  ASSERT_TRUE(StepUntil([&] { return l->node().position().z < 0.f; }, 200));
  EXPECT_NEAR(Now() - took, 2.0, 0.1) << "it settles two seconds first";
  EXPECT_NEAR(l->node().position().z, player->position().z - 10.f, 0.5f);
  ASSERT_TRUE(StepUntil([&] { return l->node().FindChild("Model")->activeSelf(); }, 5));
  Steps(1);
  EXPECT_TRUE(static_cast<bool>(l->activeRoutine)) << "the encounter follows at once";
}

TEST_F(Lurker, TheFadeTakesHalfTheTypesLengthThenALookedAtLurkerLungesAndHarmsByType) {
  struct Case {
    int type;
    bool flashlight;
    float sanity;
    float after;
    bool hitSound;
  };
  const Case cases[] = {
      {0, true, 100, 100, true},  // the light saves the player from the common one
      {0, false, 30, 0, false},   // without it, an instant kill that a quarter of sanity survives
      {0, false, 25, -100, false},
      {1, false, 100, 100, true},
      {2, true, 100, 0, false},
  };
  const size_t fade[] = {40, 50, 75};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.flashlight ? " lit" : " dark") + " sanity " + std::to_string(c.sanity));
    mech->flashlightComponent->SetEnabled(c.flashlight);
    Meet(c.type, 6, true);
    mech->sanity = c.sanity;
    sounds.clear();
    std::vector<float> felt;  // the strengths of the haptic pulses asked for
    auto hands = quarnel::game_events::Subscribe<quarnel::game_events::HapticPulse>(
        [&](const quarnel::game_events::HapticPulse& e) { felt.push_back(e.strength); });
    ASSERT_TRUE(ThroughTheFade(200));
    EXPECT_TRUE(felt.empty()) << "nothing is felt before the lunge";
    EXPECT_EQ(FadeSteps(), fade[c.type]);
    Steps(15);
    const Vec3 gap = l->node().position() - player->position();
    EXPECT_LT(glm::length(Vec3(gap.x, 0, gap.z)), 0.05f) << "the fifteenth move lands on the player";
    EXPECT_GE(alphas.back(), 1.f);
    Steps(1);  // the harm
    EXPECT_NEAR(mech->sanity, c.after, 1.5f) << "the meter itself drains a little meanwhile";
    EXPECT_EQ(Dead(), c.after < 0);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "Player hit"), c.hitSound ? 1 : 0);
    // The lunge is a scare the hands feel; the kill after it the strongest knock.
    ASSERT_FALSE(felt.empty());
    EXPECT_GT(felt.front(), 0.3f);
    EXPECT_LT(felt.front(), 1.f);
    EXPECT_EQ(std::count(felt.begin(), felt.end(), 1.f), c.after <= 0 ? 1 : 0);
    hands.Reset();
    if (!Dead()) {  // death stops the game's clock, and with it the second before the End
      ASSERT_TRUE(StepUntil([&] { return !em->attackingEntity; }, 60));
      EXPECT_FALSE(l->active);
    }
    Again();
  }
}

TEST_F(Lurker, InTheDarknessRunningShakesItOffAndStandingStillKills) {
  // Looked away from at the fade's end, it vanishes and the darkness takes over from 0.5.
  struct Case {
    int type;
    bool runs;
    size_t steps;  // darkness values shown until it is shaken off, or until it is full
  };
  const Case cases[] = {{0, true, 41}, {0, false, 63}, {1, false, 51}, {2, false, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + (c.runs ? " running" : " standing"));
    Meet(c.type, 6, false);
    ASSERT_TRUE(ThroughTheFade(200)) << "within 8 units it sees the player and the fade begins";
    im->running = c.runs;
    alphas.clear();
    if (c.runs) {
      ASSERT_TRUE(StepsUntil([&] { return !em->attackingEntity; }, 200));
      EXPECT_EQ(alphas.size() - 1, c.steps) << "the End's own step clears it";
      EXPECT_LE(alphas[alphas.size() - 2], 0.1f);
      EXPECT_GT(alphas[alphas.size() - 3], 0.1f);
      EXPECT_FALSE(Dead());
    } else {
      ASSERT_TRUE(StepsUntil([&] { return alphas.back() >= 1.f; }, 200));
      EXPECT_EQ(alphas.size(), c.steps);
      const double full = Now();
      EXPECT_FALSE(l->node().FindChild("Model")->activeSelf()) << "its body vanished";
      ASSERT_TRUE(StepUntil([&] { return mech->sanity == 0.f; }, 100)) << "the instant kill, survived with full sanity";
      EXPECT_NEAR(Now() - full, 1.0, 0.05);
    }
    Again();
  }
}

TEST_F(Lurker, TheDarknessEndsAfter150StepsWhateverItsLevel) {
  Meet(0, 6, false);
  ASSERT_TRUE(ThroughTheFade(200));
  alphas.clear();
  int steps = 0;
  while (em->attackingEntity && steps < 400) {
    im->running = (steps / 10) % 2 == 0;  // ten steps running, ten standing
    Step();
    ++steps;
  }
  EXPECT_EQ(steps, 151) << "150 waits, then the End in the step after the last";
  const auto [lo, hi] = std::minmax_element(alphas.begin(), alphas.end() - 1);
  EXPECT_GT(*lo, 0.1f);
  EXPECT_LT(*hi, 1.f);
  EXPECT_FALSE(Dead());
}

TEST_F(Lurker, HidingWhileItWatchesEndsTheEncounterButNotOnceTheFadeHasBegun) {
  Meet(1, 12, false);  // watching from 12 units: no fade while the player looks away
  Steps(10);
  ASSERT_EQ(em->attackingEntity.get(), l);
  mech->hidden = true;
  ASSERT_TRUE(StepsUntil([&] { return !em->attackingEntity; }, 20));
  EXPECT_EQ(*std::max_element(alphas.begin(), alphas.end()), 0.f) << "the screen never darkened";
  EXPECT_FALSE(l->active);
  Again();

  Meet(1, 6, true);
  Steps(10);  // the fade has begun
  ASSERT_GT(alphas.back(), 0.f);
  mech->hidden = true;
  mech->sanity = 20;  // too little to survive an instant kill
  ASSERT_TRUE(ThroughTheFade(100));
  Steps(5);
  EXPECT_GT(alphas.back(), 0.5f) << "the darkness goes on for a hidden player";
  ASSERT_TRUE(StepUntil([&] { return Dead(); }, 200)) << "standing still in the locker";
}

}  // namespace entity_test
