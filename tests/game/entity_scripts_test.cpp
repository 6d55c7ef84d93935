// The entities in the real binary, headless, driven by the scripts under tests/scripts.
#include <gtest/gtest.h>

#include "test_support.h"

TEST(EntityScripts, ABacteriaSpawnedFarOffInLevelZeroHuntsAStandingPlayerToTheDeathScreen) {
  const testing_support::RunResult r = testing_support::RunGameScript("level0_hunt.script");
  EXPECT_EQ(r.status, 0) << r.Output();
}

TEST(EntityScripts, HapticsFeelTheHuntAndTheBiteOnlyWhileTheSettingIsOn) {
  const testing_support::RunResult r = testing_support::RunGameScript("haptics.script");
  EXPECT_EQ(r.status, 0) << r.Output();
}
