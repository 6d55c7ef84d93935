// The daily missions: the draw and its restore, the triggers and their slot rules, rewards
// and the streak over days, and the catalogues in content.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <set>

#include "engine/content/content_db.h"
#include "engine/core/log.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "game_base/profile_keys.h"
#include "game/game_content.h"
#include "missions/mission_content.h"
#include "missions/mission_manager.h"
#include "test_support.h"

using namespace quarnel;
using engine::LocalDateTime;

namespace {

// Builds a catalogue record in memory, without content files. The target list is shared and const,
// and it is never a null pointer: without targets it points to an empty vector.
Mission M(MissionType type, std::string name, std::vector<float> targets = {}) {
  Mission m;
  // The key is composed before name is moved into stringValue below. After the move the string
  // could be empty.
  m.tableEntryReference = "missions_" + name;
  m.type = type;
  m.stringValue = std::move(name);
  m.floatValue = std::make_shared<const std::vector<float>>(std::move(targets));
  return m;
}

// Fixture around one scene whose mission state lives in the profile: tests arrange a day by
// writing profile keys, then call the static triggers and read the keys back. The profile is
// declared before the scene and so is destroyed after it, which lets the scene's teardown still
// use it.
struct Missions : ::testing::Test {
  engine::Prefs prefs;
  engine::Scene scene;
  MissionManager* mm = nullptr;
  GameManager* gm = nullptr;
  std::vector<std::string> logged;
  int listener = 0;

  void SetUp() override {
    engine::Log::SetEcho(false);
    listener = engine::Log::AddListener(
        [this](const std::string& text, const std::string&, engine::LogType) { logged.push_back(text); });
    // Profile and date must both be in place before Begin, because the manager restores or draws
    // the day while the first frame runs.
    scene.UsePrefs(&prefs);
    SetDate(2026, 3, 3);
  }
  void TearDown() override {
    // The listener captures this fixture, so it has to be gone before the fixture is destroyed.
    engine::Log::RemoveListener(listener);
    engine::Log::SetEcho(true);
  }
  void SetDate(int y, int mo, int d, int h = 10, int mi = 0, int s = 0) {
    scene.clock().Set(LocalDateTime{y, mo, d, h, mi, s}, scene.time().realTime);
  }
  // Event catalogue: 0 find almond (2 to find), 1 find almond (no target), 2 meet Smiler,
  // 3 drink almond, 4 vent, 5 escape Bacteria. Time catalogue: 0 play 450 s, 1 survive 600 s.
  void Begin(std::vector<Mission> events = {}, std::vector<Mission> times = {}) {
    // An empty list means the default catalogue, so a test cannot ask for an empty one through
    // Begin.
    if (events.empty())
      events = {M(MissionType::findItem, "interactables_item_almond", {2}), M(MissionType::findItem, "interactables_item_almond"),
                M(MissionType::encounterEntity, "Smiler"), M(MissionType::interactItem, "interactables_item_almond", {1}),
                M(MissionType::interactEntrance, "interactables_interact_vent"), M(MissionType::escapeEntity, "Bacteria")};
    if (times.empty()) times = {M(MissionType::playtime, "play", {450}), M(MissionType::surviveTime, "survive", {600})};
    engine::Node* managers = scene.CreateNode("Managers");
    auto* om = managers->AddComponent<ObjectManager>();
    for (const char* name : {"Level 0", "Level Run"}) {
      Level l;
      l.levelNumber = name;
      om->levels.push_back(l);
    }
    gm = managers->AddComponent<GameManager>();
    mm = managers->AddComponent<MissionManager>();
    // The catalogues are assigned after the component is added but before the first frame below,
    // which is when the manager first reads them.
    mm->missions = std::move(events);
    mm->missions3 = std::move(times);
    scene.Frame(1.0 / 60);
  }
  // Today's slots, chosen by hand.
  void Slots(int s1, int s2, int s3, float needed1 = 0, float needed2 = 0, float needed3 = 0) {
    // Writes the profile only. Slots 1 and 2 are positions in the event catalogue, slot 3 a
    // position in the time catalogue, and -1 marks a completed slot. Progress goes back to 0, so a
    // test can set up a second day without a new scene.
    const int s[] = {s1, s2, s3};
    const float n[] = {needed1, needed2, needed3};
    for (int i = 0; i < 3; ++i) {
      prefs.SetInt("Missions" + std::to_string(i + 1), s[i]);
      prefs.SetFloat("Missions" + std::to_string(i + 1) + " Needed", n[i]);
      prefs.SetFloat("Missions" + std::to_string(i + 1) + " Current", 0.f);
    }
  }
  int Slot(int n) { return prefs.GetInt("Missions" + std::to_string(n)); }
  int Balance() { return prefs.GetInt("Galactic Slushie"); }
};

}  // namespace

