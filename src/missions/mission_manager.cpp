/*
 * Runs three daily mission slots: draws them, counts game events towards them and pays for them.
 * Slots 1 and 2 store positions in `missions`, slot 3 a position in `missions3`; positions,
 * targets, progress and dates live in the prefs, which the triggers read instead of
 * todaysMissions. Start must come first: it sets the instance the static methods go through, then
 * draws a day or restores the stored one. An event reaches its trigger, which looks for an open
 * slot that fits and pays through GiveReward, at once or when the target is reached. A clock
 * behind the latest day seen holds up new days and counting.
 */
#include "missions/mission_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "engine/core/bindings.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "game_base/play_state.h"
#include "game_base/profile_keys.h"

namespace quarnel {

namespace {
// A catalogue position equal to this would count as undrawn: the draw loop rolls on past it and
// GetDailyMissions draws the day again.
constexpr int kNotDrawn = 1000;  // a slot before the first draw
// Negative, so it equals no catalogue position and GetMission returns nullptr for it, which keeps
// a completed slot from being counted or paid again.
constexpr int kDone = -1;        // a slot completed today
}  // namespace

// ---- lifecycle

void MissionManager::AfterAwake() {
  using namespace game_events;
  Hear<ItemFound>([](const ItemFound& e) { TriggerFindItem(e.item); });
  Hear<ItemUsed>([](const ItemUsed& e) { TriggerInteractItem(e.item); });
  Hear<EntranceUsed>([](const EntranceUsed& e) { TriggerInteractEntrance(e.entrance); });
  Hear<EntityMet>([](const EntityMet& e) { TriggerEncounterEntity(e.species); });
  Hear<EntityEscaped>([](const EntityEscaped& e) { TriggerEscapeEntity(e.species); });
  // Both time triggers get the same length, yet one game pays slot 3 at most once: each checks the
  // mission's type, and a slot just paid holds kDone.
  Hear<GameEnded>([](const GameEnded& e) {
    TriggerPlayTime(static_cast<float>(e.playSeconds));
    TriggerSurviveTime(static_cast<float>(e.playSeconds));
  });
}

void MissionManager::Start() {
  // Set before anything else, because GetMission looks the catalogues up through the instance and
  // ReadDayIntoRange would otherwise find no mission to take a limit from.
  instance = this;
  ReadDayIntoRange();
  // A different date alone does not start a new day. With the clock behind, the stored missions
  // are restored as they stand.
  if (scene().prefs().GetString(keys::kDate) != Today() && !ClockBehind())
    CreateDailyMissions();
  else
    GetDailyMissions();
  // A restored day goes through no new-day draw, so the latest day seen is noted here as well.
  NoteToday();
}

void MissionManager::AddBindings(engine::Bindings& b) {
  b.Add("MissionManager.CheckDay", std::function<void()>(&MissionManager::CheckDay), this);
  b.Add("MissionManager.TriggerPlayTime", std::function<void(float)>(&MissionManager::TriggerPlayTime), this);
  b.Add("MissionManager.TriggerSurviveTime", std::function<void(float)>(&MissionManager::TriggerSurviveTime), this);
  b.Add("MissionManager.TriggerInteractItem", std::function<void(std::string)>(&MissionManager::TriggerInteractItem), this);
  b.Add("MissionManager.TriggerInteractEntrance",
        std::function<void(std::string)>(&MissionManager::TriggerInteractEntrance), this);
  b.Add("MissionManager.TriggerFindItem", std::function<void(std::string)>(&MissionManager::TriggerFindItem), this);
  b.Add("MissionManager.TriggerEncounterEntity",
        std::function<void(std::string)>(&MissionManager::TriggerEncounterEntity), this);
  b.Add("MissionManager.TriggerEscapeEntity", std::function<void(std::string)>(&MissionManager::TriggerEscapeEntity), this);
}


std::string MissionManager::Today() const { return scene().clock().Now(scene().time().realTime).FormatDate(); }

std::string MissionManager::Yesterday() const {
  return scene().clock().Now(scene().time().realTime).AddDays(-1).FormatDate();
}

// ---- the day

void MissionManager::CheckDay() {
  // Besides Start, this is the way to a new day, so a session that runs past midnight keeps
  // yesterday's missions until it is called.
  MissionManager* m = instance;
  if (!m) return;
  if (m->ClockBehind()) return;
  if (m->scene().prefs().GetString(keys::kDate) != m->Today()) m->CreateDailyMissions();
}

namespace {
// Dates are compared as day numbers because their text starts with the day: as text "31-01-2030"
// sorts after "01-02-2030", though it is a day earlier. Text that does not parse gives nullopt.
std::optional<int64_t> DayOf(const std::string& ddMMyyyy) {
  const auto d = engine::LocalDateTime::ParseDate(ddMMyyyy);
  return d ? std::optional(d->DaysSinceEpoch()) : std::nullopt;
}
}  // namespace

// With 10-05-2030 as the latest day seen, 09-05-2030 is behind and 10-05-2030 is not, so counting
// resumes on that day itself. A stored date that does not parse is passed over.
bool MissionManager::ClockBehind() const {
  const engine::Prefs& p = scene().prefs();
  const auto today = DayOf(Today());
  if (!today) return false;
  // A profile from before the latest day was kept has its stored date as the latest seen.
  for (const char* key : {keys::kMissionsLatestDay, keys::kDate})
    if (auto seen = DayOf(p.GetString(key)); seen && *today < *seen) return true;
  return false;
}

void MissionManager::NoteToday() {
  engine::Prefs& p = scene().prefs();
  const auto today = DayOf(Today());
  const auto latest = DayOf(p.GetString(keys::kMissionsLatestDay));
  // The stored day moves forward only; writing an earlier one would make ClockBehind forget the
  // later day.
  if (today && (!latest || *today > *latest)) p.SetString(keys::kMissionsLatestDay, Today());
}

MissionManager* MissionManager::Counting() { return instance && !instance->ClockBehind() ? instance : nullptr; }

void MissionManager::ReadDayIntoRange() {
  engine::Prefs& p = scene().prefs();
  // The largest target anyone's mission may ask; a slot done or never drawn keeps its numbers
  // only finite and at 0 or more.
  constexpr float kAnyTarget = 1e9f;
  // Needs the instance and the catalogues. For an open slot the limit is its mission's largest
  // candidate, so with candidates 1 and 2 a stored target of 5 is read as 2; an empty list gives
  // the limit 0.
  for (int slot = 1; slot <= 3; ++slot) {
    const Mission* m = GetMission(p.GetInt(keys::Mission(slot)), slot == 3);
    float most = kAnyTarget;
    if (m) most = m->floatValue && !m->floatValue->empty()
                      ? *std::max_element(m->floatValue->begin(), m->floatValue->end()) : 0.f;
    most = std::isfinite(most) ? std::clamp(most, 0.f, kAnyTarget) : kAnyTarget;
    // Absent keys stay absent. A NaN fails the range test and also differs from its replacement,
    // so it is rewritten; a number stored under another type is written back as a float even when
    // its value is fine.
    auto into = [&](const std::string& key, float hi, float fallback) {
      if (!p.HasKey(key)) return;
      const float v = p.GetFloat(key);
      // Out of range the target is the hardest the mission can ask: never a free completion.
      const float fixed = std::isfinite(v) && v >= 0.f && v <= hi ? v : fallback;
      if (fixed != v || p.TypeOf(key) != engine::Prefs::Type::Float) {
        engine::Log::Warning("Profile: \"" + key + "\" held " + std::to_string(v) + "; reading it as " + std::to_string(fixed));
        p.SetFloat(key, fixed);
      }
    };
    into(keys::MissionNeeded(slot), most, most);
    // Progress outside the range falls back to 0 and not to the limit, which would complete the
    // mission on the next event.
    into(keys::MissionCurrent(slot), kAnyTarget, 0.f);
  }
}

void MissionManager::CreateDailyMissions(bool newDay) {
  engine::Prefs& p = scene().prefs();
  if (newDay) {
    // The streak is judged on the first draw of a day, before any mission of that day can be paid
    // at the old rate.
    CheckStreak();
    p.SetString(keys::kDate, Today());
    NoteToday();
  }
  todaysMissions = {};
  // An empty catalogue could never be drawn from; content loading refuses one, so this only
  // guards a scene built by hand.
  if (missions.size() < 2 || missions3.empty()) {
    engine::Log::Error("Daily missions: the catalogues are too small to draw from");
    return;
  }
  // Read before the new positions overwrite them, since the draw has to avoid these.
  const int stored1 = p.GetInt(keys::Mission(1)), stored2 = p.GetInt(keys::Mission(2));
  const int stored3 = p.GetInt(keys::Mission(3));
  engine::Random& rng = random();
  const int n = static_cast<int>(missions.size()), n3 = static_cast<int>(missions3.size());
  // The previous draw's open missions are excluded (a completed slot holds -1 and excludes
  // nothing). With at least four event and two time missions a valid draw always exists.
  int s1 = kNotDrawn, s2 = kNotDrawn, s3 = kNotDrawn;
  // Every pass rolls all three again, and a slot already filled may change, but a roll equal to
  // the other event slot is refused, so slots 1 and 2 stay different. With four missions and 0 and
  // 2 stored, rolls of 1 and 1 fill slot 1 and refuse slot 2; a later 0 and 3 leave slot 1 at 1
  // and set slot 2 to 3.
  while (s1 == kNotDrawn || s2 == kNotDrawn || s3 == kNotDrawn) {
    const int a = rng.Range(0, n);
    const int b = rng.Range(0, n);
    const int c = rng.Range(0, n3);
    if (a != stored1 && a != stored2 && a != s2) s1 = a;
    if (b != stored1 && b != stored2 && b != s1) s2 = b;
    if (c != stored3) s3 = c;
  }
  todaysMissions = {missions[s1], missions[s2], missions3[s3]};
  p.SetInt(keys::Mission(1), s1);
  p.SetInt(keys::Mission(2), s2);
  p.SetInt(keys::Mission(3), s3);
  for (int slot = 1; slot <= 3; ++slot) {
    const std::vector<float>& targets = *todaysMissions[slot - 1]->floatValue;
    // The drawn target is stored, so it stays the same for the day. A target of 0 is met by the
    // first event that counts.
    const float needed = targets.empty() ? 0.f : targets[rng.Range(0, static_cast<int>(targets.size()))];
    p.SetFloat(keys::MissionNeeded(slot), needed);
  }
  for (int slot = 1; slot <= 3; ++slot) {
    // Progress and the record of what was completed belong to the old draw; left in place they
    // would give the new missions a head start or a wrong completed entry.
    p.SetFloat(keys::MissionCurrent(slot), 0.f);
    p.DeleteKey(keys::MissionDoneAs(slot));
  }
  engine::Log::Info("New Missions: " + std::to_string(s1) + " | " + std::to_string(s2) + " | " + std::to_string(s3));
  // Saved after positions, targets and progress are all written, so that what is stored is one
  // complete draw.
  p.Save();
}

// -1 is a valid state here, while other negative numbers are unusable. In a catalogue of 5,
// positions 0 to 4 pass and 5 does not.
bool MissionManager::PositionUnusable(int slot) const {
  const int p = scene().prefs().GetInt(keys::Mission(slot));
  if (p == kDone) return false;
  const size_t size = slot == 3 ? missions3.size() : missions.size();
  return p < 0 || static_cast<size_t>(p) >= size;
}

void MissionManager::GetDailyMissions() {
  engine::Prefs& p = scene().prefs();
  // A slot never drawn, or pointing past a catalogue that has since shrunk, cannot be shown or
  // completed: the day is drawn anew instead of failing on it.
  for (int slot = 1; slot <= 3; ++slot)
    if (p.GetInt(keys::Mission(slot)) == kNotDrawn || PositionUnusable(slot)) {
      // One unusable slot redraws all three. With the clock behind, the draw leaves the stored
      // date and the streak alone.
      CreateDailyMissions(!ClockBehind());
      return;
    }
  for (int slot = 1; slot <= 3; ++slot) {
    // The loop above has ruled out every position outside the catalogue, which is why the lists
    // are indexed without a check.
    const int pos = p.GetInt(keys::Mission(slot));
    if (pos == kDone)
      todaysMissions[slot - 1].reset();
    else
      todaysMissions[slot - 1] = slot == 3 ? missions3[pos] : missions[pos];
  }
  engine::Log::Info("Current Missions: " + std::to_string(p.GetInt(keys::Mission(1))) + " | " +
                    std::to_string(p.GetInt(keys::Mission(2))) + " | " + std::to_string(p.GetInt(keys::Mission(3))));
}

// The streak date is the last day on which all three were completed. Finished on the 4th, the
// streak survives the draw on the 5th; if the 5th is not finished, the draw on the 6th sets it to
// 0. A redraw on the finishing day itself changes nothing.
void MissionManager::CheckStreak() {
  engine::Prefs& p = scene().prefs();
  const std::string streakDate = p.GetString(keys::kStreakDate);
  if (streakDate == Today()) return;
  if (streakDate != Yesterday()) p.SetInt(keys::kMissionStreak, 0);
}

// The highest threshold is tested first. A streak of 0 pays 3, 2 pays 5, 3 pays 6, 13 pays 7 and
// 14 or more pays 8.
int MissionManager::GetTodaysReward() {
  if (!instance) return 3;
  const int s = instance->scene().prefs().GetInt(keys::kMissionStreak);
  if (s >= 14) return 8;
  if (s >= 7) return 7;
  if (s >= 3) return 6;
  if (s >= 1) return 5;
  return 3;
}

void MissionManager::GiveReward(int mission) {
  engine::Prefs& p = scene().prefs();
  // Looked up before the slot becomes kDone, as the position is gone afterwards; the event at the
  // end still needs the mission's text key.
  const Mission* done = GetMission(p.GetInt(keys::Mission(mission)), mission == 3);
  const int reward = GetTodaysReward();
  // Paid at the streak before this completion: the day's third mission pays the old rate.
  p.SetInt(keys::kGalacticSlushie, AddSaturated(p.GetInt(keys::kGalacticSlushie), reward));
  // Keeps the position the slot held, which kDone is about to replace.
  if (const int held = p.GetInt(keys::Mission(mission)); held != kDone) p.SetInt(keys::MissionDoneAs(mission), held);
  p.SetInt(keys::Mission(mission), kDone);
  // True once a day, on the third completion. At a streak of 6 all three missions pay 6, then the
  // streak becomes 7 and the next day's missions pay 7.
  if (p.GetInt(keys::Mission(1)) == kDone && p.GetInt(keys::Mission(2)) == kDone && p.GetInt(keys::Mission(3)) == kDone) {
    p.SetInt(keys::kMissionStreak, std::min(AddSaturated(p.GetInt(keys::kMissionStreak), 1), kMaxMissionStreak));
    p.SetString(keys::kStreakDate, Today());
  }
  // Published after the profile is updated, so listeners find the slushies and the streak already
  // changed.
  if (done) game_events::Publish(game_events::MissionCompleted{done->tableEntryReference, reward});
}

// The pointer leads into the instance's own vector: do not keep it across a change to the
// catalogue.
const Mission* MissionManager::GetMission(int ID, bool isType3) {
  if (!instance) return nullptr;
  const std::vector<Mission>& list = isType3 ? instance->missions3 : instance->missions;
  if (ID < 0 || static_cast<size_t>(ID) >= list.size()) return nullptr;
  return &list[ID];
}

// ---- triggers

int MissionManager::MatchingEventSlot(MissionType type, const std::string& name, bool logEncounter) const {
  // Two different records may share type and name. Slot 1 then takes the events until it is done,
  // and slot 2 starts to count after that.
  for (int slot = 1; slot <= 2; ++slot) {
    const int p = scene().prefs().GetInt(keys::Mission(slot));
    const Mission* m = GetMission(p, false);
    if (logEncounter)
      engine::Log::Info(std::to_string(p) + " | " + (m ? m->stringValue : std::string()) + " | " + name);
    if (p == kDone || !m) continue;
    if (m->type == type && m->stringValue == name) return slot;
  }
  return 0;
}

// With a target of 2, the first event stores 1 and the second stores 2 and pays. Progress is
// stored before GiveReward closes the slot, after which the slot matches no further event.
void MissionManager::CountEvent(int slot) {
  engine::Prefs& p = scene().prefs();
  const float current = p.GetFloat(keys::MissionCurrent(slot)) + 1.f;
  p.SetFloat(keys::MissionCurrent(slot), current);
  if (current >= p.GetFloat(keys::MissionNeeded(slot))) GiveReward(slot);
}

// While the clock is behind the latest day the missions have seen, nothing counts: the day's
// missions wait, as they are, for the clock to come back.

void MissionManager::TriggerInteractEntrance(std::string entrance) {
  MissionManager* m = Counting();
  if (!m) return;
  // A single matching entrance completes the mission; the drawn target is not consulted. Meeting
  // and escaping an entity work the same way.
  if (int slot = m->MatchingEventSlot(MissionType::interactEntrance, entrance)) m->GiveReward(slot);
}

void MissionManager::TriggerEncounterEntity(std::string entity) {
  MissionManager* m = Counting();
  if (!m) return;
  if (int slot = m->MatchingEventSlot(MissionType::encounterEntity, entity, true)) m->GiveReward(slot);
}

void MissionManager::TriggerEscapeEntity(std::string entity) {
  MissionManager* m = Counting();
  if (!m) return;
  if (int slot = m->MatchingEventSlot(MissionType::escapeEntity, entity)) m->GiveReward(slot);
}

void MissionManager::TriggerFindItem(std::string item) {
  MissionManager* m = Counting();
  if (!m) return;
  // Each call counts as one item towards the target, however many the player then holds.
  if (int slot = m->MatchingEventSlot(MissionType::findItem, item)) m->CountEvent(slot);
}

void MissionManager::TriggerInteractItem(std::string item) {
  MissionManager* m = Counting();
  if (!m) return;
  // Level Run hands out items for the chase; using them there does not count.
  if (PlayState::CurrentLevel().levelNumber == "Level Run") return;
  if (int slot = m->MatchingEventSlot(MissionType::interactItem, item)) m->CountEvent(slot);
}

// Games add up over the day: with a target of 600, games of 250 and 400 seconds give 250, then
// 650, which pays. A negative or NaN length adds 0.
void MissionManager::TriggerPlayTime(float value) {
  MissionManager* m = Counting();
  if (!m) return;
  engine::Prefs& p = m->scene().prefs();
  const Mission* mission = GetMission(p.GetInt(keys::Mission(3)), true);
  if (!mission || mission->type != MissionType::playtime) return;
  // Finite and within float range, however long the day's games were.
  const float current = static_cast<float>(std::min<double>(
      double(p.GetFloat(keys::MissionCurrent(3))) + (value > 0.f ? double(value) : 0.0), std::numeric_limits<float>::max()));
  p.SetFloat(keys::MissionCurrent(3), current);
  if (current >= p.GetFloat(keys::MissionNeeded(3))) m->GiveReward(3);
}

// One game has to reach the target alone: with 600 asked, games of 250 and 400 seconds complete
// nothing, and no progress is stored.
void MissionManager::TriggerSurviveTime(float value) {
  MissionManager* m = Counting();
  if (!m) return;
  engine::Prefs& p = m->scene().prefs();
  const Mission* mission = GetMission(p.GetInt(keys::Mission(3)), true);
  if (!mission || mission->type != MissionType::surviveTime) return;
  if (value >= p.GetFloat(keys::MissionNeeded(3))) m->GiveReward(3);
}

void MissionManager::Inspect(engine::FieldList& f) {
  f.AddReadOnly("missions", [this] { return nlohmann::json(missions); }, "list");
  f.AddReadOnly("missions3", [this] { return nlohmann::json(missions3); }, "list");
  f.AddReadOnly("todaysMissions", [this] {
    nlohmann::json list = nlohmann::json::array();
    // A slot without a mission is listed as null, so an entry's place in the list still tells its
    // slot.
    for (const auto& m : todaysMissions) list.push_back(m ? nlohmann::json(*m) : nlohmann::json());
    return list;
  }, "list");
  f.AddReadOnly("todaysReward", [] { return GetTodaysReward(); }, "int");
  f.AddReadOnly("today", [this] { return Today(); }, "string");
}

}  // namespace quarnel
