/*
 * Completes a saved profile key by key: each helper tests for the key and writes the default when
 * it is absent. A second call therefore changes nothing unless a key has gone missing or the
 * catalogue has gained a level.
 */
#include "game/saved_profile.h"

#include "engine/core/prefs.h"
#include "records/content_model.h"

namespace quarnel {

void WriteFirstStartDefaults(engine::Prefs& prefs, const std::vector<Level>& levels) {
  auto intKey = [&](const std::string& key, int value) {
    if (!prefs.HasKey(key)) prefs.SetInt(key, value);
  };
  auto floatKey = [&](const std::string& key, float value) {
    if (!prefs.HasKey(key)) prefs.SetFloat(key, value);
  };
  auto stringKey = [&](const std::string& key, const std::string& value) {
    if (!prefs.HasKey(key)) prefs.SetString(key, value);
  };
  intKey(keys::kGalacticSlushie, 0);
  intKey(keys::kUpgradeSanity, 100);
  intKey(keys::kUpgradeStamina, 100);
  intKey(keys::kUpgradeFlashlight, 100);
  // These keys are bare level names, the strings that LevelEventManager::RuleFor compares; "Level
  // 0" gets no key of this kind.
  intKey("Level 0.1", 0);
  intKey("Level 0.7", 0);
  intKey("Level Run", 1);
  // The helper used decides the type a missing key is created with: playtime is a float, while the
  // time records are ints.
  floatKey(keys::kStatsPlaytime, 0.f);
  intKey(keys::kStatsTimeRecord, 0);
  intKey(keys::kStatsFoundSlushies, 0);
  for (const Level& l : levels) intKey(keys::LevelTimeRecord(l.levelNumber), 0);
  intKey(keys::kSettingsSounds, 1);
  intKey(keys::kSettingsAmbientSounds, 1);
  intKey(keys::kSettingsInvertedControl, 0);
  intKey(keys::kSettingsQuality, 0);
  intKey(keys::kSettingsRunButton, 0);
  stringKey(keys::kSelectedLevel, "Level 0");
  stringKey(keys::kDate, "");
  intKey(keys::kMissionStreak, 0);
  stringKey(keys::kStreakDate, "");
  for (int slot = 1; slot <= 3; ++slot) intKey(keys::Mission(slot), 1000);
  for (int slot = 1; slot <= 3; ++slot) floatKey(keys::MissionNeeded(slot), 0.f);
  for (int slot = 1; slot <= 3; ++slot) floatKey(keys::MissionCurrent(slot), 0.f);
}

}  // namespace quarnel
