// "Level Run" in the real game, headless: the chase asks for steering. A runner who only holds
// forward is stopped by what stands in the way and caught within a minute; one who steers along
// the navigation mesh keeps ahead for minutes and keeps earning the music's slushies; one who
// stands still is caught in about ten seconds. The benchmark level_run_chase_bench plays the two
// bots over ten seeds each.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/post_processing.h"
#include "game/level_event_manager.h"
#include "game/level_run.h"
#include "game/level_run_bot.h"
#include "game/real_game.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"

using namespace quarnel;

TEST(LevelRunGame, HoldingForwardIsCaughtWithinAMinuteSteeringKeepsAheadAndEarns) {
  for (uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    {
      testing_support::RealGame g;
      ASSERT_TRUE(g.Start("Level Run", seed));
      const ChaseOutcome held = PlayChase(*g.app, ChaseBot::HoldForward, 60.0);
      EXPECT_TRUE(held.caught) << "held forward for a minute and never caught, " << held.travelled << " units on";
      EXPECT_LE(LevelRun::distance, LevelRun::kKillDistance);
    }
    {
      testing_support::RealGame g;
      ASSERT_TRUE(g.Start("Level Run", seed));
      const ChaseOutcome steered = PlayChase(*g.app, ChaseBot::Steer, 180.0);
      EXPECT_FALSE(steered.caught) << "caught after " << steered.seconds << " s, " << steered.travelled << " units on";
      EXPECT_GT(steered.lead, 60.f) << "a steering runner gains on the crowd";
      EXPECT_GE(GameMechanics::instance->galacticSlushies, 3) << "the music paid at 50, 100 and 150 s";
      EXPECT_FALSE(GameManager::instance->gamePaused);
    }
  }
}

TEST(LevelRunGame, AStandingPlayerIsCaughtInAboutTenSeconds) {
  testing_support::RealGame g;
  ASSERT_TRUE(g.Start("Level Run", 4));
  for (int guard = 0; !GameManager::instance->gamePaused && guard < 60 * 30; ++guard) g.Frames(1);
  ASSERT_TRUE(GameManager::instance->gamePaused);
  // Game time runs from the start of play: the crowd comes some 49 units at 5 a second.
  EXPECT_NEAR(g.scene().time().gameTime, 10.0, 1.0);
  EXPECT_LE(LevelRun::distance, LevelRun::kKillDistance);
}

TEST(LevelRunGame, TheChaseGradesWithItsOwnExposureAndOtherLevelsWithout) {
  for (const char* level : {"Level Run", "Level 0"}) {
    SCOPED_TRACE(level);
    testing_support::RealGame g(3);
    g.Play(level);
    auto* grading = g.scene().Find("Player/Main Camera")->GetComponent<engine::PostProcessing>();
    ASSERT_NE(grading, nullptr);
    EXPECT_FLOAT_EQ(grading->grading.postExposure, LevelEventManager::instance->currentlevel.postExposure);
    EXPECT_FLOAT_EQ(grading->grading.filterFloor, LevelEventManager::instance->currentlevel.filterFloor);
    // The chase's palette passes a tenth of the image at most: tone-mapped without these stops it is black.
    if (std::string(level) == "Level Run") {
      EXPECT_GE(grading->grading.postExposure, 2.f);
      EXPECT_GE(grading->grading.filterFloor, 0.5f) << "its dark start and red pulses would read as black";
    } else {
      EXPECT_EQ(grading->grading.postExposure, 0.f);
      EXPECT_EQ(grading->grading.filterFloor, 0.f);
    }
  }
}
