// The real game, headless, driven by tests/scripts/player_journey.script: walk, run until
// exhausted, look, pick up, drink, the flashlight, hide in a locker and go through a vent.
#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "test_support.h"

TEST(PlayerJourney, FromTheSpawnPointThroughAVentIntoLevel01) {
  const testing_support::RunResult r = testing_support::RunGameScript("player_journey.script");
  ASSERT_EQ(r.status, 0) << r.Output();
  // The aims found what they looked for, and the maze was walked for the vent.
  EXPECT_NE(r.out.find("\"aim\":\"interactables_interact_vent\""), std::string::npos) << r.Output();
  engine::Prefs saved(r.profile);
  EXPECT_EQ(saved.GetInt("Level 0.1"), 1) << "entering Level 0.1 unlocked it";
}
