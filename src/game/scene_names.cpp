/*
 * Checks that the names the code relies on and the names authored in the content agree.
 * CheckSceneNames looks up each node path and sound of the table, then walks the scene's buttons,
 * toggles and sliders to see that what they call exists. Mismatches are collected with the content
 * file they belong to, and an empty result means none was found. It looks at live nodes, so the
 * scene must be built first.
 */
#include "game/scene_names.h"

#include <set>

#include "audio/audio_manager.h"
#include "engine/core/bindings.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"

namespace quarnel {

using namespace scene_paths;
using namespace sound_names;

// A name that several users need stands in each of their rows; the user text serves the messages.
// The table is built on the first call and the reference stays valid afterwards. A path or sound
// newly used by code is checked here once it has been added to a row.
const std::vector<NamesUsed>& NamesTheGameUses() {
  static const std::vector<NamesUsed> table = {
      {"GameManager", {kMainCamera, kFlashlight, kMainMenuObjects, kGui, kSettingsList}, {kDying}},
      {"UIManager",
       {kGui, kMainMenu, kSettingsMenu, kLevelMenu, kUpgradeMenu, kMissionMenu, kPlayUI, kPauseMenu, kDeathScreen,
        kPlayer, kTransition, kEntityEffect},
       {kOpenDoor, kCloseDoor}},
      {"OptionsManager", {kOptionsMenu, kMainCamera}, {}},
      {"desktop conventions", {kOptionsMenu, kBrightnessMenu, kPlayUI}, {}},
      {"WorldGenerator", {kDeletedRooms, kPlayer, kMainCamera, kRooms, kMainMenuObjects}, {}},
      {"PlayerMovement", {kPlayStick, kPlayRunButton}, {}},
      {"InputManager", {kPlayStick, kPlayRight}, {}},
      {"GameMechanics", {kMainCamera, kFlashlight, kPlayInteraction, kPlayDisplay}, {kPlayerHit, kDying}},
      {"interaction", {kPlayStickParent, kPlayHideButton, kPlayRunButton, kPlayer}, {kUnlock, kLocker}},
      {"entities", {kEntities, kDeletedRooms, kPlayer}, {kPlayerHit}},
      {"level rules", {kRooms, kEntities, kDeletedRooms, kEntityEffect}, {kLevelRunMusic}},
      {"diagnostics", {kManagers}, {}},
  };
  return table;
}

namespace {

// Where a node of the scene is authored: the GUI has a file of its own.
const char* FileOf(const std::string& path) {
  // The added slash limits the prefix test to descendants of kGui, so a node whose name merely
  // starts alike is not taken for part of the GUI.
  return path == kGui || path.rfind(std::string(kGui) + "/", 0) == 0 ? "content/gui.json" : "content/scene.json";
}

// One walk serves three control types: `calls` points to the member that holds the control's event
// list, and `event` is its name for the messages.
template <class Control>
void CheckCalls(engine::Scene& scene, const engine::Bindings& bindings, const char* event,
                std::vector<engine::UiBindingCall> Control::*calls, const std::set<std::string>& sounds,
                std::vector<NameProblem>& problems) {
  for (const Control* c : scene.root().GetComponentsInChildren<Control>(true)) {
    for (const engine::UiBindingCall& call : c->*calls) {
      const std::string file = FileOf(c->node().Path());
      const std::string where = c->node().Path() + " " + event;
      // A call that is not bound is reported as such and its arguments are not looked at. For a
      // bound play call the first argument is checked when it is a string.
      if (!bindings.Has(call.call)) {
        problems.push_back({file, where + " calls " + call.call + ", which no manager offers"});
      } else if ((call.call == "AudioManager.Play" || call.call == "AudioManager.PlayDelayed") && !call.args.empty() &&
                 call.args[0].is_string() && !sounds.count(call.args[0].get<std::string>())) {
        problems.push_back({file, where + " plays the sound \"" + call.args[0].get<std::string>() + "\", which no sound is named"});
      }
    }
  }
}

}  // namespace

std::vector<NameProblem> CheckSceneNames(engine::Scene& scene, const engine::Bindings& bindings) {
  std::vector<NameProblem> problems;
  // Each missing name is reported once, for the first user in the table; the "sound " prefix keeps
  // sound names from colliding with paths.
  std::set<std::string> reported;
  for (const NamesUsed& u : NamesTheGameUses())
    for (const char* path : u.paths)
      if (!scene.Find(path) && reported.insert(path).second)
        problems.push_back({FileOf(path), std::string("no node ") + path + " (" + u.user + " needs it)"});

  // The global sounds, by the names the catalogue gives them.
  std::set<std::string> sounds;
  const AudioManager* audio = AudioManager::instance;
  if (audio) {
    // Sounds not marked global are left out, so a table entry naming one is reported as missing.
    for (const auto* list : {&audio->ambientSounds, &audio->musicSounds, &audio->uiSounds, &audio->playerSounds,
                             &audio->stepSounds, &audio->itemSounds})
      for (const auto& s : *list)
        if (s.isGlobal) sounds.insert(s.soundName);
    for (const NamesUsed& u : NamesTheGameUses())
      for (const char* name : u.sounds)
        if (!sounds.count(name) && reported.insert(std::string("sound ") + name).second)
          problems.push_back({"content/sounds", std::string("no global sound named \"") + name + "\" (" + u.user +
                                                     " plays it)"});
  }

  CheckCalls<engine::Button>(scene, bindings, "onClick", &engine::Button::onClick, sounds, problems);
  CheckCalls<engine::Toggle>(scene, bindings, "onValueChanged", &engine::Toggle::onValueChanged, sounds, problems);
  CheckCalls<engine::Slider>(scene, bindings, "onValueChanged", &engine::Slider::onValueChanged, sounds, problems);
  return problems;
}

}  // namespace quarnel
