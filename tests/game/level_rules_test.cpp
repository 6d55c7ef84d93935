// The level rules in a small world: choosing the rule class, the pause, the flicker of
// "Level 0.7", the sanity of "Level 0.1" and the chase of "Level Run".
#include <gtest/gtest.h>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "audio/audio_manager.h"
#include "game/level0_1.h"
#include "game/level0_7.h"
#include "game/level_event_manager.h"
#include "game/level_run.h"
#include "game_base/scene_names.h"
#include "player/player_fixture.h"
#include "ui/ui_manager.h"

using namespace player_test;

namespace {

// The first three channels differ from each other, so a result that mixes up channels cannot match
// this colour. SetUp puts it on the camera, and it is the filter a flicker has to give back.
const engine::Color kOld(0.9f, 0.8f, 0.7f, 1.f);
const engine::Color kBlack(0.f, 0.f, 0.f, 1.f);

// Adds the level manager, the UI manager and the camera's colour grading to the player world.
// Tests install rules through the static LevelEventManager calls and read the effect back through
// Filter() and Glare().
struct LevelRules : PlayerWorld {
  LevelEventManager* lem = nullptr;
  UIManager* ui = nullptr;
  engine::PostProcessing* grading = nullptr;

  // The filter is set last, after the frame that lets the newly added components run, so each test
  // begins from kOld. The EntityEffect image has to exist before anything asks for Glare(), which
  // looks it up by path and does not check for null.
  void SetUp() override {
    PlayerWorld::SetUp();
    engine::AudioSystem::Install(scene, true);
    Child(&scene.root(), scene_paths::kEntityEffect)->AddComponent<engine::Image>();
    Begin();
    Node* managers = scene.Find("Managers");
    lem = managers->AddComponent<LevelEventManager>();
    ui = managers->AddComponent<UIManager>();
    Frames(1);
    grading = camNode->GetComponent<engine::PostProcessing>();
    grading->grading.colorFilter = kOld;
  }
  // currentMusic is static and outlives the fixture, while the source that Music() stores in it
  // belongs to this test's scene. It is cleared before the base class takes the world down, so the
  // next test does not find a stale source.
  void TearDown() override {
    AudioManager::currentMusic = nullptr;
    PlayerWorld::TearDown();
  }

  static Level Named(const std::string& name) {
    Level l;
    l.levelNumber = name;
    return l;
  }
  engine::Color Filter() const { return grading->grading.colorFilter; }
  engine::Color Glare() { return scene.Find("GUI/EntityEffect")->GetComponent<engine::Image>()->color; }
};

}  // namespace

// ---- choosing and running the rules

TEST_F(LevelRules, EachLevelNameInstallsItsRuleClassAndAnUnknownNameKeepsTheOld) {
  // The order matters: "Level 9" and the empty name come after "Level Run", so LevelRun is the
  // class they must leave in place. Moved to the front, they would meet a different old class and
  // the expected names would be wrong.
  const struct {
    const char* level;
    const char* installed;
  } cases[] = {{"Level 0", "Level0"},     {"Level 0.1", "Level0_1"},  {"Level 0.7", "Level0_7"},
               {"Level Run", "LevelRun"}, {"Level 9", "LevelRun"},    {"", "LevelRun"}};
  for (const auto& c : cases) {
    // Kept for comparing addresses only. SetLevel may replace the object, so this pointer must not
    // be dereferenced afterwards.
    QuarnelLevel* before = lem->level.get();
    LevelEventManager::SetLevel(Named(c.level));
    ASSERT_TRUE(lem->level) << c.level;
    EXPECT_STREQ(lem->level->ClassName(), c.installed) << c.level;
    EXPECT_EQ(lem->currentlevel.levelNumber, c.level) << "the record is copied whatever the name";
    if (std::string(c.level) == "Level 9") {
      EXPECT_EQ(lem->level.get(), before) << "the same object stays";
    }
  }
  // The same name again brings a fresh object of the same class.
  QuarnelLevel* before = lem->level.get();
  LevelEventManager::SetLevel(Named("Level Run"));
  EXPECT_NE(lem->level.get(), before);
}

