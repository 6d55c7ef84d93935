// The mission board and the mission lists of the pause and death screens: they read the day's
// mission state from the saved profile; the pause and death lists also report a time mission
// that the running game has just reached.
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>

#include "engine/core/float_text.h"
#include "engine/core/localization.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/ui/panel_group.h"
#include "game/game_manager.h"
#include "game_base/profile_keys.h"
#include "missions/mission_manager.h"
#include "ui/menu_widgets.h"
#include "ui/ui_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Node;
using namespace menu_widgets;

namespace {
constexpr int kDone = -1;

int WholeMinutes(float seconds) {
  const double minutes = std::floor(double(seconds) / 60.0);
  if (!(minutes > 0)) return 0;  // NaN too
  return minutes >= double(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(minutes);
}

// "0/1" for a slot without a target, else current/needed.
std::string EventProgress(engine::Prefs& prefs, int slot) {
  const float needed = prefs.GetFloat(keys::MissionNeeded(slot));
  if (needed == 0.f) return "0/1";
  return UIManager::GeneralNumber(prefs.GetFloat(keys::MissionCurrent(slot))) + "/" + UIManager::GeneralNumber(needed);
}

void SetMissionTitle(Node* row, int position, bool timeMission) {
  if (const Mission* m = MissionManager::GetMission(position, timeMission))
    UIManager::UpdateLocalizedText(row->Find(below::kMissionTitleText), m->tableEntryReference, std::nullopt);
}

// A slot completed today keeps its mission's name, with the done mark and "Done" where its
// progress stood; a profile from before the name was kept shows the mark and "Done" alone.
void NameDoneMission(engine::Prefs& prefs, Node* row, int slot, const std::string& doneWord) {
  const std::string key = keys::MissionDoneAs(slot);
  const Mission* m = prefs.HasKey(key) ? MissionManager::GetMission(prefs.GetInt(key, -1), slot == 3) : nullptr;
  Node* done = row->FindChild(below::kMissionDone);
  SetShown(done ? done->FindChild(below::kMissionDoneText) : nullptr, !m);
  if (!m) return;
  SetShown(row->FindChild(below::kMissionTitle), true);
  UIManager::UpdateLocalizedText(row->Find(below::kMissionTitleText), m->tableEntryReference, std::nullopt);
  SetShown(row->FindChild(below::kMissionValue), true);
  SetText(row->Find(below::kMissionValueText), doneWord);
}
}  // namespace

std::string UIManager::GeneralNumber(float value) {
  if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e9f)
    return std::to_string(static_cast<long long>(value));
  return engine::ShortestFloatText(value);  // the shortest form that reads back exactly
}

std::string UIManager::TimeUntilMidnight(int hour, int minute, int second) {
  // At 00:00:00 the span is a whole day, whose hours and minutes parts are both 0.
  const int span = 86400 - (hour * 3600 + minute * 60 + second);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d h %02d min", span / 3600 % 24, span / 60 % 60);
  return buf;
}

void UIManager::MissionCanvesGroups(Node* mission, bool missionAccomplished) {
  if (!mission) return;
  for (const char* part : {below::kMissionTitle, below::kMissionReward, below::kMissionValue}) SetShown(mission->FindChild(part), !missionAccomplished);
  SetShown(mission->FindChild(below::kMissionDone), missionAccomplished);
}