TEST_F(Missions, AFreshInstallDrawsBeforeTheFirstFrameLogsAndWritesTheProfile) {
  const auto dir = testing_support::TempDir("missions_fresh");
  engine::Prefs onDisk(dir / "profile.json");
  // The store on disk replaces the fixture's before Begin, so the very first draw already goes to
  // it.
  scene.UsePrefs(&onDisk);
  Begin();
  const int s1 = onDisk.GetInt("Missions1"), s2 = onDisk.GetInt("Missions2"), s3 = onDisk.GetInt("Missions3");
  // The default event catalogue has six records, so positions 0 to 5 are valid. Slot 3 comes from
  // the time catalogue of two and gets its tighter bound on the next line.
  for (int s : {s1, s2, s3}) EXPECT_TRUE(s >= 0 && s < 6) << s;
  EXPECT_LT(s3, 2);
  EXPECT_NE(s1, s2);
  EXPECT_EQ(onDisk.GetString("Date"), "03-03-2026");
  EXPECT_NE(std::find(logged.begin(), logged.end(),
                      "New Missions: " + std::to_string(s1) + " | " + std::to_string(s2) + " | " + std::to_string(s3)),
            logged.end());
  // The draw wrote the file: a second launch reads the same day back.
  engine::Prefs reread(dir / "profile.json");
  // The first store is still alive here, so what the second one reads must have been saved by the
  // draw itself and not by a destructor.
  EXPECT_EQ(reread.GetInt("Missions1"), s1);
  EXPECT_EQ(reread.GetString("Date"), "03-03-2026");
  // Each default time mission has a single target, so the position drawn decides the amount
  // needed: 0 gives 450, 1 gives 600.
  EXPECT_EQ(reread.GetFloat("Missions3 Needed"), s3 == 0 ? 450.f : 600.f);
  scene.UsePrefs(&prefs);  // the scene's teardown still reaches a store
}

