#pragma once
// The daily missions: three drawn per local day (two event missions and one time mission),
// advanced by the triggers other parts of the game report, paid in galactic slushies, with a
// streak of days on which all three were completed. All state lives in the saved profile.
//
// The rest of the game reports what happened through the game events (an item found or used,
// an entrance used, an entity met or escaped, a game ended), which the missions hear; the static
// triggers do the same for the menus and scripts, and nothing while no MissionManager exists:
//   MissionManager::TriggerFindItem("interactables_item_almond");
//   MissionManager::TriggerEncounterEntity("Smiler");
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/inspection.h"
#include "game_base/manager.h"
#include "game_base/update_order.h"
#include "missions/mission.h"

namespace engine {
class Prefs;
}

namespace quarnel {

class MissionManager : public Manager<MissionManager>, public engine::Inspectable {
 public:
  static constexpr const char* kName = "MissionManager";

  // ---- fields
  std::vector<Mission> missions;                     // event catalogue, for slots 1 and 2 (at least 4)
  std::vector<Mission> missions3;                    // time catalogue, for slot 3 (at least 2)
  std::array<std::optional<Mission>, 3> todaysMissions;  // copies of today's; empty for a slot done

  // ---- lifecycle
  int UpdateOrder() const override { return update_order::kMissions; }
  void AfterAwake() override;  // hears the game's events
  void Start() override;       // draws today's missions or restores them

  // ---- the day
  static void CheckDay();  // draws new missions when the local date changed
  static int GetTodaysReward();  // slushies per completed mission at the current streak
  // The catalogue entry (not a copy) at `ID` of the time catalogue when `isType3`, else of the
  // event catalogue; nullptr when `ID` lies outside it.
  static const Mission* GetMission(int ID, bool isType3);

  // ---- triggers
  static void TriggerPlayTime(float value);     // seconds played; accumulates over the day
  static void TriggerSurviveTime(float value);  // seconds of one game
  static void TriggerInteractItem(std::string item);
  static void TriggerInteractEntrance(std::string entrance);
  static void TriggerFindItem(std::string item);
  static void TriggerEncounterEntity(std::string entity);
  static void TriggerEscapeEntity(std::string entity);

  // The local date as "dd-MM-yyyy" from the scene's clock, and the day before it.
  std::string Today() const;
  std::string Yesterday() const;

  void Inspect(engine::FieldList& fields) override;

 private:
  // `newDay`: a real new day, whose first draw checks the streak and becomes the stored date;
  // false only for a day that cannot be restored while the clock is behind.
  void CreateDailyMissions(bool newDay = true);
  // The clock reads a date earlier than the latest day the missions have seen: nothing is
  // drawn, counted, paid or reset until it passes that day again.
  bool ClockBehind() const;
  void NoteToday();  // today becomes the latest day seen, when it is later
  static MissionManager* Counting();  // the instance, unless the clock is behind
  // Targets and progress read from the profile, made finite and within what the mission asks.
  void ReadDayIntoRange();
  void GetDailyMissions();
  void CheckStreak();
  void GiveReward(int mission);
  // The event slot (1 or 2) that matches, or 0; only the first matching slot counts.
  int MatchingEventSlot(MissionType type, const std::string& name, bool logEncounter = false) const;
  void CountEvent(int slot);  // += 1 and pay when the target is reached
  // A stored position that is neither done nor inside its catalogue (the catalogue shrank).
  bool PositionUnusable(int slot) const;
  void AddBindings(engine::Bindings& b) override;
};

}  // namespace quarnel
