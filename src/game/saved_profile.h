#pragma once
// Every key of the saved profile, with its type and first-start default.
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
inline constexpr const char* kSelectedLevel = "Selected Level";
inline constexpr const char* kDate = "Date";
inline constexpr const char* kMissionStreak = "Mission Streak";
inline constexpr const char* kStreakDate = "Streak Date";

// "Stats TimeRecord " + level name: the longest stay in that level, not capped.
inline std::string LevelTimeRecord(const std::string& levelNumber) { return "Stats TimeRecord " + levelNumber; }
// "Missions{n}", "Missions{n} Needed", "Missions{n} Current" for slots 1..3.
inline std::string Mission(int slot) { return "Missions" + std::to_string(slot); }
inline std::string MissionNeeded(int slot) { return Mission(slot) + " Needed"; }
inline std::string MissionCurrent(int slot) { return Mission(slot) + " Current"; }
}  // namespace keys

// Writes every missing key with its default, in the table's order; present keys, even 0 or
// "", are never touched. One time-record key per level of the catalogue.
void WriteFirstStartDefaults(engine::Prefs& prefs, const std::vector<Level>& levels);

}  // namespace quarnel
