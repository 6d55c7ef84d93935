/*
 * Keeps the player's stored profile complete, within range and up to date. One pass writes a
 * starting value for keys that are absent, another repairs keys that are present but hold the
 * wrong type or a value out of range, so neither undoes the other and both can run again. A game
 * in play leaves its totals as one JSON checkpoint, which is folded later into the lasting
 * statistics through the same function that adds a game.
 */
#include "game_base/profile_keys.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/core/json_limits.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "records/content_model.h"

namespace quarnel {

namespace {

// The level selected at first: the catalogue's first.
std::string FirstLevel(const std::vector<Level>& levels) { return levels.empty() ? std::string() : levels[0].levelNumber; }

}  // namespace

// The helpers write only where HasKey is false, so a returning player keeps the stored values
// while a level new to the catalogue still gets its defaults.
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
  // Each level's unlock flag, named after it; the first level needs none.
  for (size_t i = 1; i < levels.size(); ++i) intKey(levels[i].levelNumber, levels[i].openAtFirstStart ? 1 : 0);
  floatKey(keys::kStatsPlaytime, 0.f);
  intKey(keys::kStatsTimeRecord, 0);
  intKey(keys::kStatsFoundSlushies, 0);
  for (const Level& l : levels) intKey(keys::LevelTimeRecord(l.levelNumber), 0);
  intKey(keys::kSettingsSounds, 1);
  intKey(keys::kSettingsAmbientSounds, 1);
  intKey(keys::kSettingsInvertedControl, 0);
  intKey(keys::kSettingsQuality, 0);
  intKey(keys::kSettingsRunButton, 0);
  stringKey(keys::kSelectedLevel, FirstLevel(levels));
  stringKey(keys::kDate, "");
  intKey(keys::kMissionStreak, 0);
  stringKey(keys::kStreakDate, "");
  for (int slot = 1; slot <= 3; ++slot) intKey(keys::Mission(slot), 1000);
  for (int slot = 1; slot <= 3; ++slot) floatKey(keys::MissionNeeded(slot), 0.f);
  for (int slot = 1; slot <= 3; ++slot) floatKey(keys::MissionCurrent(slot), 0.f);
}

// Play time adds up, while the record keeps the longest single game. The slushie sum is taken in
// 64 bits and capped, so 2147483647 found plus 5 stays 2147483647; a negative count adds nothing.
void AddGameToStats(engine::Prefs& prefs, int playSeconds, int slushies) {
  const int p = std::clamp(playSeconds, 0, kMaxRecordedGameSeconds);
  prefs.SetFloat(keys::kStatsPlaytime, prefs.GetFloat(keys::kStatsPlaytime) + static_cast<float>(p));
  if (prefs.GetInt(keys::kStatsTimeRecord) < p) prefs.SetInt(keys::kStatsTimeRecord, p);
  const int64_t found = static_cast<int64_t>(prefs.GetInt(keys::kStatsFoundSlushies)) + std::max(slushies, 0);
  prefs.SetInt(keys::kStatsFoundSlushies, static_cast<int>(std::min<int64_t>(found, std::numeric_limits<int>::max())));
}

// Widening before the addition keeps the int from overflowing; the result is then held at 0 or
// above, so 10 with an amount of -25 gives 0.
int AddSaturated(int value, int64_t amount) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{value} + amount, 0, std::numeric_limits<int>::max()));
}

void OfferLevelTimeRecord(engine::Prefs& prefs, const std::string& levelNumber, int seconds) {
  const std::string key = keys::LevelTimeRecord(levelNumber);
  if (prefs.GetInt(key) < seconds) prefs.SetInt(key, seconds);
}

