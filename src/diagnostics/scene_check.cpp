/*
 * Compares the names held in code with the built scene and the controls' bindings with the
 * registered operations, collecting mismatches as file and message instead of stopping at the
 * first. Small builders assemble the paths of the larger managers for one table, which
 * CheckSceneNames walks before it turns to the level rows, the global sounds and last the calls of
 * buttons, toggles and sliders. The scene has to be built and the operations registered before it
 * runs.
 */
#include "diagnostics/scene_check.h"

#include <set>

#include "audio/audio_manager.h"
#include "engine/core/bindings.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "game_base/object_manager.h"
#include "game_base/scene_names.h"
#include "ui/options_manager.h"

namespace quarnel {

using namespace scene_paths;
using namespace sound_names;

namespace {

// Puts one slash between the parts and nests for deeper paths: Join(Join("A", "B"), "C") gives
// "A/B/C".
std::string Join(const std::string& base, const char* path) { return base + "/" + path; }

std::vector<std::string> GameManagerPaths() {
  std::vector<std::string> p = {kMainCamera, kFlashlight, kMainMenuObjects, kGui};
  // The row count comes from the shared constant, so raising it makes the check ask for the image
  // in the added rows too.
  for (int i = 0; i < kSettingsRows; ++i) p.push_back(Join(SettingsRow(i), below::kSettingRowImage));
  return p;
}

std::vector<std::string> UIManagerPaths() {
  using namespace below;
  std::vector<std::string> p = {kGui, kMainMenu, kSettingsMenu, kLevelMenu, kUpgradeMenu, kMissionMenu, kPlayUI,
                                kPauseMenu, kDeathScreen, kPlayer, kTransition, kEntityEffect, kOptionsMenu,
                                kBrightnessMenu, kPlayDrinkButton, kPlayFlashlightButton, kPlayControlsCard};
  const std::string title = Join(kMainMenu, kMainTitle);
  for (const char* n : {kMainTitleLevel, kMainTitleVersion}) p.push_back(Join(title, n));
  for (const char* n : {kSettingsPanel, kSettingsExit, kSettingsReturn, kSettingsTitle, kStatsPlaytime,
                        kStatsTimeRecord, kStatsFoundSlushies})
    p.push_back(Join(kSettingsMenu, n));
  for (const char* n : {kSettingSounds, kSettingAmbientSounds, kSettingHighQuality, kSettingRunButton,
                        kSettingInvertedControl})
    p.push_back(Join(kSettingsList, n));
  const std::string upgrades = Join(kUpgradeMenu, kUpgradeParent);
  p.push_back(Join(upgrades, kUpgradeBalance));
  // Three rows with three names each give nine paths, each of the form upgrades/row/name.
  for (const char* row : {kUpgradeStamina, kUpgradeSanity, kUpgradeBattery})
    for (const char* n : {kUpgradeValue, kUpgradeButton, kUpgradePrice}) p.push_back(Join(Join(upgrades, row), n));
  // Both screens use the same summary names, but each has its own constant for the parent of the
  // values, hence the pairs. The missions node hangs directly below the screen; what its rows must
  // hold is listed in the table's `rows`.
  for (const auto& [screen, values] : {std::pair{kPauseMenu, kPauseValues}, std::pair{kDeathScreen, kDeathValues}}) {
    for (const char* n : {kSummarySlushies, kSummaryTime}) p.push_back(Join(Join(screen, values), n));
    p.push_back(Join(screen, kSummaryMissions));
  }
  const std::string missions = Join(kMissionMenu, kMissionParent);
  for (const char* n : {kMissionStreak, kMissionStreakImage, kMissionTimeText, kMissionTimeValue})
    p.push_back(Join(missions, n));
  for (const char* screen : {kLevelMenu, kUpgradeMenu, kMissionMenu, kOptionsMenu})
    p.push_back(Join(screen, kBack));
  p.push_back(Join(kBrightnessMenu, kBrightnessContinue));
  return p;
}

std::vector<std::string> OptionsManagerPaths() {
  using namespace below;
  std::vector<std::string> p = {kOptionsMenu, kMainCamera, kBrightnessMenu, kBrightnessSlider, kBrightnessValue,
                                kBrightnessCaptions, kBrightnessDimMark, kBrightnessClearMark, kPlayCaptionText,
                                kPlayInteraction, kPlayItems, kPlayCaptions};
  // The rows come from the list OptionsManager itself offers, so a slider added there is checked
  // here without a second edit.
  for (const OptionsManager::SliderOption& o : OptionsManager::Sliders()) {
    p.push_back(Join(Join(kOptionsBody, o.row), kOptionSlider));
    p.push_back(Join(Join(kOptionsBody, o.row), kOptionValue));
  }
  for (const char* n : {kOptionFullscreen, kOptionFullscreenToggle, kOptionReducedFlashingToggle, kOptionCaptionsToggle,
                        kOptionHeadphonesToggle})
    p.push_back(Join(kOptionsBody, n));
  return p;
}

std::vector<std::string> GameMechanicsPaths() {
  using namespace below;
  std::vector<std::string> p = {kMainCamera, kFlashlight, kPlayInteraction, kPlayDisplay, kPlayStickParent,
                                kPlayHideButton, kPlayLockerView, kPlayRunButton, kPlayer};
  for (const char* n : {kStaminaBar, kSanityBar, kSanityFill, kSanityImage, kFlashlightButton, kFlashlightImage,
                        kFlashlightBar, kDrinkButton, kDrinkImage, kAlmondWater, kAlmondWaterCount, kBattery,
                        kBatteryCount, kKey, kKeyCount})
    p.push_back(Join(kPlayDisplay, n));
  p.push_back(Join(kPlayFlashlightImage, kFlashlightIcon));
  for (const char* n : {kPromptImage, kPromptText}) p.push_back(Join(kPlayInteraction, n));
  return p;
}

}  // namespace

const std::vector<NamesUsed>& NamesTheGameUses() {
  // Built on the first call and kept for the rest of the run. Sounds and row paths are stored as
  // bare pointers, so they must point at text that lives as long as the table. Mission rows differ
  // by screen: the mission menu's need a reward value, those of the pause and death summaries do
  // not. The order of entries matters for messages, since a name that several entries share is
  // reported for the first of them.
  static const std::vector<NamesUsed> table = {
      {"GameManager", GameManagerPaths(), {kDying}},
      {"UIManager",
       UIManagerPaths(),
       {kOpenDoor, kCloseDoor},
       {{Join(kMissionMenu, below::kMissionParent), below::kMissionRows,
         {below::kMissionTitleText, below::kMissionRewardValue, below::kMissionValueText, below::kMissionDone}},
        {Join(kPauseMenu, below::kSummaryMissions), below::kMissionRows,
         {below::kMissionTitleText, below::kMissionValueText, below::kMissionDone}},
        {Join(kDeathScreen, below::kSummaryMissions), below::kMissionRows,
         {below::kMissionTitleText, below::kMissionValueText, below::kMissionDone}}}},
      {"OptionsManager", OptionsManagerPaths(), {}},
      {"WorldGenerator", {kDeletedRooms, kPlayer, kMainCamera, kRooms, kMainMenuObjects}, {}},
      {"PlayerMovement", {kPlayStick, kPlayRunButton, kMainCamera}, {}},
      {"InputManager",
       {kPlayStick, kPlayRight, kPlayInteract, kPlayFlashlightImage, kPlayDrinkImage, kPlayPause, kPlayHideButton},
       {}},
      {"GameMechanics", GameMechanicsPaths(), {kPlayerHit, kDying, kUnlock, kLocker, kHeartbeat}},
      {"entities", {kEntities, kDeletedRooms, kPlayer, kRooms}, {kPlayerHit}},
      {"level rules", {kRooms, kEntities, kDeletedRooms, kEntityEffect}, {kLevelRunMusic}},
      {"diagnostics", {kManagers}, {}},
  };
  return table;
}

namespace {

// Where a node of the scene is authored: the GUI has a file of its own.
const char* FileOf(const std::string& path) {
  // The slash in the prefix keeps a node whose name merely begins like the GUI's, such as that
  // name followed by "2", out of gui.json.
  return path == kGui || path.rfind(std::string(kGui) + "/", 0) == 0 ? "content/gui.json" : "content/scene.json";
}

// The operations whose first argument is a node of the scene.
const std::set<std::string> kCallsTakingAPath = {"UIManager.OpenUI", "UIManager.ShowOrHideUI",
                                                 "UIManager.MissionCanvesGroups", "UIManager.PauseMission"};

// `calls` points to the member holding the bindings, so a Button's onClick and the onValueChanged
// of a Toggle or Slider pass through the same checks. A null `levels` leaves out the level check.
template <class Control>
void CheckCalls(engine::Scene& scene, const engine::Bindings& bindings, const char* event,
                std::vector<engine::UiBindingCall> Control::*calls, const std::set<std::string>& sounds,
                const std::set<std::string>* levels, std::vector<NameProblem>& problems) {
  for (const Control* c : scene.root().GetComponentsInChildren<Control>(true)) {
    for (const engine::UiBindingCall& call : c->*calls) {
      const std::string file = FileOf(c->node().Path());
      const std::string where = c->node().Path() + " " + event;
      if (!bindings.Has(call.call)) {
        problems.push_back({file, where + " calls " + call.call + ", which no manager offers"});
        // What an argument means depends on the operation, so an unknown operation gets this one
        // problem and its arguments are not looked at.
        continue;
      }
      // Only a string can name a sound, node or level. A call without arguments, or with a number
      // first, is done once its operation is known to exist.
      if (call.args.empty() || !call.args[0].is_string()) continue;
      const std::string arg = call.args[0].get<std::string>();
      if ((call.call == "AudioManager.Play" || call.call == "AudioManager.PlayDelayed") && !sounds.count(arg))
        problems.push_back({file, where + " plays the sound \"" + arg + "\", which no sound is named"});
      if (kCallsTakingAPath.count(call.call) && !scene.Find(arg))
        problems.push_back({file, where + " calls " + call.call + " with the node " + arg + ", which does not exist"});
      if (call.call == "GameManager.SelectLevel" && levels && !levels->count(arg))
        problems.push_back({file, where + " selects the level \"" + arg + "\", which the level catalogue lacks"});
    }
  }
}

}  // namespace

std::vector<NameProblem> CheckSceneNames(engine::Scene& scene, const engine::Bindings& bindings) {
  std::vector<NameProblem> problems;
  // Holds the keys of names already found missing, shared by the table, level and sound checks.
  // For example, a missing kPlayer is listed by UIManager, WorldGenerator, GameMechanics and
  // entities, yet gives one problem, which names UIManager.
  std::set<std::string> reported;
  for (const NamesUsed& u : NamesTheGameUses()) {
    for (const std::string& path : u.paths)
      if (!scene.Find(path) && reported.insert(path).second)
        problems.push_back({FileOf(path), "no node " + path + " (" + u.user + " needs it)"});
    for (const NamesUsed::Rows& rows : u.rows) {
      const engine::Node* parent = scene.Find(rows.parent);
      for (int i = 0; i < rows.count; ++i) {
        // A missing parent leaves `row` null at i = 0, so it ends in the same branch as a missing
        // row.
        const engine::Node* row = parent ? parent->child(static_cast<size_t>(i)) : nullptr;
        if (!row) {
          // The key is the parent's path. The pause and death summaries' parents are also among
          // UIManager's paths, so if one is missing altogether it has been reported above and adds
          // nothing here.
          if (reported.insert(rows.parent).second)
            problems.push_back({FileOf(rows.parent), rows.parent + " needs " + std::to_string(rows.count) + " rows (" +
                                                         u.user + " fills them)"});
          // The message already gives the full count needed, so later rows would add nothing.
          break;
        }
        for (const char* path : rows.paths)
          if (!row->Find(path) && reported.insert(row->Path() + "/" + path).second)
            problems.push_back({FileOf(rows.parent), "no node " + row->Path() + "/" + path + " (" + u.user + " needs it)"});
      }
    }
  }

  // The level list's rows, one per level of the catalogue.
  if (ObjectManager::instance) {
    const std::string list = Join(kLevelMenu, below::kLevelList);
    const std::vector<Level>& levels = ObjectManager::instance->levels;
    for (size_t i = 0; i < levels.size(); ++i) {
      // Level rows are found by the level's number as a name, not by position as the mission rows
      // are.
      const std::string row = list + "/" + levels[i].levelNumber;
      std::vector<std::string> paths = {Join(row, below::kLevelTime)};
      // The first level's row needs only its time; later rows need three more nodes, so three
      // levels give 1 + 4 + 4 = 9 paths.
      if (i > 0)
        for (const char* n : {below::kLevelHide, below::kLevelHeader, below::kLevelBody}) paths.push_back(Join(row, n));
      for (const std::string& path : paths)
        if (!scene.Find(path) && reported.insert(path).second)
          problems.push_back({FileOf(path), "no node " + path + " (UIManager needs it)"});
    }
  }

  // The global sounds, by the names the catalogue gives them.
  std::set<std::string> sounds;
  const AudioManager* audio = AudioManager::instance;
  if (audio) {
    // The six lists are pooled, so it does not matter which one holds a name. Sounds that are not
    // global stay out, and a name found only among those counts as missing.
    for (const auto* list : {&audio->ambientSounds, &audio->musicSounds, &audio->uiSounds, &audio->playerSounds,
                             &audio->stepSounds, &audio->itemSounds})
      for (const auto& s : *list)
        if (s.isGlobal) sounds.insert(s.soundName);
    // The "sound " prefix in the key keeps a sound apart from a node path with the same text in
    // `reported`.
    for (const NamesUsed& u : NamesTheGameUses())
      for (const char* name : u.sounds)
        if (!sounds.count(name) && reported.insert(std::string("sound ") + name).second)
          problems.push_back({"content/sounds", std::string("no global sound named \"") + name + "\" (" + u.user +
                                                     " plays it)"});
  }

  std::set<std::string> levels;
  if (ObjectManager::instance)
    for (const Level& l : ObjectManager::instance->levels) levels.insert(l.levelNumber);
  // Null stands for having no catalogue. An empty set would instead make every SelectLevel binding
  // with a string argument a problem.
  const std::set<std::string>* known = ObjectManager::instance ? &levels : nullptr;
  // These problems bypass `reported`: each message names its control, so two buttons calling the
  // same unknown operation give two entries, one for each place to correct.
  CheckCalls<engine::Button>(scene, bindings, "onClick", &engine::Button::onClick, sounds, known, problems);
  CheckCalls<engine::Toggle>(scene, bindings, "onValueChanged", &engine::Toggle::onValueChanged, sounds, known, problems);
  CheckCalls<engine::Slider>(scene, bindings, "onValueChanged", &engine::Slider::onValueChanged, sounds, known, problems);
  return problems;
}

}  // namespace quarnel
