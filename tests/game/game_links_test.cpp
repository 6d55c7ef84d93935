// Links between the game's parts that run in the real game, headless: low sanity starts the
// heartbeat once, a game's slushies reach the statistics, a level switch sets the flashlight,
// colour filter and lamp glow, and the quality setting picks render levels 2 and 0.
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/content/content_db.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/post_processing.h"
#include "engine/render/quality.h"
#include "engine/ui/toggle.h"
#include "entities/entity_manager.h"
#include "game/real_game.h"
#include "game_base/profile_keys.h"
#include "player/game_mechanics.h"

using namespace quarnel;

// Below half of 100 sanity the heartbeat sounds through one long-lived routine. The test sets 20
// and then 90, one on each side of 50, and watches both the audio source and the number of live
// routines.
TEST(GameLinks, LowSanityBeatsOneHeartbeatUntilSanityIsBack) {
  testing_support::RealGame g(3);
  g.Play("Level 0");
  if (EntityManager* em = EntityManager::instance) em->DeleteEntities(false);
  AudioManager::Sound* heart = AudioManager::instance->FindSound("Heartbeat");
  ASSERT_TRUE(heart && !heart->sources.empty() && heart->sources[0]);
  engine::AudioSource& beat = *heart->sources[0];
  EXPECT_FALSE(beat.isPlaying());
  g.Steps(300);  // the first rooms' lamp routines have ended
  // The baseline is read after the lamp routines have ended. One ending later would lower the
  // count and could hide an extra heartbeat routine.
  const size_t before = g.scene().routines().liveCount();
  GameMechanics::instance->sanity = 20.f;  // below half of 100
  g.Steps(5);
  EXPECT_TRUE(beat.isPlaying());
  EXPECT_EQ(g.scene().routines().liveCount(), before + 1);
  // A start on each step would add about a hundred routines by now, so an unchanged count proves
  // the start is guarded.
  g.Steps(100);
  EXPECT_TRUE(beat.isPlaying());
  EXPECT_EQ(g.scene().routines().liveCount(), before + 1) << "one heartbeat, not one per step";
  EXPECT_GT(beat.volume, 0.f);
  GameMechanics::instance->sanity = 90.f;
  g.Steps(5);
  EXPECT_FALSE(beat.isPlaying()) << "back above half: the heartbeat stops";
}

// The count of the finished game is added to the stored total rather than replacing it: 4 in the
// profile and 3 in the game make 7.
TEST(GameLinks, AGamesSlushiesAreAddedToTheFoundSlushiesStatistic) {
  testing_support::RealGame g(3);
  engine::Prefs& prefs = g.app->prefs();
  prefs.SetInt(keys::kStatsFoundSlushies, 4);
  g.Play("Level 0");
  GameMechanics::instance->galacticSlushies = 3;
  GameManager::instance->PlayerDied();
  g.Frames(5);
  EXPECT_EQ(prefs.GetInt(keys::kStatsFoundSlushies), 7);
}

TEST(GameLinks, ALevelSwitchSetsTheFlashlightTheColourFilterAndTheLampGlow) {
  testing_support::RealGame g(3);
  engine::Node* cam = g.scene().Find("Player/Main Camera");
  ASSERT_TRUE(cam);
  auto* flash = cam->FindChild("Flashlight")->GetComponent<engine::Light>();
  auto* pp = cam->GetComponent<engine::PostProcessing>();
  ASSERT_TRUE(flash && pp);
  // The levels are applied one after another to the same camera and lamps, so each switch has to
  // overwrite what the level before it left. Expected values come from the current level, not from
  // literals, so tuning a level doesn't break the test.
  for (const char* level : {"Level 0.7", "Level 0", "Level 0.1", "Level Run"}) {
    SCOPED_TRACE(level);
    GameManager::instance->ChangeLevelProperties(level, false);
    const Level& l = GameManager::instance->currentLevel;
    // An unknown name falls back to the first level. Without this check the comparisons below
    // would pass against the wrong level.
    ASSERT_EQ(l.levelNumber, level);
    EXPECT_EQ(flash->intensity, l.flashlightIntensity);
    if (pp->grading.enabled) {
      EXPECT_EQ(pp->grading.colorFilter, l.colorFilter);
    }
    ASSERT_FALSE(l.lightMaterial.empty());
    auto lamp = g.app->content().Find<engine::MaterialAsset>(l.lightMaterial);
    ASSERT_TRUE(lamp && lamp->material);
    engine::Color glow;
    ASSERT_TRUE(lamp->material->GetColor("_EmissionColor", glow));
    EXPECT_EQ(glow, engine::Color(l.lampsIntensity));
  }
}

TEST(GameLinks, TheQualitySettingPicksRenderLevelTwoOrZero) {
  testing_support::RealGame g(3);
  engine::Node* image =
      g.scene().Find("GUI/SettingsMenu/Panel/Body Settings/List/Scroll/#2/Image");
  ASSERT_TRUE(image);
  auto* toggle = image->GetComponent<engine::Toggle>();
  ASSERT_TRUE(toggle);
  for (bool on : {true, false, true}) {
    // The toggle is changed silently, so the explicit ChangeSetting call is what reads row 2 and
    // applies it. Going on, off and on again covers both directions.
    toggle->SetIsOnWithoutNotify(on);
    GameManager::instance->ChangeSetting(2);
    EXPECT_EQ(engine::Quality::level(), on ? 2 : 0);
    EXPECT_EQ(g.app->prefs().GetInt(keys::kSettingsQuality), on ? 1 : 0);
  }
  // The loop ends with quality on, and the level is read through a static call rather than from
  // this game, so it's put back to 0 for tests that run later in the same process.
  toggle->SetIsOnWithoutNotify(false);
  GameManager::instance->ChangeSetting(2);
}
