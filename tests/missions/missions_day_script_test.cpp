// The real game, headless, through tests/scripts/missions_day.script: a day's draw, its
// missions completed in a game and from the pause menu, the reward spent, the next days' streak.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/prefs.h"
#include "test_support.h"

TEST(MissionsDayScript, DrawCompleteSpendAndKeepTheStreak) {
  const auto dir = testing_support::TempDir("missions_day");
  const auto out = dir / "out.txt";
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed 3 --lang en --profile " +
                          (dir / "profile.json").string() + " --script " + QUARNEL_SOURCE_DIR +
                          "/tests/scripts/missions_day.script > " + out.string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  // Each of the three dates the script visits drew once and logged its line.
  const std::string line = "\"text\":\"New Missions: ";
  size_t draws = 0;
  for (size_t at = text.str().find(line); at != std::string::npos; at = text.str().find(line, at + 1)) ++draws;
  EXPECT_EQ(draws, 3u) << text.str();
  engine::Prefs saved(dir / "profile.json");
  EXPECT_EQ(saved.GetString("Date"), "06-03-2026");
  EXPECT_EQ(saved.GetInt("Upgrade Stamina"), 110);
  EXPECT_EQ(saved.GetInt("Galactic Slushie"), 14);
}