TEST_F(LevelRules, PausedRulesDoNotRunAndSetLevelEndsTheirRoutines) {
  Level run = Named("Level Run");
  // At 50 steps a second, a speed of 5 moves the group 0.1 units a step. The three unpaused frames
  // below therefore take it from 50 to 49.7, while the ten paused ones must leave it at exactly
  // 50.
  run.chaseSpeed = 5.f;
  LevelEventManager::SetLevel(run);
  LevelEventManager::StartLevel();
  Node* group = LevelRun::levelRunEntities.get();
  ASSERT_NE(group, nullptr);
  // Paused with time still running: the check on the game controller alone holds the rules.
  gm->gamePaused = true;
  Frames(10);
  EXPECT_EQ(group->position().x, 50.f);
  EXPECT_FALSE(LevelRun::fadeRoutine);
  gm->gamePaused = false;
  Frames(3);
  EXPECT_NEAR(group->position().x, 49.7f, 1e-4f);
  EXPECT_TRUE(LevelRun::fadeRoutine) << "the red fade runs on the level manager";
  LevelEventManager::SetLevel(Named("Level 0.1"));
  EXPECT_FALSE(LevelRun::fadeRoutine) << "installing the next level's rules stops the fade";
}

TEST_F(LevelRules, LevelZeroPointOneGivesFullSanity) {
  prefs.SetInt("Upgrade Sanity", 130);
  LevelEventManager::SetLevel(Named("Level 0.1"));
  EXPECT_EQ(lem->level->GetSanity(), 130.f);
}

// ---- "Level 0.7": the flicker

namespace {
// A seed whose first integer draw in [0, 3) is `pattern`: the flicker draws its pattern first.
uint64_t SeedForPattern(int pattern) {
  // Each candidate seed gets its own temporary generator, so the search takes no draws from the
  // scene's. The loop has no upper bound and expects a pattern from 0 to 2; any other value would
  // never match.
  for (uint64_t s = 1;; ++s)
    if (engine::Random(s).Range(0, 3) == pattern) return s;
}
}  // namespace

TEST_F(LevelRules, TheFlickerPatternsFollowTheirTables) {
  // Step i of each pattern at the points that show its shape: fully dark, back, half dark.
  const engine::Color half = engine::LerpColor(kOld, kBlack, 0.5f);
  // Pattern 0 goes dark by step 5, is back at 10, and dips again to black at 12. Pattern 1 darkens
  // in sevenths up to step 7 and recovers in thirds by step 10. Pattern 2 is half dark at step 7,
  // three quarters back at 8, full at 11, and half dark once more at 14.
  const struct {
    int pattern, step;
    engine::Color want;
  } cases[] = {{0, 5, kBlack}, {0, 10, kOld}, {0, 11, engine::LerpColor(kOld, kBlack, 0.5f)}, {0, 12, kBlack},
               {0, 15, kOld},  {1, 1, engine::LerpColor(kOld, kBlack, 1.f / 7.f)},            {1, 7, kBlack},
               {1, 8, engine::LerpColor(kBlack, kOld, 1.f / 3.f)},                            {1, 10, kOld},
               {2, 7, half},   {2, 8, engine::LerpColor(kBlack, kOld, 0.75f)},                {2, 11, kOld},
               {2, 14, half},  {2, 15, kOld},                                                 {2, 16, kOld}};
  for (const auto& c : cases) {
    const engine::Color got = Level0_7::FlickerStep(c.pattern, c.step, kOld);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-6f) << "pattern " << c.pattern << " step " << c.step;
  }
}

