#pragma once
// Every key of the saved profile, with its type and first-start default.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Prefs;
}

namespace quarnel {

struct Level;

namespace keys {
inline constexpr const char* kGalacticSlushie = "Galactic Slushie";
inline constexpr const char* kUpgradeSanity = "Upgrade Sanity";
inline constexpr const char* kUpgradeStamina = "Upgrade Stamina";
inline constexpr const char* kUpgradeFlashlight = "Upgrade Flashlight";
inline constexpr const char* kStatsPlaytime = "Stats Playtime";          // float, seconds
inline constexpr const char* kStatsTimeRecord = "Stats TimeRecord";      // int, seconds, at most 19999
inline constexpr const char* kStatsFoundSlushies = "Stats FoundSlushies";
inline constexpr const char* kSettingsSounds = "Settings Sounds";
inline constexpr const char* kSettingsAmbientSounds = "Settings AmbientSounds";
inline constexpr const char* kSettingsInvertedControl = "Settings InvertedControl";
inline constexpr const char* kSettingsQuality = "Settings Quality";
inline constexpr const char* kSettingsRunButton = "Settings RunButton";
// 1 once the controls card has been shown on a first game with keys or a gamepad.
inline constexpr const char* kControlsCardShown = "Controls Card Shown";
// 1 once that first-run hint of a touch player has been shown.
inline constexpr const char* kHintRunShown = "Hint Run Shown";
inline constexpr const char* kHintSanityShown = "Hint Sanity Shown";
inline constexpr const char* kHintAlmondWaterShown = "Hint Almond Water Shown";
inline constexpr const char* kHintVentShown = "Hint Vent Shown";
inline constexpr const char* kSelectedLevel = "Selected Level";
inline constexpr const char* kDate = "Date";
inline constexpr const char* kMissionStreak = "Mission Streak";
inline constexpr const char* kStreakDate = "Streak Date";
// "dd-MM-yyyy": the latest local date the daily missions have seen. A clock set back before it
// (wrong for a moment, or moved to draw again) changes nothing of the missions.
inline constexpr const char* kMissionsLatestDay = "Missions Latest Day";
// string: the running game's statistics as JSON, written when the app goes to the background
// in a game and removed by the next statistics save; see StatsCheckpoint.
inline constexpr const char* kStatsCheckpoint = "Stats Checkpoint";

// "Stats TimeRecord " + level name: the longest stay in that level, not capped.
inline std::string LevelTimeRecord(const std::string& levelNumber) { return "Stats TimeRecord " + levelNumber; }
// "Missions{n}", "Missions{n} Needed", "Missions{n} Current" for slots 1..3.
inline std::string Mission(int slot) { return "Missions" + std::to_string(slot); }
inline std::string MissionNeeded(int slot) { return Mission(slot) + " Needed"; }
inline std::string MissionCurrent(int slot) { return Mission(slot) + " Current"; }
// The catalogue position a slot held when it was completed today, so the board can still name
// it; missing in profiles from before, and for a slot still open.
inline std::string MissionDoneAs(int slot) { return Mission(slot) + " DoneAs"; }
}  // namespace keys

// Writes every missing key with its default, in the table's order; present keys, even 0 or
// "", are never touched. One time-record key per level of the catalogue.
void WriteFirstStartDefaults(engine::Prefs& prefs, const std::vector<Level>& levels);

// ---- statistics of one game, shared by the statistics save and the checkpoint
inline constexpr int kMaxRecordedGameSeconds = 19999;
// Adds a game of `playSeconds` (whole seconds, capped here at 19999) and `slushies` found to
// "Stats Playtime", "Stats TimeRecord" and "Stats FoundSlushies".
void AddGameToStats(engine::Prefs& prefs, int playSeconds, int slushies);
// Offers an uncapped stay of `seconds` in `levelNumber` to its time record.
void OfferLevelTimeRecord(engine::Prefs& prefs, const std::string& levelNumber, int seconds);

// A phone may kill a game that sits in the background, and the statistics of the game
// running then would be lost. So going to the background writes this checkpoint under its
// own key; a normal statistics save removes it, and a start that still finds one adds it to
// the statistics once, as if that game had ended when the app went away.
struct StatsCheckpoint {
  double playSeconds = 0;   // the game's play time so far
  double levelSeconds = 0;  // time in the current level since its record was last taken
  std::string levelNumber;  // the level being played
  int slushies = 0;         // slushies found in the game so far
};
void WriteStatsCheckpoint(engine::Prefs& prefs, const StatsCheckpoint& checkpoint);
// Adds a checkpoint left behind to the statistics and removes it; false when there was none.
// A damaged checkpoint is dropped with a warning.
bool FoldStatsCheckpoint(engine::Prefs& prefs);

// ---- balances and counters
// `value` + `amount`, held between 0 and the largest int: a balance, a reward or a counter
// never wraps, whatever a hand-edited profile starts it at.
int AddSaturated(int value, int64_t amount);
// The longest "Mission Streak" read or earned: some 270 years of daily missions.
inline constexpr int kMaxMissionStreak = 100000;

// ---- values edited by hand
// The highest upgrade value read or bought: far beyond any real game (the step to it costs
// 99,991 slushies), and far from where the price arithmetic could overflow.
inline constexpr int kMaxUpgradeValue = 1000000;
// The price in slushies of the next step of an upgrade at `value`, the one rule the upgrade
// screen shows and the purchase charges: a tenth of what lies above 90, truncated (1 at 100,
// 2 at 110); nothing below 100, never a payout. In 64 bits for hand-edited values.
inline int64_t UpgradePrice(int64_t value) { return value > 90 ? (value - 90) / 10 : 0; }
// Brings the game's own keys into the ranges the game works with (an upgrade of 100 to
// kMaxUpgradeValue in steps of 10, a balance and statistics of 0 or more, a mission streak of
// 0 to kMaxMissionStreak, flags of 0 or 1,
// the right value types), each change with a warning. Unknown keys are left alone. Returns
// how many keys were changed.
int ReadProfileIntoRanges(engine::Prefs& prefs, const std::vector<Level>& levels);

}  // namespace quarnel