TEST_F(Missions, TheSameDayIsRestoredAndABrokenDayIsDrawnAgain) {
  // A stored day is kept when its slots are valid positions or -1 for completed. With six events
  // and two time missions, 4, -1, 1 is kept, while 9 in slot 1 or 5 in slot 3 forces a new draw,
  // as does 1000, the mark of a slot never drawn.
  struct Case {
    const char* what;
    int s1, s2, s3;
    bool redrawn;
  } cases[] = {
      {"a day in progress", 4, -1, 1, false},
      {"a slot never drawn", 4, 1000, 1, true},
      {"a position past the shrunk catalogue", 9, 2, 1, true},
      {"a time position past its catalogue", 4, 2, 5, true},
  };
  for (const Case& c : cases) {
    engine::Prefs p;
    engine::Scene s;
    s.UsePrefs(&p);
    s.clock().Set(LocalDateTime{2026, 3, 3, 9}, 0);
    p.SetString("Date", "03-03-2026");
    p.SetInt("Missions1", c.s1);
    p.SetInt("Missions2", c.s2);
    p.SetInt("Missions3", c.s3);
    // Progress of 1 is a marker: a restored day must still show it after the first frame.
    p.SetFloat("Missions1 Current", 1.f);
    logged.clear();
    // The manager stands alone here: restoring and drawing work without a GameManager or
    // ObjectManager in the scene.
    auto* m = s.CreateNode("Managers")->AddComponent<MissionManager>();
    m->missions = {M(MissionType::findItem, "a"), M(MissionType::findItem, "b"), M(MissionType::findItem, "c"),
                   M(MissionType::findItem, "d"), M(MissionType::findItem, "e"), M(MissionType::findItem, "f")};
    m->missions3 = {M(MissionType::playtime, "p"), M(MissionType::surviveTime, "s")};
    s.Frame(1.0 / 60);
    // rfind with position 0 matches only at the start of the line, so this is a prefix test.
    const bool drewNew = std::any_of(logged.begin(), logged.end(), [](auto& l) { return l.rfind("New Missions: ", 0) == 0; });
    EXPECT_EQ(drewNew, c.redrawn) << c.what;
    if (!c.redrawn) {
      EXPECT_NE(std::find(logged.begin(), logged.end(), "Current Missions: 4 | -1 | 1"), logged.end()) << c.what;
      EXPECT_EQ(p.GetFloat("Missions1 Current"), 1.f) << c.what;
      // A completed slot has no mission behind it, so its entry is null while the other two are
      // set.
      EXPECT_TRUE(m->todaysMissions[0] && !m->todaysMissions[1] && m->todaysMissions[2]) << c.what;
      EXPECT_EQ(m->todaysMissions[0]->stringValue, "e");
    } else {
      for (int slot = 1; slot <= 3; ++slot) EXPECT_NE(p.GetInt("Missions" + std::to_string(slot)), 1000) << c.what;
    }
  }
}

TEST_F(Missions, TheDrawSkipsYesterdaysOpenMissionsOnly) {
  // Four events are just enough to force the outcome: with 0 and 1 excluded, only 2 and 3 remain
  // for the two slots. Of the two default time missions, excluding 0 leaves 1.
  Begin({M(MissionType::findItem, "a"), M(MissionType::findItem, "b"), M(MissionType::findItem, "c"),
         M(MissionType::findItem, "d")});
  std::set<int> seenSlot1;
  for (int day = 4; day < 60; ++day) {
    // Yesterday: slots 1 and 2 open at 0 and 1, slot 3 open at 0.
    Slots(0, 1, 0);
    // The days run from 5 March to 29 April, each later than the last, because a clock that goes
    // back does not draw.
    const LocalDateTime date = LocalDateTime{2026, 3, 1}.AddDays(day);  // each day a new one
    SetDate(date.year, date.month, date.day, 10);
    // The text only has to differ from today's date for CheckDay to see a new day. Writing it
    // again below allows a second draw on the same date.
    prefs.SetString("Date", "yesterday");
    MissionManager::CheckDay();
    EXPECT_TRUE(Slot(1) >= 2 && Slot(2) >= 2 && Slot(1) != Slot(2)) << Slot(1) << " " << Slot(2);
    EXPECT_EQ(Slot(3), 1);
    // Yesterday's slot 1 was completed: it excludes nothing.
    Slots(-1, 3, 0);
    prefs.SetString("Date", "yesterday");
    MissionManager::CheckDay();
    EXPECT_NE(Slot(1), 3);
    EXPECT_NE(Slot(2), 3);
    EXPECT_NE(Slot(1), Slot(2));
    // With only 3 excluded, slot 1 may be 0, 1 or 2. Collecting it over 56 rounds shows that a
    // completed slot does not narrow the draw.
    seenSlot1.insert(Slot(1));
  }
  EXPECT_EQ(seenSlot1, (std::set<int>{0, 1, 2}));
}

