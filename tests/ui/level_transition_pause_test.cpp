// A level transition interrupted by the app going to the background: the game pauses, the
// pause menu comes up and keeps the input through the rest of the black wait, and resuming
// ends the transition in play.
#include <gtest/gtest.h>

#include "audio/audio_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/inspection.h"
#include "ui/ui_manager.h"
#include "game/real_game.h"

using namespace quarnel;

namespace {

std::string Field(engine::App& app, const std::string& manager, const std::string& name) {
  // The view is held for the loop: its field list lives only as long as it does.
  const auto view = app.inspection().Fields(manager);
  for (const auto& f : view.fields())
    if (f.name == name) return f.get().get<std::string>();
  return "<no field>";
}

}  // namespace

TEST(LevelTransitionPause, TheBackgroundDuringTheBlackWaitLeavesInputWithThePauseMenu) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level 0", 3));
  UIManager* ui = UIManager::instance;
  GameManager* gm = GameManager::instance;
  ui->StartRoutine(ui->UILevelTransition("Level 0.1", true));
  // Into the black wait: the new level is built at the fade's midpoint.
  for (int i = 0; i < 300 && gm->currentLevel.levelNumber != "Level 0.1"; ++i) game.Frames(1);
  ASSERT_EQ(gm->currentLevel.levelNumber, "Level 0.1");
  game.Frames(5);
  gm->OnApplicationPause(true);
  game.Frames(1);
  gm->OnApplicationPause(false);
  ASSERT_TRUE(gm->gamePaused);
  game.Frames(3 * 60);  // past the end of the two-second wait
  EXPECT_TRUE(gm->gamePaused);
  EXPECT_EQ(Field(*game.app, "UIManager", "inputScreen"), "PauseMenu") << "the paused game's menu takes the input";
  EXPECT_EQ(ui->transitionsRunning(), 1) << "the fade holds while paused";
  gm->PauseGame();  // Resume
  for (int i = 0; i < 300 && ui->transitionsRunning() > 0; ++i) game.Frames(1);
  EXPECT_EQ(ui->transitionsRunning(), 0);
  EXPECT_FALSE(gm->gamePaused);
  EXPECT_EQ(Field(*game.app, "UIManager", "inputScreen"), "PlayUI");
}

namespace {

bool Sounding(const char* name) {
  AudioManager::Sound* s = AudioManager::instance->FindSound(name);
  if (!s) return false;
  for (auto& src : s->sources)
    if (src && src->isPlaying()) return true;
  return false;
}

}  // namespace

TEST(LevelTransitionPause, ADoorOpensAtTheStartAndClosesAfterTheBlackWait) {
  testing_support::RealGame game;
  ASSERT_TRUE(game.Start("Level 0", 3));
  UIManager* ui = UIManager::instance;
  ASSERT_TRUE(AudioManager::instance->FindSound("Open Door") && AudioManager::instance->FindSound("Close Door"));
  ui->StartRoutine(ui->UILevelTransition("Level 0.7", true));
  game.Frames(1);
  EXPECT_TRUE(Sounding("Open Door"));
  EXPECT_FALSE(Sounding("Close Door"));
  int closedAt = -1, builtAt = -1;
  for (int i = 0; i < 600 && ui->transitionsRunning() > 0; ++i) {
    game.Frames(1);
    if (builtAt < 0 && GameManager::instance->currentLevel.levelNumber == "Level 0.7") builtAt = i;
    if (closedAt < 0 && Sounding("Close Door")) closedAt = i;
  }
  ASSERT_GE(builtAt, 0);
  ASSERT_GE(closedAt, 0) << "the door never closed";
  EXPECT_GE(closedAt - builtAt, 110) << "it closes after the two seconds in the dark";
  EXPECT_FALSE(GameManager::instance->gamePaused);
}
