// The menus' fill: main menu title, the settings pages, the level list, the upgrades and the
// summaries of the pause and death screens, all from the saved profile and the running game.
#include <cmath>

#include "engine/core/bindings.h"
#include "engine/core/localization.h"
#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "game/game_manager.h"
#include "game_base/object_manager.h"
#include "game_base/profile_keys.h"
#include "player/game_mechanics.h"
#include "ui/menu_widgets.h"
#include "ui/ui_manager.h"
#include "game_base/scene_names.h"

namespace quarnel {

using engine::Node;
using namespace menu_widgets;

// Each name maps to a method of this instance. The two mission entries take a node's path as text
// and look it up in the scene when called; a path that finds nothing passes null on, which both
// methods ignore.
void UIManager::AddMenuBindings(engine::Bindings& b) {
  b.Add("UIManager.OpenMainMenu", this, &UIManager::OpenMainMenu);
  b.Add("UIManager.OpenSettingsMenu", this, &UIManager::OpenSettingsMenu);
  b.Add("UIManager.OpenLevelMenu", this, &UIManager::OpenLevelMenu);
  b.Add("UIManager.OpenUpgradeMenu", this, &UIManager::OpenUpgradeMenu);
  b.Add("UIManager.OpenPauseMenu", this, &UIManager::OpenPauseMenu);
  b.Add("UIManager.OpenDeathScreen", this, &UIManager::OpenDeathScreen);
  b.Add("UIManager.OpenMissionMenu", this, &UIManager::OpenMissionMenu);
  engine::Ref<UIManager> self(this);
  b.Add<void, std::string, bool>("UIManager.MissionCanvesGroups",
                                 std::function<void(std::string, bool)>([self](std::string path, bool done) {
                                   self->MissionCanvesGroups(self->scene().Find(path), done);
                                 }),
                                 this);
  b.Add<void, std::string, int>("UIManager.PauseMission", std::function<void(std::string, int)>([self](std::string path, int slot) {
                                  self->PauseMission(self->scene().Find(path), slot);
                                }),
                                this);
}

void UIManager::OpenMainMenu() {
  Node* title = Under(mainMenuUI.get(), below::kMainTitle);
  if (!title) return;
  SetText(title->Find(below::kMainTitleLevel), scene().prefs().GetString(keys::kSelectedLevel));
  SetText(title->Find(below::kMainTitleVersion), std::string("v ") + QUARNEL_VERSION);
}

// Index 1 is the settings page, 2 the statistics and 3 the credits. Another index hides all three
// pages yet still gets the credits title, because the title's choice ends in a catch-all.
void UIManager::OpenSettingsMenu(int index) {
  Node* panel = Under(settingsMenu.get(), below::kSettingsPanel);
  if (!panel) return;
  // Child 0 is the header; 1, 2 and 3 are the pages.
  for (size_t i = 1; i <= 3; ++i)
    if (Node* page = panel->child(i)) page->SetActive(static_cast<int>(i) == index);
  // The exit and return controls are opposites: the first page shows only exit, the other pages
  // only return.
  SetShown(Under(settingsMenu.get(), below::kSettingsExit), index == 1);
  SetShown(Under(settingsMenu.get(), below::kSettingsReturn), index != 1);
  UpdateLocalizedText(Under(settingsMenu.get(), below::kSettingsTitle),
                      index == 1   ? "ui_settings_settings"
                      : index == 2 ? "ui_settings_statistics"
                                   : "ui_settings_credits",
                      std::nullopt);
  engine::Prefs& prefs = scene().prefs();
  // Only these two pages show stored values, so the credits need no filling.
  if (index == 1) {
    static const std::pair<const char*, const char*> kToggles[] = {
        {below::kSettingSounds, keys::kSettingsSounds},
        {below::kSettingAmbientSounds, keys::kSettingsAmbientSounds},
        {below::kSettingHighQuality, keys::kSettingsQuality},
        {below::kSettingRunButton, keys::kSettingsRunButton},
        {below::kSettingInvertedControl, keys::kSettingsInvertedControl}};
    Node* scroll = scene().Find(scene_paths::kSettingsList);
    // A toggle shows on only for a stored 1. A missing list, row or toggle is skipped and the
    // others are still filled.
    for (auto [path, key] : kToggles) {
      Node* n = scroll ? scroll->Find(path) : nullptr;
      // Without notifying: showing the stored value must not store or apply it again.
      if (auto* toggle = n ? n->GetComponent<engine::Toggle>() : nullptr)
        toggle->SetIsOnWithoutNotify(prefs.GetInt(key) == 1);
    }
  } else if (index == 2) {
    // The cast drops the part of a minute: 150 stored seconds give 2.5 and show as "2 min".
    const int minutes = static_cast<int>(prefs.GetFloat(keys::kStatsPlaytime) / 60.f);
    SetText(Under(settingsMenu.get(), below::kStatsPlaytime), std::to_string(minutes) + " min");
    SetText(Under(settingsMenu.get(), below::kStatsTimeRecord), std::to_string(prefs.GetInt(keys::kStatsTimeRecord)) + " " + scene().localization().Get("ui_unit_seconds"));
    SetText(Under(settingsMenu.get(), below::kStatsFoundSlushies), std::to_string(prefs.GetInt(keys::kStatsFoundSlushies)));
  }
}

void UIManager::OpenLevelMenu() {
  Node* scroll = Under(levelMenu.get(), below::kLevelList);
  if (!scroll) return;
  engine::Prefs& prefs = scene().prefs();
  // One row per level of the catalogue, named after it; the first is always open.
  static const std::vector<Level> kNoLevels;
  // Without an ObjectManager the list is empty, both loops below do nothing and the rows keep the
  // state they had.
  const std::vector<Level>& catalogue = ObjectManager::instance ? ObjectManager::instance->levels : kNoLevels;
  // Starting at 1 leaves the first level's row untouched, so its look and its button stay as the
  // scene has them.
  for (size_t i = 1; i < catalogue.size(); ++i) {
    const std::string& name = catalogue[i].levelNumber;
    Node* level = scroll->FindChild(name);
    if (!level) continue;
    // The level's name serves both as its row's node name and as its profile key, where 1 means
    // unlocked. Renaming a level therefore loses its stored unlock and its row unless both follow.
    const bool unlocked = prefs.GetInt(name) == 1;
    SetShown(level->FindChild(below::kLevelHide), !unlocked);
    SetShown(level->FindChild(below::kLevelHeader), unlocked);
    SetShown(level->FindChild(below::kLevelBody), unlocked);
    SetPressable(level, unlocked);
  }
  // A second pass, because the time record is written for the first level and for locked ones too.
  for (const Level& l : catalogue)
    if (Node* level = scroll->FindChild(l.levelNumber))
      UpdateLocalizedText(level->Find(below::kLevelTime), std::nullopt,
                          std::to_string(prefs.GetInt(keys::LevelTimeRecord(l.levelNumber))) + " " +
                              scene().localization().Get("ui_unit_seconds"));
}

// Fills the rows from the profile and buys nothing. The figures are read once per call, so a later
// change of the balance or of a skill shows only after another call.
void UIManager::OpenUpgradeMenu() {
  Node* parent = Under(upgradeMenu.get(), below::kUpgradeParent);
  if (!parent) return;
  engine::Prefs& prefs = scene().prefs();
  const int balance = prefs.GetInt(keys::kGalacticSlushie);
  static const std::pair<const char*, const char*> kSkills[] = {
      {below::kUpgradeStamina, keys::kUpgradeStamina},
      {below::kUpgradeSanity, keys::kUpgradeSanity},
      {below::kUpgradeBattery, keys::kUpgradeFlashlight}};
  bool refused = false;
  for (auto [row, key] : kSkills) {
    const int value = prefs.GetInt(key);
    // The price follows from the skill's current value and is held in 64 bits; the comparisons
    // below widen the balance to match.
    const int64_t price = UpgradePrice(value);
    Node* r = parent->FindChild(row);
    if (!r) continue;
    SetText(r->Find(below::kUpgradeValue), std::to_string(value));
    SetText(r->Find(below::kUpgradePrice), std::to_string(price));
    // A balance equal to the price is enough. Each skill is judged alone against the whole
    // balance, so two buttons can be pressable when the balance covers only one of them.
    SetPressable(r->FindChild(below::kUpgradeButton), balance >= price);
    // One skill out of reach is enough to switch the shared hint; a row missing from the scene
    // does not count.
    refused = refused || balance < price;
  }
  SetText(parent->Find(below::kUpgradeBalance), std::to_string(balance));
  // A greyed upgrade says why it cannot be bought, instead of ignoring the finger on it.
  const engine::Localization& words = scene().localization();
  std::string hint = words.Get(refused ? "ui_upgrades_refused" : "ui_upgrades_hint");
  // The 9 is the length of "{balance}", so the two must change together. Only the first
  // placeholder is replaced, and a text without one is shown as it is.
  if (const size_t at = hint.find("{balance}"); at != std::string::npos) hint.replace(at, 9, std::to_string(balance));
  SetText(parent->Find(below::kUpgradeHint), hint);
}

// A game's time with its unit: "42 s" under a minute, "3 min 05 s" after.
std::string UIManager::PlayTimeText(double seconds) {
  // Negative times count as 0 and fractions are dropped, so 59.9 still reads "59 s".
  const int total = static_cast<int>(std::floor(std::max(seconds, 0.0)));
  if (total < 60) return std::to_string(total) + " s";
  const int s = total % 60;
  // Minutes do not roll over into hours: 3725 seconds give 62 and a rest of 5, shown as "62 min 05
  // s".
  return std::to_string(total / 60) + " min " + (s < 10 ? "0" : "") + std::to_string(s) + " s";
}

// Shared by the pause and death screens, which differ only in where their values sit. A null
// screen skips both parts.
void UIManager::FillSummary(Node* screen, const char* valuesPath) {
  Node* values = Under(screen, valuesPath);
  const int found = GameMechanics::instance ? GameMechanics::instance->galacticSlushies : 0;
  if (values) {
    SetText(values->Find(below::kSummarySlushies), "+ " + std::to_string(found));
    SetText(values->Find(below::kSummaryTime), PlayTimeText(GameManager::GetPlaytime()));
  }
  // Slots count from 1 and children from 0. This does more than write text: for slot 3,
  // PauseMission may also report a time mission that the running game has just reached.
  if (Node* list = Under(screen, below::kSummaryMissions))
    for (int slot = 1; slot <= below::kMissionRows; ++slot) PauseMission(list->child(slot - 1), slot);
}

void UIManager::OpenPauseMenu() { FillSummary(pauseMenuUI.get(), below::kPauseValues); }

void UIManager::OpenDeathScreen() {
  FillSummary(deathScreenUI.get(), below::kDeathValues);
  // What killed the player, when something did (a death called by a script names nothing).
  Node* cause = Under(deathScreenUI.get(), below::kDeathCause);
  // The cause is itself a localization key. Without a GameManager it is empty, which hides the
  // line, so a text left from an earlier death is not shown.
  const std::string key = GameManager::instance ? GameManager::instance->deathCause : std::string();
  SetShown(cause, !key.empty());
  if (!key.empty()) UpdateLocalizedText(cause, key, std::nullopt);
}

}  // namespace quarnel