void UIManager::OpenMissionMenu() {
  MissionManager::CheckDay();
  Node* parent = Under(missionMenu.get(), below::kMissionParent);
  if (!parent) return;
  engine::Prefs& prefs = scene().prefs();
  const int reward = MissionManager::GetTodaysReward();
  bool allDone = true;
  for (int slot = 1; slot <= below::kMissionRows; ++slot) {
    Node* row = parent->child(slot - 1);
    const int p = prefs.GetInt(keys::Mission(slot));
    if (p != kDone) allDone = false;
    if (!row) continue;
    MissionCanvesGroups(row, p == kDone);
    if (p == kDone) {
      NameDoneMission(prefs, row, slot, scene().localization().Get("ui_missions_done"));
      continue;
    }
    SetMissionTitle(row, p, slot == 3);
    SetText(row->Find(below::kMissionRewardValue), "+ " + std::to_string(reward));
    if (slot == 3)
      SetText(row->Find(below::kMissionValueText), std::to_string(WholeMinutes(prefs.GetFloat(keys::MissionCurrent(3)))) + "/" +
                                           GeneralNumber(prefs.GetFloat(keys::MissionNeeded(3)) / 60.f) + " min");
    else
      SetText(row->Find(below::kMissionValueText), EventProgress(prefs, slot));
  }
  SetText(parent->Find(below::kMissionStreak), std::to_string(prefs.GetInt(keys::kMissionStreak)));
  SetShown(parent->Find(below::kMissionStreakImage), allDone);
  UpdateLocalizedText(parent->Find(below::kMissionTimeText), allDone ? "ui_missions_new" : "ui_missions_remaining",
                      std::nullopt);
  boardDate_ = MissionManager::instance ? MissionManager::instance->Today() : std::string();
  RefreshMissionTime();
}

void UIManager::RefreshMissionTime() {
  const engine::LocalDateTime now = scene().clock().Now(scene().time().realTime);
  SetText(Under(Under(missionMenu.get(), below::kMissionParent), below::kMissionTimeValue),
          TimeUntilMidnight(now.hour, now.minute, now.second));
}

void UIManager::Update() {
  DesktopConventions();
  ThreatWarning();
  UpdateNotice();
  // The board stays current while it is shown: the time left every frame, and the whole board
  // once midnight passes, so the old day's rows never stand under a new date.
  auto* board = missionMenu ? missionMenu->GetComponent<engine::PanelGroup>() : nullptr;
  if (!board || board->alpha <= 0.f) return;
  if (MissionManager::instance && MissionManager::instance->Today() != boardDate_)
    OpenMissionMenu();
  else
    RefreshMissionTime();
}

void UIManager::PauseMission(Node* parent, int m123) { FillPauseMission(parent, m123, false); }

void UIManager::FillPauseMission(Node* parent, int m123, bool reported) {
  if (!parent || m123 < 1 || m123 > 3) return;
  engine::Prefs& prefs = scene().prefs();
  const int p = prefs.GetInt(keys::Mission(m123));
  SetShown(parent->FindChild(below::kMissionTitle), p != kDone);
  SetShown(parent->FindChild(below::kMissionValue), p != kDone);
  SetShown(parent->FindChild(below::kMissionDone), p == kDone);
  if (p == kDone) {
    NameDoneMission(prefs, parent, m123, scene().localization().Get("ui_missions_done"));
    return;
  }
  SetMissionTitle(parent, p, m123 == 3);
  if (m123 != 3) {
    SetText(parent->Find(below::kMissionValueText), EventProgress(prefs, m123));
    return;
  }
  const float playtime = GameManager::GetPlaytime();
  const float current = prefs.GetFloat(keys::MissionCurrent(3));
  const float needed = prefs.GetFloat(keys::MissionNeeded(3));
  const int d = WholeMinutes(current + playtime);
  const int e = WholeMinutes(needed);
  SetText(parent->Find(below::kMissionValueText), std::to_string(d) + "/" + std::to_string(e) + " min");
  if (d < e || reported) return;
  // Reported once per fill, and only when this game's seconds really reach the target: with a
  // target that is not whole minutes, d >= e can hold short of it, and a play-time report
  // then would count this game's seconds again when its statistics are saved.
  const Mission* mission = MissionManager::GetMission(p, true);
  const bool reaches = mission && (mission->type == MissionType::playtime ? current + playtime >= needed
                                                                          : playtime >= needed);
  if (!reaches) return;
  MissionManager::TriggerPlayTime(playtime);
  MissionManager::TriggerSurviveTime(playtime);
  FillPauseMission(parent, m123, true);
}

}  // namespace quarnel
