// The real game, headless, through tests/scripts/missions_day.script: a day's draw, its
// missions completed in a game and from the pause menu, the reward spent, the next days' streak.
#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "test_support.h"

TEST(MissionsDayScript, DrawCompleteSpendAndKeepTheStreak) {
  const testing_support::RunResult r = testing_support::RunGameScript(
      // The game starts the day before the script's first date: the clock only moves forward.
      "missions_day.script", {.args = {"--date", "2026-03-02 09:00:00"}});
  const std::string text = r.Output();
  ASSERT_EQ(r.status, 0) << text;
  // Each of the three dates the script visits drew once and logged its line.
  const std::string line = "\"text\":\"New Missions: ";
  size_t draws = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++draws;
  EXPECT_EQ(draws, 3u) << text;
  engine::Prefs saved(r.profile);
  EXPECT_EQ(saved.GetString("Date"), "06-03-2026");
  EXPECT_EQ(saved.GetInt("Upgrade Stamina"), 110);
  EXPECT_EQ(saved.GetInt("Galactic Slushie"), 14);
}