TEST_F(Missions, EventTriggersActOnTheFirstMatchingSlotOnly) {
  Begin();
  // Slots 1 and 2 both count almond pick-ups (two needed, and none needed).
  Slots(0, 1, 0, 2, 0, 450);
  MissionManager::TriggerFindItem("interactables_item_almond");
  EXPECT_EQ(prefs.GetFloat("Missions1 Current"), 1.f) << "slot 1 is examined first";
  EXPECT_EQ(Slot(2), 1) << "slot 2 is left alone although it would complete at once";
  MissionManager::TriggerFindItem("interactables_item_almond");
  EXPECT_EQ(Slot(1), -1);
  // The streak is 0, and a completion then pays 3.
  EXPECT_EQ(Balance(), 3);
  MissionManager::TriggerFindItem("interactables_item_almond");  // slot 1 is done: slot 2 matches now
  EXPECT_EQ(Slot(2), -1);
  // Slot 3 is still open, so the day is not finished and the streak stays at 0. The second
  // completion therefore pays 3 again, 6 in all.
  EXPECT_EQ(Balance(), 6);
  MissionManager::TriggerFindItem("interactables_item_almond");  // nothing open matches: ignored
  EXPECT_EQ(Balance(), 6);

  // slot1 is a position in the default event catalogue. The lambdas capture nothing, so they
  // convert to plain function pointers.
  struct Case {
    const char* what;
    int slot1;
    void (*trigger)();
    bool completes;
  } cases[] = {
      {"an encounter completes at once", 2, [] { MissionManager::TriggerEncounterEntity("Smiler"); }, true},
      {"names are case-sensitive", 2, [] { MissionManager::TriggerEncounterEntity("smiler"); }, false},
      {"another entity", 2, [] { MissionManager::TriggerEncounterEntity("Lurker"); }, false},
      {"an escape is not an encounter", 2, [] { MissionManager::TriggerEscapeEntity("Smiler"); }, false},
      {"an escape", 5, [] { MissionManager::TriggerEscapeEntity("Bacteria"); }, true},
      {"an entrance", 4, [] { MissionManager::TriggerInteractEntrance("interactables_interact_vent"); }, true},
      {"a pick-up is not a use", 3, [] { MissionManager::TriggerFindItem("interactables_item_almond"); }, false},
      {"a use with target 1", 3, [] { MissionManager::TriggerInteractItem("interactables_item_almond"); }, true},
      {"a find without targets", 1, [] { MissionManager::TriggerFindItem("interactables_item_almond"); }, true},
  };
  for (const Case& c : cases) {
    // The other two slots are marked completed, so only slot 1 can react. Only the mission at
    // position 3 has a target here; the others complete on their first match.
    Slots(c.slot1, -1, -1, c.slot1 == 3 ? 1.f : 0.f);
    // Left to grow, the streak could raise the reward from 3 to 5 and break the fixed amounts
    // below.
    prefs.SetInt("Mission Streak", 0);  // each completion here also ends a day
    const int before = Balance();
    c.trigger();
    EXPECT_EQ(Slot(1) == -1, c.completes) << c.what;
    EXPECT_EQ(Balance() - before, c.completes ? 3 : 0) << c.what;
    c.trigger();  // completing twice is impossible
    EXPECT_EQ(Balance() - before, c.completes ? 3 : 0) << c.what;
  }
}

TEST_F(Missions, UsingAnItemInLevelRunDoesNotCount) {
  Begin();
  Slots(3, -1, -1, 1);
  // The level is switched directly on the GameManager. The target is 1, so a single counted use
  // would complete the mission, and the same call does so once the level is "Level 0".
  gm->currentLevel.levelNumber = "Level Run";
  MissionManager::TriggerInteractItem("interactables_item_almond");
  EXPECT_EQ(Slot(1), 3);
  EXPECT_EQ(prefs.GetFloat("Missions1 Current"), 0.f);
  gm->currentLevel.levelNumber = "Level 0";
  MissionManager::TriggerInteractItem("interactables_item_almond");
  EXPECT_EQ(Slot(1), -1);
}

