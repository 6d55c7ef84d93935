// The real game, headless, driven by the scripts under tests/scripts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/prefs.h"
#include "test_support.h"

namespace {

int RunGameScript(const std::string& script, const std::filesystem::path& profile, const std::string& options = "") {
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed 3 --lang en " + options + " --profile " + profile.string() +
                          " --script " + std::string(QUARNEL_SOURCE_DIR) + "/tests/scripts/" + script + " > " +
                          (profile.parent_path() / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(GameScript, MenuGamePauseAndSettingsEndToEnd) {
  const auto dir = testing_support::TempDir("flow");
  ASSERT_EQ(RunGameScript("game_flow.script", dir / "profile.json"), 0) << (dir / "out.txt");
  // The settings toggled in the menu reached the saved profile on quit.
  engine::Prefs saved(dir / "profile.json");
  EXPECT_EQ(saved.GetInt("Settings Quality"), 1);
  EXPECT_EQ(saved.GetInt("Settings Sounds"), 0);
  EXPECT_GE(saved.GetFloat("Stats Playtime"), 2.f);
}

TEST(GameScript, FadesAtTwoFramesASecondEndOnAClearScreen) {
  const auto dir = testing_support::TempDir("slowfade");
  ASSERT_EQ(RunGameScript("slow_frames_fade.script", dir / "profile.json", "--fps 2"), 0) << (dir / "out.txt");
}

TEST(GameScript, BenchmarkModeReportsFramesStepsAndRoomChanges) {
  const auto dir = testing_support::TempDir("bench");
  const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --seed 3 --benchmark 400 --profile " +
                          (dir / "p.json").string() + " --script " + std::string(QUARNEL_SOURCE_DIR) +
                          "/tests/scripts/player_journey.script 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(pclose(pipe)), 0);
  const auto at = out.find("{\"benchmark\"");
  ASSERT_NE(at, std::string::npos) << out;
  const auto report = nlohmann::json::parse(out.substr(at, out.find('\n', at) - at))["benchmark"];
  EXPECT_GE(report["steps"].get<int>(), 400);
  EXPECT_GT(report["frameMsP99"].get<double>(), 0.0);
  ASSERT_TRUE(report.contains("roomChange")) << "the journey walks through rooms";
  EXPECT_GT(report["roomChange"]["count"].get<int>(), 0);
}

TEST(GameScript, RetryStartsAgainInTheLevelOfDeathAndTheFlashlightButtonShowsTheLight) {
  const auto dir = testing_support::TempDir("script_retry");
  ASSERT_EQ(RunGameScript("death_retry.script", dir / "profile.json"), 0) << (dir / "out.txt");
}

TEST(GameScript, GamepadWorksMenusAndPlayThroughSdlsVirtualController) {
  const auto dir = testing_support::TempDir("gamepad");
  ASSERT_EQ(RunGameScript("gamepad_play.script", dir / "profile.json"), 0) << (dir / "out.txt");
}

TEST(GameScript, GamepadCommandRefusesWhatSdlDoesNotKnow) {
  const auto dir = testing_support::TempDir("gamepadbad");
  for (const char* line : {"gamepad button select down", "gamepad button a sideways", "gamepad axis leftx 1.5",
                           "gamepad axis lefttrigger -0.5", "gamepad axis tilt 0", "gamepad axis leftx"}) {
    const auto script = dir / "bad.script";
    std::ofstream(script) << line << "\n";
    const std::string cmd = std::string(QUARNEL_BINARY) + " --headless --profile " + (dir / "p.json").string() +
                            " --script " + script.string() + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << line;
  }
}

TEST(GameScript, DesktopPlaysLikeADesktopGame) {
  const auto dir = testing_support::TempDir("desktop");
  ASSERT_EQ(RunGameScript("desktop_conventions.script", dir / "profile.json"), 0) << (dir / "out.txt");
  // Quit went out through the quit hook: the profile on disk has the game's values.
  engine::Prefs saved(dir / "profile.json");
  EXPECT_EQ(saved.GetInt("Controls Card Shown"), 1);
}
