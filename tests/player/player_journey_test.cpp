// The real game, headless, driven by tests/scripts/player_journey.script: walk, run until
// exhausted, look, pick up, drink, the flashlight, hide in a locker and go through a vent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "engine/core/prefs.h"
#include "test_support.h"

TEST(PlayerJourney, FromTheSpawnPointThroughAVentIntoLevel01) {
  const auto dir = testing_support::TempDir("journey");
  const auto out = dir / "out.txt";
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed 3 --lang en --profile " +
                          (dir / "profile.json").string() + " --script " + QUARNEL_SOURCE_DIR +
                          "/tests/scripts/player_journey.script > " + out.string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  // The aims found what they looked for, and the maze was walked for the vent.
  EXPECT_NE(text.str().find("\"aim\":\"interactables_interact_vent\""), std::string::npos) << text.str();
  engine::Prefs saved(dir / "profile.json");
  EXPECT_EQ(saved.GetInt("Level 0.1"), 1) << "entering Level 0.1 unlocked it";
}
