// The entities in the real binary, headless, driven by the scripts under tests/scripts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

namespace {

int RunScript(const std::string& script, const std::filesystem::path& profile) {
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed 3 --lang en --profile " + profile.string() +
                          " --script " + std::string(QUARNEL_SOURCE_DIR) + "/tests/scripts/" + script + " > " +
                          (profile.parent_path() / (script + ".out")).string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(EntityScripts, ABacteriaSpawnedFarOffInLevelZeroHuntsAStandingPlayerToTheDeathScreen) {
  const auto dir = testing_support::TempDir("hunt");
  EXPECT_EQ(RunScript("level0_hunt.script", dir / "p.json"), 0) << (dir / "level0_hunt.script.out");
}
