// The real game, headless, driven by the scripts under tests/scripts.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/app/app.h"
#include "engine/core/prefs.h"
#include "test_support.h"

namespace {

using testing_support::RunResult;
using testing_support::RunGameScript;

}  // namespace

// The script does its checking inside the running game and reports through the exit status. That
// status is asserted before the profile is opened, because a run that failed early may never have
// reached the toggles.
TEST(GameScript, MenuGamePauseAndSettingsEndToEnd) {
  const RunResult r = RunGameScript("game_flow.script");
  ASSERT_EQ(r.status, 0) << r.Output();
  // The settings toggled in the menu reached the saved profile on quit.
  engine::Prefs saved(r.profile);
  EXPECT_EQ(saved.GetInt("Settings Quality"), 1);
  EXPECT_EQ(saved.GetInt("Settings Sounds"), 0);
  EXPECT_GE(saved.GetFloat("Stats Playtime"), 2.f);
}

// At two frames a second a fade has N = 2 and H = 1, so nearly all of it is black and only the
// step after the last counted frame can clear the overlay.
TEST(GameScript, FadesAtTwoFramesASecondEndOnAClearScreen) {
  const RunResult r = RunGameScript("slow_frames_fade.script", {.args = {"--fps", "2"}});
  ASSERT_EQ(r.status, 0) << r.Output();
}