// Replaces the previous checkpoint, so the counts must be the totals of the game so far, not what
// was gained since the last write.
void WriteStatsCheckpoint(engine::Prefs& prefs, const StatsCheckpoint& c) {
  const nlohmann::json j = {{"playSeconds", c.playSeconds},
                            {"levelSeconds", c.levelSeconds},
                            {"level", c.levelNumber},
                            {"slushies", c.slushies}};
  // The replace handler swaps invalid UTF-8 in the level name for a substitute character; the
  // default handler would throw here.
  prefs.SetString(keys::kStatsCheckpoint, j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

namespace {
// Whole seconds of a duration read from the profile: NaN, negative and absurd values count 0
// or the largest int.
int WholeSeconds(const nlohmann::json& v) {
  if (!v.is_number()) return 0;
  const double d = v.get<double>();
  // Negated so that NaN, for which every ordering comparison is false, also ends up as 0.
  if (!(d > 0)) return 0;
  // Tested before the cast, since converting a double beyond the int range is undefined. 59.9
  // passes this test and becomes 59.
  if (d >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(std::floor(d));
}
}  // namespace

bool FoldStatsCheckpoint(engine::Prefs& prefs) {
  if (!prefs.HasKey(keys::kStatsCheckpoint)) return false;
  const std::string text = prefs.GetString(keys::kStatsCheckpoint);
  // Removed before parsing, so a checkpoint is counted at most once and damaged text is not tried
  // again on the next call.
  prefs.DeleteKey(keys::kStatsCheckpoint);
  nlohmann::json j;
  // Parsing without exceptions yields a discarded value on bad text, and text nested too deeply
  // leaves j null; neither is an object, so the one test below catches both.
  if (!engine::JsonNestingBeyond(text)) j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("playSeconds")) {
    engine::Log::Warning("Profile: the statistics checkpoint is damaged and was dropped: " + text.substr(0, 200));
    return false;
  }
  const int slushies = j.value("slushies", nlohmann::json(0)).is_number_integer()
                           ? static_cast<int>(std::clamp<int64_t>(j["slushies"].get<int64_t>(), 0, 1000000))
                           : 0;
  AddGameToStats(prefs, WholeSeconds(j["playSeconds"]), slushies);
  const auto level = j.find("level");
  if (level != j.end() && level->is_string() && !level->get<std::string>().empty())
    OfferLevelTimeRecord(prefs, level->get<std::string>(), WholeSeconds(j.value("levelSeconds", nlohmann::json(0))));
  engine::Log::Info("Profile: added the statistics of a game the app was closed in (" +
                    std::to_string(WholeSeconds(j["playSeconds"])) + " s)");
  return true;
}

int ReadProfileIntoRanges(engine::Prefs& prefs, const std::vector<Level>& levels) {
  int changed = 0;
  auto shown = [&](const std::string& key) -> std::string {
    switch (prefs.TypeOf(key)) {
      case engine::Prefs::Type::Int: return std::to_string(prefs.GetInt(key));
      case engine::Prefs::Type::Float: return std::to_string(prefs.GetFloat(key));
      case engine::Prefs::Type::String: return "\"" + prefs.GetString(key) + "\"";
      default: return "a value this build cannot read";
    }
  };
  // Absent keys stay absent. The value is clamped first, then rounded down to a whole step above
  // lo: with lo 100 and step 10, 137 becomes 100 + 37 / 10 * 10 = 130. A key of another type takes
  // the fallback and is rewritten as an int.
  auto intIn = [&](const std::string& key, int lo, int hi, int fallback, int step = 1) {
    if (!prefs.HasKey(key)) return;
    int v = prefs.GetInt(key, fallback);
    if (prefs.TypeOf(key) != engine::Prefs::Type::Int) v = fallback;
    int64_t fixed = std::clamp(v, lo, hi);
    if (step > 1) fixed = lo + (fixed - lo) / step * step;
    if (prefs.TypeOf(key) == engine::Prefs::Type::Int && fixed == v) return;
    // Logged before the write, because shown reads the key's current value.
    engine::Log::Warning("Profile: \"" + key + "\" held " + shown(key) + "; reading it as " + std::to_string(fixed));
    prefs.SetInt(key, static_cast<int>(fixed));
    ++changed;
  };
  auto floatIn = [&](const std::string& key, float lo, float hi) {
    if (!prefs.HasKey(key)) return;
    const bool isFloat = prefs.TypeOf(key) == engine::Prefs::Type::Float;
    const float v = prefs.GetFloat(key);
    // A wrong type, NaN or an infinity becomes lo; std::clamp alone would let NaN through.
    const float fixed = isFloat && std::isfinite(v) ? std::clamp(v, lo, hi) : lo;
    if (isFloat && fixed == v) return;
    engine::Log::Warning("Profile: \"" + key + "\" held " + shown(key) + "; reading it as " + std::to_string(fixed));
    prefs.SetFloat(key, fixed);
    ++changed;
  };
  auto stringKey = [&](const std::string& key, const std::string& fallback) {
    if (!prefs.HasKey(key) || prefs.TypeOf(key) == engine::Prefs::Type::String) return;
    engine::Log::Warning("Profile: \"" + key + "\" held " + shown(key) + "; reading it as \"" + fallback + "\"");
    prefs.SetString(key, fallback);
    ++changed;
  };
  constexpr int kIntMax = std::numeric_limits<int>::max();
  intIn(keys::kGalacticSlushie, 0, kIntMax, 0);
  for (const char* k : {keys::kUpgradeSanity, keys::kUpgradeStamina, keys::kUpgradeFlashlight})
    intIn(k, 100, kMaxUpgradeValue, 100, 10);
  for (const Level& l : levels) {
    // An unlock flag of another type falls back to 0, locked, while an int such as 5 is clamped to
    // 1.
    intIn(l.levelNumber, 0, 1, 0);
    intIn(keys::LevelTimeRecord(l.levelNumber), 0, kIntMax, 0);
  }
  floatIn(keys::kStatsPlaytime, 0.f, std::numeric_limits<float>::max());
  intIn(keys::kStatsTimeRecord, 0, kMaxRecordedGameSeconds, 0);
  intIn(keys::kStatsFoundSlushies, 0, kIntMax, 0);
  intIn(keys::kMissionStreak, 0, kMaxMissionStreak, 0);
  for (const char* k : {keys::kSettingsSounds, keys::kSettingsAmbientSounds}) intIn(k, 0, 1, 1);
  for (const char* k : {keys::kSettingsInvertedControl, keys::kSettingsQuality, keys::kSettingsRunButton})
    intIn(k, 0, 1, 0);
  stringKey(keys::kSelectedLevel, FirstLevel(levels));
  return changed;
}

}  // namespace quarnel