TEST_F(Missions, TimeMissions) {
  Begin();
  // Survive 600 s: one game must last that long; two of 300 s do not add up.
  Slots(-1, -1, 1, 0, 0, 600);
  MissionManager::TriggerPlayTime(300);
  MissionManager::TriggerSurviveTime(300);
  MissionManager::TriggerPlayTime(300);
  MissionManager::TriggerSurviveTime(300);
  EXPECT_EQ(Slot(3), 1);
  EXPECT_EQ(prefs.GetFloat("Missions3 Current"), 0.f) << "survive time keeps no progress";
  // Reaching the target exactly is enough: 600 of 600 completes.
  MissionManager::TriggerSurviveTime(600);
  EXPECT_EQ(Slot(3), -1);
  // Play 450 s: accumulates over the day's games; survive reports do not count for it.
  Slots(-1, -1, 0, 0, 0, 450);
  // 1000 s is far beyond the 450 needed, yet the slot stays open because the report is of the
  // other kind.
  MissionManager::TriggerSurviveTime(1000);
  MissionManager::TriggerPlayTime(200);
  MissionManager::TriggerPlayTime(200);
  EXPECT_EQ(Slot(3), 0);
  EXPECT_EQ(prefs.GetFloat("Missions3 Current"), 400.f);
  // 200 + 200 + 50 gives exactly 450, which completes the mission.
  MissionManager::TriggerPlayTime(50);
  EXPECT_EQ(Slot(3), -1);
}

TEST_F(Missions, RewardsFollowTheStreakAndTheStreakFollowsTheDays) {
  Begin();
  // The rows sit on both sides of each step: 0 pays 3, 1 to 2 pay 5, 3 to 6 pay 6, 7 to 13 pay 7,
  // and from 14 on it is 8.
  struct Reward {
    int streak, reward;
  } rewards[] = {{0, 3}, {1, 5}, {2, 5}, {3, 6}, {6, 6}, {7, 7}, {13, 7}, {14, 8}, {400, 8}};
  for (auto r : rewards) {
    prefs.SetInt("Mission Streak", r.streak);
    EXPECT_EQ(MissionManager::GetTodaysReward(), r.reward) << r.streak;
  }

  // Streak 2: the day's three completions pay 5 each, the third extends the streak to 3.
  prefs.SetInt("Mission Streak", 2);
  prefs.SetInt("Galactic Slushie", 0);
  Slots(2, 4, 1, 0, 0, 600);
  MissionManager::TriggerEncounterEntity("Smiler");
  MissionManager::TriggerInteractEntrance("interactables_interact_vent");
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 2);
  MissionManager::TriggerSurviveTime(600);
  // 3 × 5 = 15: the third reward is worked out with the streak as it was before that completion
  // extended it. Extending first would give 5 + 5 + 6 = 16.
  EXPECT_EQ(Balance(), 15);
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 3);
  // The day of the last full completion is stored apart from the day of the draw; the streak is
  // judged by it when a new day comes.
  EXPECT_EQ(prefs.GetString("Streak Date"), "03-03-2026");

  // The next day keeps the streak and pays 6.
  SetDate(2026, 3, 4, 0, 0, 1);
  MissionManager::CheckDay();
  EXPECT_EQ(prefs.GetString("Date"), "04-03-2026");
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 3);
  EXPECT_EQ(MissionManager::GetTodaysReward(), 6);
  MissionManager::CheckDay();  // same day: nothing drawn again
  // One draw came from Begin and one from the change to 4 March; the repeated check added none.
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](auto& l) { return l.rfind("New Missions", 0) == 0; }), 2);

  // A whole day skipped resets it; a new month and year are just the next day.
  SetDate(2026, 3, 6);
  MissionManager::CheckDay();
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 0);
  prefs.SetInt("Mission Streak", 5);
  // 31 December to 1 January changes day, month and year at once, so comparing day numbers alone
  // would wrongly break the streak.
  prefs.SetString("Streak Date", "31-12-2026");
  SetDate(2027, 1, 1);
  MissionManager::CheckDay();
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 5);
}