TEST(GameScript, BenchmarkModeReportsFramesStepsAndRoomChanges) {
  const auto dir = testing_support::TempDir("bench");
  const RunResult r = testing_support::LaunchGame({"--headless", "--seed", "3", "--benchmark", "400", "--profile",
                                             (dir / "p.json").string(), "--script",
                                             std::string(QUARNEL_SOURCE_DIR) + "/tests/scripts/player_journey.script"},
                                            dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string& out = r.out;
  // The report is one line among other output, so it is cut from its opening brace to the end of
  // that line. With no newline after it, find gives npos and substr simply runs to the end.
  const auto at = out.find("{\"benchmark\"");
  ASSERT_NE(at, std::string::npos) << out;
  const auto report = nlohmann::json::parse(out.substr(at, out.find('\n', at) - at))["benchmark"];
  EXPECT_GE(report["steps"].get<int>(), 400);
  EXPECT_GT(report["frameMsP99"].get<double>(), 0.0);
  // Asserted, not expected: report is const, and nlohmann's const operator[] must not be given a
  // missing key.
  ASSERT_TRUE(report.contains("roomChange")) << "the journey walks through rooms";
  EXPECT_GT(report["roomChange"]["count"].get<int>(), 0);
}

TEST(GameScript, RetryStartsAgainInTheLevelOfDeathAndTheFlashlightButtonShowsTheLight) {
  const RunResult r = RunGameScript("death_retry.script");
  ASSERT_EQ(r.status, 0) << r.Output();
}

TEST(GameScript, GamepadWorksMenusAndPlayThroughSdlsVirtualController) {
  const RunResult r = RunGameScript("gamepad_play.script");
  ASSERT_EQ(r.status, 0) << r.Output();
}

// Each line breaks one rule: an unknown button, an unknown state, a stick beyond 1, a trigger
// below 0, an unknown axis, a missing value. Status 2 is demanded exactly, so a run that ends any
// other way does not pass.
TEST(GameScript, GamepadCommandRefusesWhatSdlDoesNotKnow) {
  const auto dir = testing_support::TempDir("gamepadbad");
  for (const char* line : {"gamepad button select down", "gamepad button a sideways", "gamepad axis leftx 1.5",
                           "gamepad axis lefttrigger -0.5", "gamepad axis tilt 0", "gamepad axis leftx"}) {
    const auto script = dir / "bad.script";
    // The stream is a temporary that closes at the end of this statement, so the line is on disk
    // before the game starts. Opening it also empties the file of the previous line.
    std::ofstream(script) << line << "\n";
    const RunResult r = testing_support::LaunchGame(
        {"--headless", "--profile", (dir / "p.json").string(), "--script", script.string()}, dir);
    EXPECT_EQ(r.status, 2) << line << ": " << r.Output();
  }
}

TEST(GameScript, DesktopPlaysLikeADesktopGame) {
  const RunResult r = RunGameScript("desktop_conventions.script");
  ASSERT_EQ(r.status, 0) << r.Output();
  // Quit went out through the quit hook: the profile on disk has the game's values.
  engine::Prefs saved(r.profile);
  EXPECT_EQ(saved.GetInt("Controls Card Shown"), 1);
}

// The first game's controls card holds the world still, and goes at a key or at a tap, or soon
// after it shows when a key is already held as the game starts.
TEST(GameScript, ControlsCardWaitsForAnyPress) {
  for (const char* script : {"controls_card.script", "controls_card_tap.script", "controls_card_held.script"}) {
    const RunResult r = RunGameScript(script);
    EXPECT_EQ(r.status, 0) << script << ": " << r.Output();
  }
}

// The save as the game closes fails: a run says so and ends with its own exit status instead of
// 0, and a file-size limit makes that save fail like a full disk instead of killing the game.
TEST(GameScript, AFailedSaveAtQuitIsReportedAndEndsTheRunWithItsOwnStatus) {
  struct Case {
    const char* what;
    std::function<std::filesystem::path(const std::filesystem::path&)> profile;
    std::optional<uint64_t> fileSizeLimit;
  } cases[] = {
      {"a file-size limit of one byte", [](const std::filesystem::path& dir) { return dir / "profile.json"; }, 1},
      {"a file where the profile's folder should be",
       [](const std::filesystem::path& dir) {
         std::ofstream(dir / "saves") << "not a folder";
         return dir / "saves" / "profile.json";
       },
       std::nullopt},
  };
  for (const Case& c : cases) {
    const auto dir = testing_support::TempDir("quitsave");
    const auto script = dir / "play.script";
    std::ofstream(script) << "prefs set \"Controls Card Shown\" 1\npress GUI/MainMenu/Play\nframes 180\nquit\n";
    const RunResult r =
        RunGameScript(script.string(), {.profile = c.profile(dir), .fileSizeLimit = c.fileSizeLimit});
    EXPECT_EQ(r.status, engine::App::kExitSaveFailed) << c.what << ":\n" << r.Output();
    // Under the limit the run's own output files are cut short too; its status is what tells.
    if (!c.fileSizeLimit) {
      EXPECT_NE(r.err.find("could not be saved as the game closed"), std::string::npos) << c.what << ":\n" << r.err;
    }
  }
}

// A touch player's first-run hints: each once, remembered in the profile (a damaged key reads as
// not shown and costs no other key), held back during a hunt, and never shown to keys or a pad.
TEST(GameScript, FirstRunHintsShowOnceToATouchPlayer) {
  const RunResult first = RunGameScript("first_hints.script");
  ASSERT_EQ(first.status, 0) << first.Output();
  {
    engine::Prefs saved(first.profile);
    for (const char* key : {"Hint Run Shown", "Hint Sanity Shown", "Hint Almond Water Shown", "Hint Vent Shown"})
      EXPECT_EQ(saved.GetInt(key), 1) << key;
    EXPECT_EQ(saved.GetInt("Settings Captions"), 1);
  }
  const RunResult again = RunGameScript("first_hints_again.script", {.profile = first.profile});
  EXPECT_EQ(again.status, 0) << again.Output();
  for (const char* script : {"first_hints_hunt.script", "first_hints_keys.script"}) {
    const RunResult r = RunGameScript(script);
    EXPECT_EQ(r.status, 0) << script << ": " << r.Output();
  }
}

// The inventory chips close up: with the almond water drunk its chip hides and the chips after
// it take its place, one pitch each; found again, it comes back in front of them.
TEST(GameScript, InventoryChipsCloseUpWhenTheAlmondWaterChipHides) {
  const RunResult r = RunGameScript("chips_close_up.script");
  ASSERT_EQ(r.status, 0) << r.Output();
  std::vector<nlohmann::json> rects;  // in the order the script reads them
  for (const nlohmann::json& line : r.JsonLines())
    if (line.contains("get")) rects.push_back(line["value"]);
  ASSERT_EQ(rects.size(), 8u) << r.Output();
  const nlohmann::json &almond = rects[0], &battery = rects[1], &key = rects[2];
  ASSERT_TRUE(almond.is_array() && battery.is_array() && key.is_array()) << r.Output();
  EXPECT_LT(almond[0].get<double>(), battery[0].get<double>());
  EXPECT_LT(battery[0].get<double>(), key[0].get<double>());
  // Drunk: the battery stands where the almond water stood, the key where the battery did.
  EXPECT_EQ(rects[3], almond) << "a gap is left where the almond water was";
  EXPECT_EQ(rects[4], battery);
  // Found again: the row as at first.
  EXPECT_EQ(rects[5], almond);
  EXPECT_EQ(rects[6], battery);
  EXPECT_EQ(rects[7], key);
}