TEST_F(LevelRules, EveryFlickerRunsItsStepsAndEndsExactlyOnTheOldFilterForFiveSeconds) {
  // An unrounded filter: a flicker that rebuilt it from its steps could miss it by a hair.
  const engine::Color old(0.7311f, 0.6197f, 0.4453f, 0.9713f);
  LevelEventManager::SetLevel(Named("Level 0.7"));
  lem->level->StartLevel();
  ASSERT_TRUE(Level0_7::cp);
  for (int pattern = 0; pattern < 3; ++pattern) {
    SCOPED_TRACE("pattern " + std::to_string(pattern));
    grading->grading.colorFilter = old;
    // Seeding comes immediately before the routine starts, because any draw in between would use
    // up the number that selects the pattern. The handle goes into lampsBlinking, the slot the
    // rule checks, so no second flicker starts over this one.
    scene.random().Seed(SeedForPattern(pattern));
    Level0_7::lampsBlinking = lem->StartRoutine(Level0_7::LampsBlinking());
    const engine::RoutineHandle flicker = Level0_7::lampsBlinking;
    // The filter after each physics step; the first step is set as the flicker starts.
    std::vector<engine::Color> seen{Filter()};
    // Ninety steps cover the longest case: pattern 2 has its own steps plus about 50 held ones.
    // With the sample taken before the loop, seen[0] is step 1 of the flicker.
    for (int i = 0; i < 90; ++i) {
      Frames(1);
      seen.push_back(Filter());
    }
    size_t at = 0;
    // `at` walks the recorded samples while i walks the flicker's steps. They advance together
    // except after step 11 of pattern 2, where the filter stands still and the repeated samples
    // are skipped and counted: one second is about 50 steps. The comparison is exact, with no
    // tolerance.
    for (int i = 1; i <= Level0_7::FlickerSteps(pattern); ++i) {
      EXPECT_EQ(seen[at], Level0_7::FlickerStep(pattern, i, old)) << "step " << i;
      ++at;
      if (pattern == 2 && i == 11) {
        // The held second between the two dimmings.
        size_t held = 0;
        while (seen[at] == seen[at - 1] && held < 80) ++at, ++held;
        EXPECT_NEAR(static_cast<double>(held), 50.0, 1.0);
      }
    }
    for (size_t k = at; k < seen.size(); ++k) ASSERT_EQ(seen[k], old) << "after the last step, " << k;
    // No new flicker starts during the pause that follows; then the way is free again.
    const int pauseSteps = static_cast<int>(Level0_7::kPauseAfterFlickerSeconds / 0.02) - static_cast<int>(seen.size() - at);
    // pauseSteps leaves out the samples already recorded after the last flicker step. The loop
    // stops three steps short of the computed end and the six frames after it cross that end, so
    // the pause may be off by a few steps either way.
    for (int i = 0; i < pauseSteps - 3; ++i) {
      Frames(1);
      ASSERT_EQ(Filter(), old);
      ASSERT_TRUE(Level0_7::lampsBlinking == flicker) << "during the pause, step " << i;
    }
    Frames(6);
    EXPECT_FALSE(Level0_7::lampsBlinking) << "the pause ended";
    // Frees the slot for the next pattern even if the expectation above has failed.
    Level0_7::lampsBlinking = engine::RoutineHandle();
  }
}

TEST_F(LevelRules, FlickersStartNowAndThenWhilePlayingLevelZeroPointSeven) {
  LevelEventManager::SetLevel(Named("Level 0.7"));
  lem->level->StartLevel();
  scene.random().Seed(5);
  int started = 0;
  engine::RoutineHandle last;
  for (int i = 0; i < 20000; ++i) {
    Frames(1);
    // One flicker keeps the same handle for its whole run and pause, so only a handle different
    // from the last one counts as a new start.
    if (Level0_7::lampsBlinking && !(Level0_7::lampsBlinking == last)) {
      ++started;
      last = Level0_7::lampsBlinking;
    }
  }
  // 400 s of play: one flicker in about 500 flicker-free steps, each followed by its pause.
  EXPECT_GT(started, 10);
  EXPECT_LT(started, 70);
  // Eight more seconds let a flicker that was still running at the end of the count finish, so the
  // filter can be compared with kOld.
  Frames(400);
  EXPECT_EQ(Filter(), kOld);
}

// ---- "Level Run"

namespace {
// Starts "Level Run" with a crowd of one entity that carries two silent scream sources. `screams`
// holds plain pointers to the sources LevelRun registered from its clone, not to those of the
// template built in SetUp.
struct Chase : LevelRules {
  std::vector<engine::AudioSource*> screams;

