// The level rules and the fault recovery in the real binary, headless, driven by the scripts
// under tests/scripts.
#include <gtest/gtest.h>

#include "engine/core/prefs.h"
#include "test_support.h"

namespace {

// Runs a script of tests/scripts on the profile `profile`; the output when it fails.
testing::AssertionResult Passes(const std::string& script, const std::filesystem::path& profile, uint64_t seed = 3,
                                std::vector<std::string> args = {}) {
  const testing_support::RunResult r =
      testing_support::RunGameScript(script, {.seed = seed, .args = std::move(args), .profile = profile});
  if (r.status == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << script << " ended with " << r.status << ":\n" << r.Output();
}

}  // namespace

// Seeds whose games begin in different rooms (the east-west hall, the tee, the pillared hall) and
// whose rule draws the Bacteria.
TEST(LevelScripts, LevelZeroBringsAnEntityToAStandingPlayer) {
  for (int seed : {5, 4, 6}) {
    const auto dir = testing_support::TempDir("standing" + std::to_string(seed));
    // Started the day before the script's pinned date, so that its game draws that day's
    // missions (a clock never goes back past a day the missions have seen).
    EXPECT_TRUE(Passes("level0_standing.script", dir / "p.json", seed, {"--date", "2026-03-01 10:00:00"}));
  }
}

TEST(LevelScripts, LevelZeroPointSevenFlickersAndComesBack) {
  const auto dir = testing_support::TempDir("flicker");
  EXPECT_TRUE(Passes("level0_7_flicker.script", dir / "p.json"));
}

TEST(LevelScripts, LevelRunCatchesARunnerWhoOnlyHoldsForward) {
  const auto dir = testing_support::TempDir("chase");
  EXPECT_TRUE(Passes("level_run_chase.script", dir / "p.json"));
  engine::Prefs saved(dir / "p.json");
  // The death saved the game's statistics.
  EXPECT_GT(saved.GetFloat("Stats Playtime"), 5.f);
}

TEST(LevelScripts, AFaultInPlayRestartsTheLevelAndInTheMenuQuitsSaving) {
  const auto dir = testing_support::TempDir("raise");
  EXPECT_TRUE(Passes("raise_in_play.script", dir / "play.json"));
  ASSERT_TRUE(Passes("raise_in_menu.script", dir / "menu.json"));
  engine::Prefs saved(dir / "menu.json");
  EXPECT_EQ(saved.GetInt("Galactic Slushie"), 17);
}

// Seeds where a Bacteria placed next to the first room would reach a standing player in about
// ten seconds: the start grace keeps them alive past it; walking out of the room ends it early.
TEST(LevelScripts, LevelZeroStartGraceHoldsTheHuntersBack) {
  for (int seed : {2, 5, 33}) {
    const auto dir = testing_support::TempDir("grace" + std::to_string(seed));
    EXPECT_TRUE(Passes("start_grace.script", dir / "p.json", seed));
  }
  const auto dir = testing_support::TempDir("grace_leave");
  EXPECT_TRUE(Passes("start_grace_leave.script", dir / "p.json", 3));
}