// A clock moved both ways: set back, it neither draws, pays nor resets the streak, and the
// day's missions wait as they are; toggled between two dates, it draws once for each.
TEST_F(Missions, AClockSetBackChangesNothingUntilItPassesTheLatestDayAgain) {
  Begin();
  Slots(2, 4, 1, 0, 0, 600);
  prefs.SetInt("Mission Streak", 6);
  prefs.SetString("Streak Date", "02-03-2026");  // yesterday's three were all done
  prefs.SetInt("Galactic Slushie", 0);
  // Begin has already logged a draw, so the checks below compare with the count taken here instead
  // of with zero.
  auto draws = [&] {
    return std::count_if(logged.begin(), logged.end(), [](auto& l) { return l.rfind("New Missions", 0) == 0; });
  };
  const auto drawnBefore = draws();

  // A day behind, at the board and at a new start alike: the streak and the day stay.
  SetDate(2026, 3, 2, 23);
  MissionManager::CheckDay();
  {
    // A second scene on the same profile stands for a restart of the game with the clock still a
    // day behind.
    engine::Scene again;
    again.UsePrefs(&prefs);
    again.clock().Set(LocalDateTime{2026, 3, 2, 23}, 0);
    engine::Node* n = again.CreateNode("Managers");
    auto* other = n->AddComponent<MissionManager>();
    other->missions = mm->missions;
    other->missions3 = mm->missions3;
    again.Frame(1.0 / 60);
    // The static instance is handed back to the fixture's manager before the second scene goes out
    // of scope, so later use does not reach a destroyed manager.
    MissionManager::instance = mm;
  }
  EXPECT_EQ(draws(), drawnBefore);
  EXPECT_EQ(prefs.GetString("Date"), "03-03-2026");
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 6);
  EXPECT_EQ(Slot(1), 2);
  // Nothing counts or pays while the clock is behind.
  MissionManager::TriggerEncounterEntity("Smiler");
  // 600 s would meet slot 3's target on a normal day, so an unchanged slot shows that the report
  // was ignored.
  MissionManager::TriggerSurviveTime(600);
  EXPECT_EQ(Slot(1), 2);
  EXPECT_EQ(Slot(3), 1);
  EXPECT_EQ(Balance(), 0);

  // Back on the day: the same missions, paid as usual.
  SetDate(2026, 3, 3, 23);
  MissionManager::CheckDay();
  EXPECT_EQ(draws(), drawnBefore);
  MissionManager::TriggerEncounterEntity("Smiler");
  EXPECT_EQ(Slot(1), -1);
  // The streak of 6 survived the step back, so this completion pays 6, not the 3 of a fresh
  // streak.
  EXPECT_EQ(Balance(), 6);

  // Toggled between two days ten times: one draw for the later day, none for going back.
  for (int i = 0; i < 10; ++i) {
    // Even rounds are the 4th and odd rounds the 3rd, so the loop starts with the one real advance
    // and ends with the clock behind again.
    SetDate(2026, 3, i % 2 ? 3 : 4, 12);
    MissionManager::CheckDay();
  }
  EXPECT_EQ(draws(), drawnBefore + 1);
  EXPECT_EQ(prefs.GetString("Date"), "04-03-2026");
  EXPECT_EQ(prefs.GetString("Missions Latest Day"), "04-03-2026");
  // Only one of the 3rd's missions was completed, so the streak date is still the 2nd when the 4th
  // arrives: a whole day is missing and the streak resets.
  EXPECT_EQ(prefs.GetInt("Mission Streak"), 0) << "the day of the 3rd was not finished";
}