  // The template stays outside the scene and passes into the level record as a shared const node,
  // which StartLevel clones. The Entities node is created before StartLevel because the group is
  // expected to be its child. With playOnAwake off, a source sounds only when something plays it.
  void SetUp() override {
    LevelRules::SetUp();
    auto crowd = Node::CreateDetached("Crowd");
    Node* audio = crowd->CreateChild(template_names::kAudio);
    for (int i = 0; i < 2; ++i) {
      auto* s = audio->AddComponent<engine::AudioSource>();
      s->playOnAwake = false;
      s->SetClip(Silence("scream", 1.f));
    }
    Level run = Named("Level Run");
    run.chaseSpeed = 5.f;
    run.entities.push_back(std::shared_ptr<const Node>(std::move(crowd)));
    LevelEventManager::SetLevel(run);
    Node* entities = scene.CreateNode(scene_paths::kEntities);
    LevelEventManager::StartLevel();
    for (auto& s : LevelRun::entitySounds) screams.push_back(s.get());
    EXPECT_EQ(LevelRun::levelRunEntities->parent(), entities);
  }
  // Only the length matters to these tests: at 8000 samples a second, 160 s makes 1,280,000 zero
  // samples.
  static std::shared_ptr<engine::AudioClip> Silence(const char* name, float seconds) {
    return engine::AudioClip::FromFloat(name, std::vector<float>(static_cast<size_t>(8000 * seconds)), 8000);
  }
  bool Screaming() const {
    for (auto* s : screams)
      if (s->isPlaying()) return true;
    return false;
  }
  void StopScreams() {
    for (auto* s : screams) s->Stop();
  }
  // Publishes the source as AudioManager::currentMusic, which is where the chase finds the music
  // it pays for. The scene owns the source, and TearDown clears the static pointer.
  engine::AudioSource* Music(float seconds, bool loop) {
    auto* m = scene.CreateNode("Music")->AddComponent<engine::AudioSource>();
    m->playOnAwake = false;
    m->loop = loop;
    m->SetClip(Silence("music", seconds));
    m->Play();
    AudioManager::currentMusic = m;
    return m;
  }
};
}  // namespace

TEST_F(Chase, TheGroupStartsFiftyUnitsBackWithAScreamAndTheDarkFilter) {
  Node* group = LevelRun::levelRunEntities.get();
  EXPECT_EQ(group->position(), Vec3(50, 0, 0));
  EXPECT_EQ(group->childCount(), 1u) << "the clone of the level's first entity";
  EXPECT_EQ(group->child(0)->localPosition(), Vec3(0.f));
  EXPECT_EQ(screams.size(), 2u);
  EXPECT_TRUE(Screaming());
  EXPECT_EQ(Filter(), LevelRun::dark);
  EXPECT_FLOAT_EQ(LevelRun::AdvancePerStep(), 0.1f) << "5 units a second at 50 steps a second";
}

TEST_F(Chase, AStandingPlayerIsCaughtOnStep471UnderAGrowingGlare) {
  ASSERT_NEAR(player->position().x, 0.f, 1e-4f);
  int steps = 0;
  float glareAt5 = -1.f, glareAt8 = -1.f;
  // The death pauses the game, which ends the loop; the limit of 1000 steps stops a chase that
  // never catches anyone. The glare is sampled on the first step at or inside 8 and 5 units, with
  // -1 meaning not yet sampled.
  while (!gm->gamePaused && steps < 1000) {
    Frames(1);
    ++steps;
    if (glareAt8 < 0.f && LevelRun::distance <= 8.f) glareAt8 = Glare().a;
    if (glareAt5 < 0.f && LevelRun::distance <= 5.f) glareAt5 = Glare().a;
  }
  // The step measures before the group moves: 50 - 0.1 (k - 1) <= 3 first at k = 471.
  EXPECT_NEAR(steps, 471, 1);
  EXPECT_LE(LevelRun::distance, 3.f);
  EXPECT_GT(LevelRun::distance, 2.8f);
  EXPECT_EQ(glareAt8, 0.f);
  EXPECT_NEAR(glareAt5, (6.f - 5.f) / 24.f, 0.01f);
  EXPECT_NEAR(Glare().a, 0.125f, 0.005f);
  EXPECT_EQ(engine::Vec3(Glare()), engine::Vec3(1.f)) << "a white glare";
  EXPECT_EQ(scene.time().timeScale, 0.f) << "the death freezes the game";
  // Sanity followed the distance down.
  prefs.SetInt("Upgrade Sanity", 100);
  EXPECT_NEAR(lem->level->GetSanity(), 100.f * (LevelRun::distance - 2.f) / 48.f, 1e-3f);
}

