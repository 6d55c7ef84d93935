// "Level Run" in the real game, headless: the shipped chase rooms let a runner who holds forward
// keep going along -x without steering, whatever rooms the maze draws.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/render/post_processing.h"
#include "game/level_event_manager.h"
#include "game/level_run.h"
#include "game/real_game.h"
#include "player/game_mechanics.h"
#include "player/player_movement.h"

using namespace quarnel;

TEST(LevelRunGame, ARunnerHoldingForwardKeepsGoingForAMinuteAndStaysAhead) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    testing_support::RealGame g(seed);
    g.Play("Level Run");
    engine::Node* player = &PlayerMovement::instance->node();
    const float startX = player->position().x;
    auto* input = engine::Input::Of(g.scene());
    input->KeyDown("W");
    input->KeyDown("Left Shift");
    float lastX = startX;
    for (int second = 1; second <= 65; ++second) {
      g.Steps(50);
      const float x = player->position().x;
      ASSERT_LT(x, lastX - 4.f) << "held up at x = " << x << " after " << second << " s";
      lastX = x;
    }
    EXPECT_LT(lastX - startX, -380.f) << "about 6 units a second";
    EXPECT_NEAR(player->position().z, 0.f, 0.7f) << "no steering was needed";
    EXPECT_FALSE(GameManager::instance->gamePaused) << "alive";
    EXPECT_GT(LevelRun::distance, 110.f) << "a runner gains a unit a second on the crowd";
  }
}

TEST(LevelRunGame, TheChaseGradesWithItsOwnExposureAndOtherLevelsWithout) {
  for (const char* level : {"Level Run", "Level 0"}) {
    SCOPED_TRACE(level);
    testing_support::RealGame g(3);
    g.Play(level);
    auto* grading = g.scene().Find("Player/Main Camera")->GetComponent<engine::PostProcessing>();
    ASSERT_NE(grading, nullptr);
    EXPECT_FLOAT_EQ(grading->grading.postExposure, LevelEventManager::instance->currentlevel.postExposure);
    // The chase's palette passes a tenth of the image at most: tone-mapped without these stops it is black.
    if (std::string(level) == "Level Run") {
      EXPECT_GE(grading->grading.postExposure, 2.f);
    } else {
      EXPECT_EQ(grading->grading.postExposure, 0.f);
    }
  }
}