// Values a hand-edited profile may hold: a reward on a balance near the integer limit, and a
// streak and mission times out of any range, read into range at start.
TEST_F(Missions, RewardsSaturateAndTheDayIsReadIntoRangeAtStart) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  // needed3 and current3 are what the profile holds for slot 3 before the start; the want fields
  // are what must stand there after the first frame. Progress beyond the target becomes 0 and is
  // not cut to 450, since that would leave the mission complete without play.
  struct Case {
    const char* what;
    int streak;
    float needed3, current3;
    int wantStreak;
    float wantNeeded3, wantCurrent3;
  } cases[] = {
      {"in range", 3, 450, 100, 3, 450, 100},
      {"a negative streak", -5, 450, 0, 0, 450, 0},
      {"a streak beyond any calendar", 2147483647, 450, 0, kMaxMissionStreak, 450, 0},
      {"a target of NaN", 0, nan, 0, 0, 450, 0},
      {"a target of infinity", 0, inf, 0, 0, 450, 0},
      {"a target of 3e38", 0, 3e38f, 0, 0, 450, 0},
      {"a target of -3e38", 0, -3e38f, 0, 0, 450, 0},
      {"progress of NaN", 0, 450, nan, 0, 450, 0},
      {"progress beyond the target", 0, 450, 3e38f, 0, 450, 0},
  };
  for (const Case& c : cases) {
    engine::Prefs p;
    engine::Scene sc;
    sc.UsePrefs(&p);
    sc.clock().Set(LocalDateTime{2026, 3, 3, 9}, 0);
    p.SetString("Date", "03-03-2026");
    p.SetInt("Missions1", 2);
    p.SetInt("Missions2", 4);
    p.SetInt("Missions3", 0);  // play 450 s
    p.SetInt("Mission Streak", c.streak);
    p.SetFloat("Missions3 Needed", c.needed3);
    p.SetFloat("Missions3 Current", c.current3);
    // One below the largest 32-bit int, so even the smallest reward of 3 would overflow a plain
    // addition.
    p.SetInt("Galactic Slushie", 2147483646);
    engine::Node* n = sc.CreateNode("Managers");
    auto* om = n->AddComponent<ObjectManager>();
    om->levels.push_back(Level{});
    n->AddComponent<GameManager>();
    auto* m = n->AddComponent<MissionManager>();
    m->missions = {M(MissionType::findItem, "a"), M(MissionType::findItem, "b"), M(MissionType::encounterEntity, "Smiler"),
                   M(MissionType::findItem, "c"), M(MissionType::interactEntrance, "vent")};
    // The play mission offers 300 and 450. A stored 450 is kept as it is, and an unusable target
    // is replaced by 450, not by 300.
    m->missions3 = {M(MissionType::playtime, "play", {300, 450}), M(MissionType::surviveTime, "survive", {600})};
    sc.Frame(1.0 / 60);
    EXPECT_EQ(p.GetInt("Mission Streak"), c.wantStreak) << c.what;
    EXPECT_EQ(p.GetFloat("Missions3 Needed"), c.wantNeeded3) << c.what;
    EXPECT_EQ(p.GetFloat("Missions3 Current"), c.wantCurrent3) << c.what;
    // A reward at the limit holds there instead of wrapping negative.
    MissionManager::TriggerEncounterEntity("Smiler");
    EXPECT_EQ(p.GetInt("Missions1"), -1) << c.what;
    EXPECT_EQ(p.GetInt("Galactic Slushie"), 2147483647) << c.what;
    // Play time finishes the mission only once it is really played.
    MissionManager::TriggerPlayTime(inf);
    MissionManager::TriggerPlayTime(nan);
    // NaN in the stored progress would make each later comparison with the target false, and
    // infinity would count as finished, so neither may be saved.
    EXPECT_TRUE(std::isfinite(p.GetFloat("Missions3 Current"))) << c.what;
  }
}

TEST(MissionRecord, ACopySharesTheTargetsOfItsRecord) {
  Mission source = M(MissionType::findItem, "interactables_item_key", {1, 2});
  Mission copy(source);
  // Equal addresses prove that the vector is shared, not cloned. Its elements are const, so a copy
  // cannot change its source's targets through it.
  EXPECT_EQ(copy.floatValue.get(), source.floatValue.get());
  EXPECT_EQ(copy.stringValue, source.stringValue);
  EXPECT_EQ(copy.type, MissionType::findItem);
}