TEST_F(Chase, GlareAndSanityByDistance) {
  // Glare is (6 - d) / 24 and zero from 6 units outwards: at 3 units 3 / 24 = 0.125. The sanity
  // share is (d - 2) / 48 held between 0 and 1: at 26 units 24 / 48 = 0.5, at 60 it stays 1, and
  // at 2 or nearer it is 0.
  const struct {
    float distance, glare, sanityShare;
  } cases[] = {{60.f, 0.f, 1.f},  {50.f, 0.f, 1.f},           {26.f, 0.f, 0.5f}, {10.f, 0.f, 8.f / 48.f},
               {6.f, 0.f, 4.f / 48.f}, {5.f, 1.f / 24.f, 3.f / 48.f}, {3.f, 0.125f, 1.f / 48.f},
               {2.f, 4.f / 24.f, 0.f}, {0.f, 0.25f, 0.f}};
  prefs.SetInt("Upgrade Sanity", 120);
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(LevelRun::GlareAlpha(c.distance), c.glare) << c.distance;
    LevelRun::distance = c.distance;
    EXPECT_NEAR(lem->level->GetSanity(), 120.f * c.sanityShare, 1e-4f) << c.distance;
  }
}

TEST_F(Chase, TheShownGlareGrowsFromTenUnitsAndClearsWithoutACrowdOrWhilePaused) {
  // A different curve from GlareAlpha: it begins inside 10 units and stays at 0.5 from 3 units
  // inwards. The rows run from far to near, which the check against `last` relies on.
  const struct {
    float distance, least, most;
  } cases[] = {{12.f, 0.f, 0.f}, {10.f, 0.f, 0.f}, {9.5f, 0.f, 0.01f}, {8.f, 0.02f, 0.06f},
               {5.f, 0.2f, 0.3f}, {3.f, 0.5f, 0.5f}, {1.f, 0.5f, 0.5f}};
  float last = 0.f;
  for (const auto& c : cases) {
    const float a = LevelRun::ShownGlare(c.distance);
    EXPECT_GE(a, c.least) << c.distance;
    EXPECT_LE(a, c.most) << c.distance;
    EXPECT_GE(a, last) << "grows as the crowd closes, at " << c.distance;
    last = a;
  }
  Node* glare = scene.Find("GUI/EntityEffect/ChaseGlare");
  ASSERT_NE(glare, nullptr) << "made by StartLevel";
  auto alpha = [&] { return glare->GetComponent<engine::Image>()->color.a; };
  LevelRun::levelRunEntities->SetPosition(player->position() + Vec3(5, 0, 0));
  Frames(1);
  // The expected value uses the positions after the frame, so the image has to show the distance
  // at which the group ended the step.
  EXPECT_NEAR(alpha(), LevelRun::ShownGlare(LevelRun::levelRunEntities->position().x - player->position().x), 1e-5f);
  EXPECT_GT(alpha(), 0.2f);
  gm->gamePaused = true;  // the death screen or the pause menu
  Frames(1);
  EXPECT_EQ(alpha(), 0.f);
  gm->gamePaused = false;
  LevelRun::levelRunEntities->SetPosition(player->position() + Vec3(5, 0, 0));
  Frames(1);
  EXPECT_GT(alpha(), 0.2f);
  scene.Destroy(LevelRun::levelRunEntities.get());  // the entities are deleted: a new game, another level
  Frames(2);
  EXPECT_EQ(alpha(), 0.f);
}

TEST_F(Chase, LookingBackScreamsOnlyStrictlyBetween45And135Degrees) {
  // Both limits are excluded, so 45 and 135 stay silent while half a degree inside them screams.
  // Yaw 270 is the opposite side view and must not count as looking back. Screams are stopped
  // before each row, or one from the row before would be taken for a new one.
  const struct {
    float yaw;
    bool screams;
  } cases[] = {{45.f, false}, {45.5f, true}, {90.f, true}, {134.5f, true}, {135.f, false}, {270.f, false}, {0.f, false}};
  for (const auto& c : cases) {
    StopScreams();
    player->SetRotation(engine::EulerDegrees(Vec3(0, c.yaw, 0)));
    LevelRun::CheckRotation();
    EXPECT_EQ(Screaming(), c.screams) << "yaw " << c.yaw;
  }
  // A scream still playing is not started over.
  StopScreams();
  // One playing source is enough to hold back the whole crowd: the first keeps its place at 0.5 s
  // and the second, though idle, is not started.
  screams[0]->Play();
  screams[0]->SetTime(0.5f);
  player->SetRotation(engine::EulerDegrees(Vec3(0, 90, 0)));
  LevelRun::CheckRotation();
  EXPECT_NEAR(screams[0]->time(), 0.5f, 1e-3f);
  EXPECT_FALSE(screams[1]->isPlaying());
}

