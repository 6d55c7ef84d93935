// The level rules and the fault recovery in the real binary, headless, driven by the scripts
// under tests/scripts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/prefs.h"
#include "test_support.h"

namespace {

int RunScript(const std::string& script, const std::filesystem::path& profile, int seed = 3) {
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed " + std::to_string(seed) + " --lang en --profile " + profile.string() +
                          " --script " + std::string(QUARNEL_SOURCE_DIR) + "/tests/scripts/" + script + " > " +
                          (profile.parent_path() / (script + ".out")).string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// Seeds whose games begin in different rooms (the east-west hall, the tee, the pillared hall) and
// whose rule draws the Bacteria.
TEST(LevelScripts, LevelZeroBringsAnEntityToAStandingPlayer) {
  for (int seed : {5, 4, 6}) {
    const auto dir = testing_support::TempDir("standing" + std::to_string(seed));
    EXPECT_EQ(RunScript("level0_standing.script", dir / "p.json", seed), 0) << (dir / "level0_standing.script.out");
  }
}

TEST(LevelScripts, LevelZeroPointSevenFlickersAndComesBack) {
  const auto dir = testing_support::TempDir("flicker");
  EXPECT_EQ(RunScript("level0_7_flicker.script", dir / "p.json"), 0) << (dir / "level0_7_flicker.script.out");
}

TEST(LevelScripts, LevelRunIsSurvivedRunningAndDeadlyWalking) {
  const auto dir = testing_support::TempDir("chase");
  EXPECT_EQ(RunScript("level_run_chase.script", dir / "p.json"), 0) << (dir / "level_run_chase.script.out");
  engine::Prefs saved(dir / "p.json");
  // The 160 s track pays at its 50, 100 and 150 s marks; the death saved them.
  EXPECT_EQ(saved.GetInt("Galactic Slushie"), 3);
}

TEST(LevelScripts, AFaultInPlayRestartsTheLevelAndInTheMenuQuitsSaving) {
  const auto dir = testing_support::TempDir("raise");
  EXPECT_EQ(RunScript("raise_in_play.script", dir / "play.json"), 0) << (dir / "raise_in_play.script.out");
  ASSERT_EQ(RunScript("raise_in_menu.script", dir / "menu.json"), 0) << (dir / "raise_in_menu.script.out");
  engine::Prefs saved(dir / "menu.json");
  EXPECT_EQ(saved.GetInt("Galactic Slushie"), 17);
}
