// The log listener in the real game, headless: an unhandled exception during play enters the
// same level again behind a fade; in a menu it quits with the profile saved; other log lines
// and development mode leave everything alone.
#include <gtest/gtest.h>

#include "diagnostics/raised_fault.h"
#include "engine/core/prefs.h"
#include "game/real_game.h"
#include "player/game_mechanics.h"

using namespace quarnel;

namespace {

using Game = testing_support::RealGame;

// Writes one line of each log type other than an exception, to show that severity alone does not
// trigger the listener.
void WriteEveryOtherType() {
  engine::Log::Error("an error");
  engine::Log::Assert("an assertion");
  engine::Log::Warning("a warning");
  engine::Log::Info("a line");
}

}  // namespace

// Tries both states in which an exception would have an effect: in the menu it would quit, in play
// it would start a transition.
TEST(LogListener, OnlyExceptionsCount) {
  Game g{7};
  WriteEveryOtherType();  // in the main menu
  // Gives the listener frames in which to act before the test concludes that it did not.
  g.Frames(2);
  EXPECT_FALSE(g.app->quitting());
  g.Play("Level 0");
  WriteEveryOtherType();
  g.Frames(2);
  EXPECT_EQ(g.Transitions(), 0);
  EXPECT_FALSE(g.app->quitting());
}

TEST(LogListener, AnExceptionInPlayEntersTheSameLevelAgainKeepingTheGame) {
  Game g{7};
  g.Play("Level 0.7");
  // Taken before the fault and read again after the transition, so the same object has to survive
  // it with its values.
  GameMechanics* meters = GameMechanics::instance;
  meters->almondWater = 3;
  meters->batteries = 2;
  meters->galacticSlushies = 4;
  // Lets the clock and the meters move away from their starting values, so a reset would be
  // noticed.
  g.Frames(200);
  const float playtime = GameManager::GetPlaytime();
  const float stamina = meters->stamina;
  // Kept only to compare addresses after the transition; it must not be dereferenced then.
  engine::Node* firstRoom = engine::Scene::current()->Find("Rooms")->child(0);

  RaiseFault(g.app->scene(), "a fault in play");
  // The fault takes effect in the next frame, where exactly one transition must begin.
  g.Frames(1);
  ASSERT_EQ(g.Transitions(), 1) << "the fault of this frame started the level transition";
  while (g.Transitions() > 0) g.Frames(1);
  // Checked once the transition has run out, when the new rooms stand and play has resumed.
  EXPECT_EQ(GameManager::instance->currentLevel.levelNumber, "Level 0.7");
  EXPECT_FALSE(GameManager::instance->gamePaused);
  EXPECT_EQ(meters->almondWater, 3);
  EXPECT_EQ(meters->batteries, 2);
  EXPECT_EQ(meters->galacticSlushies, 4);
  // The tolerance allows for what stamina gains or loses during the transition's own frames.
  EXPECT_NEAR(meters->stamina, stamina, 1.f) << "the meters go on, no reset";
  EXPECT_GT(GameManager::GetPlaytime(), playtime) << "the play-time clock was not restarted";
  EXPECT_NE(engine::Scene::current()->Find("Rooms")->child(0), firstRoom) << "the rooms were built anew";
  EXPECT_GE(g.app->prefs().GetInt("Stats TimeRecord Level 0.7"), 4) << "the level's time record was taken";
  EXPECT_FALSE(g.app->quitting());
}

TEST(LogListener, AnExceptionInAMenuQuitsWithTheProfileSaved) {
  // The main menu, the pause menu and the death screen.
  for (int where = 0; where < 3; ++where) {
    SCOPED_TRACE(where);
    // A new game per round, since the previous one has been told to quit.
    Game g{7};
    if (where > 0) g.Play("Level 0");
    if (where == 1) GameManager::instance->PauseGame();
    if (where == 2) GameManager::instance->PlayerDied();
    g.Frames(2);
    // Set after the game has started and before the fault, so only a save made on the way out can
    // bring it into the profile.
    g.app->prefs().SetInt("Galactic Slushie", 17);
    RaiseFault(g.app->scene(), "a fault in a menu");
    g.Frames(3);
    EXPECT_TRUE(g.app->quitting());
    EXPECT_EQ(g.Transitions(), 0);
    // Reads the profile anew instead of asking the running game, which would return 17 even
    // without a save.
    engine::Prefs saved(g.profile);
    EXPECT_EQ(saved.GetInt("Galactic Slushie"), 17);
  }
}

// Raises the same faults in the menu and in play as the tests above; with the development flag
// set, neither the quit nor the transition may follow.
TEST(LogListener, DevelopmentModeLeavesTheFaultAlone) {
  Game g(7, /*dev=*/true);
  RaiseFault(g.app->scene(), "in the menu");
  g.Frames(2);
  EXPECT_FALSE(g.app->quitting());
  g.Play("Level 0");
  RaiseFault(g.app->scene(), "in play");
  g.Frames(2);
  EXPECT_EQ(g.Transitions(), 0);
}