TEST_F(Chase, TheMusicPaysOneSlushiePerStepUpToItsFiftySecondMarks) {
  prefs.SetInt("Galactic Slushie", 4);
  engine::AudioSource* music = Music(160.f, false);
  // Jumping to 120 s passes the marks at 50 and 100 at once, so two slushies are owed. They arrive
  // on two successive steps, then nothing more, and the saved balance goes from 4 to 6.
  music->SetTime(120.f);
  Frames(1);
  EXPECT_EQ(mech->galacticSlushies, 1) << "at most one a step";
  Frames(1);
  EXPECT_EQ(mech->galacticSlushies, 2);
  Frames(5);
  EXPECT_EQ(mech->galacticSlushies, 2);
  EXPECT_EQ(prefs.GetInt("Galactic Slushie"), 6);
}

TEST_F(Chase, ABalanceAtTheIntegerLimitStaysThereInsteadOfWrapping) {
  prefs.SetInt("Galactic Slushie", 2147483647);
  engine::AudioSource* music = Music(160.f, false);
  // One mark has been passed, so the game's own count still rises to 1 while the saved balance
  // stays at the largest 32-bit integer.
  music->SetTime(60.f);
  Frames(1);
  EXPECT_EQ(mech->galacticSlushies, 1);
  EXPECT_EQ(prefs.GetInt("Galactic Slushie"), 2147483647);
}

TEST_F(Chase, TheLoopingMusicPaysASlushieForEveryFiftySecondsOfItHeard) {
  engine::AudioSource* music = Music(160.f, true);
  // Past the end of the track it begins again; the marks go on counting what was heard, and
  // nothing is paid between them.
  const struct {
    // The 160 s track wraps between the third and fourth marks. The fourth falls at 200 s heard,
    // when the track itself stands at only 40 s, so payment cannot depend on the source's position
    // alone.
    double heard;
    int paid;
  } marks[] = {{49.5, 0}, {50.5, 1}, {99.5, 1}, {100.5, 2}, {149.5, 2}, {150.5, 3}, {165.0, 3}, {199.5, 3}, {200.5, 4}};
  for (const auto& m : marks) {
    for (int guard = 0; LevelRun::MusicSeconds() < m.heard && guard < 20000; ++guard) {
      // Without this the crowd would close 50 units in about ten seconds, and the death would stop
      // the game long before the first mark.
      LevelRun::levelRunEntities->SetPosition(player->position() + Vec3(50, 0, 0));  // nobody is caught
      Frames(1);
    }
    EXPECT_EQ(mech->galacticSlushies, m.paid) << m.heard << " s heard";
  }
  EXPECT_TRUE(music->isPlaying());
  EXPECT_LT(music->time(), 45.f) << "the track began again";
  EXPECT_EQ(LevelRun::musicLoops, 1);
  EXPECT_EQ(prefs.GetInt("Galactic Slushie"), 4);
  EXPECT_FALSE(gm->gamePaused);
}

TEST_F(Chase, TheScreenFadesFromBlackToDarkThenToRedAndPulses) {
  // The frames below add up to 420: 25 for the fade to dark, 300 waiting, 75 to red, and 10 for
  // each half of a pulse. That ends before step 471 or so, when a standing player is caught and
  // the rules stop running.
  Frames(1);
  EXPECT_EQ(Filter(), engine::LerpColor(kBlack, LevelRun::dark, 1.f / 25.f)) << "the first step of the fade";
  Frames(24);
  EXPECT_EQ(Filter(), LevelRun::dark);
  Frames(300);  // the 6 s wait
  EXPECT_EQ(Filter(), LevelRun::dark);
  Frames(75);
  EXPECT_EQ(Filter(), LevelRun::red);
  Frames(10);
  EXPECT_EQ(Filter(), LevelRun::darkRed) << "a pulse down";
  Frames(10);
  EXPECT_EQ(Filter(), LevelRun::red) << "and up again";
}