TEST(MissionContent, TheShippedCataloguesCoverEveryEventAndAreTranslated) {
  auto app = testing_support::LoadGameContent();
  engine::ContentDb& db = app->content();
  // auto drops the reference, so both catalogues are copies of the lists held by the content
  // database.
  auto events = db.Get<MissionList>("missions/events")->missions;
  auto times = db.Get<MissionList>("missions/time")->missions;
  EXPECT_GE(events.size(), 8u);
  EXPECT_GE(times.size(), 3u);
  std::set<MissionType> types;
  std::set<std::string> entities;
  for (const Mission& m : events) {
    types.insert(m.type);
    if (m.type == MissionType::encounterEntity || m.type == MissionType::escapeEntity) entities.insert(m.stringValue);
  }
  // Five event types exist in the catalogue: find item, interact with item, interact with
  // entrance, encounter and escape.
  EXPECT_EQ(types.size(), 5u);
  // The spelling matters: the triggers compare names case-sensitively, so a record with different
  // capitals would never complete.
  EXPECT_EQ(entities, (std::set<std::string>{"Bacteria", "Lurker", "Skin Stealer", "Smiler"}));
  std::set<MissionType> timeTypes;
  for (const Mission& m : times) {
    timeTypes.insert(m.type);
    // The pause list compares whole minutes: only targets in whole minutes complete from it.
    for (float t : *m.floatValue) EXPECT_EQ(std::fmod(t, 60.f), 0.f) << m.tableEntryReference;
  }
  EXPECT_EQ(timeTypes.size(), 2u);
  for (const char* lang : {"en", "de"}) {
    std::ifstream in(std::string(QUARNEL_SOURCE_DIR) + "/content/strings/" + lang + ".json");
    // The parser throws on a missing or malformed string table, so that also fails the test.
    const auto table = nlohmann::json::parse(in);
    for (const auto* list : {&events, &times})
      for (const Mission& m : *list)
        EXPECT_TRUE(table.contains(m.tableEntryReference)) << lang << " " << m.tableEntryReference;
  }
}

TEST(MissionContent, CataloguesThatCannotBeDrawnOrCompletedAreRefused) {
  using J = nlohmann::ordered_json;
  // An empty name leaves the stringValue key out of the record altogether, which is how the case
  // of an event without a name is made.
  auto rec = [](const char* type, const char* name) {
    J m = {{"tableEntryReference", "k"}, {"type", type}};
    if (*name) m["stringValue"] = name;
    return m;
  };
  // Four events is the smallest catalogue that can always be drawn: yesterday's open missions may
  // exclude two, and two different ones must remain. In the same way the time catalogue needs two,
  // one to exclude and one to draw.
  const J four = J::array({rec("findItem", "a"), rec("findItem", "b"), rec("findItem", "c"), rec("findItem", "d")});
  const J two = J::array({rec("playtime", ""), rec("surviveTime", "")});
  J withPlaytime = four;
  withPlaytime.push_back(rec("playtime", ""));
  struct Case {
    const char* what;
    J events, times;
    const char* mentions;
  } cases[] = {
      {"three event missions", J::array({rec("findItem", "a"), rec("findItem", "b"), rec("findItem", "c")}), two,
       "/missions"},
      {"one time mission", four, J::array({rec("playtime", "")}), "/missions3"},
      {"a time mission among the events", withPlaytime, two, "time catalogue"},
      {"an unknown type", four, J::array({rec("playtime", ""), rec("sleepTime", "")}), "unknown mission type"},
      {"an event without a name", J::array({rec("findItem", "a"), rec("findItem", "b"), rec("findItem", "c"),
                                            rec("escapeEntity", "")}),
       two, "stringValue"},
  };
  for (const Case& c : cases) {
    // Each case gets its own database, so a refused catalogue cannot affect the next one.
    engine::ContentDb db;
    RegisterMissionContent(db);
    const J& events = c.events;
    db.AddJson("missions_test.json", J{{"type", "template"}, {"id", "t"}, {"name", "Managers"},
                                       {"components", {{{"type", "MissionManager"}, {"missions", events}, {"missions3", c.times}}}}});
    // If loading succeeds the text stays empty, and both searches below fail and name the case.
    std::string error;
    try {
      db.LoadAll();
    } catch (const engine::ContentError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find("missions_test.json"), std::string::npos) << c.what << ": " << error;
    // Besides the file, the message must point at the cause: the list that is too short, the
    // misplaced or unknown type, or the absent field.
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.what << ": " << error;
  }
}
