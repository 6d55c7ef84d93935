#pragma once
// The scene's node paths and the sound names the game's code relies on, each named once. Boot
// checks them all against the scene it built, and every binding a control of the GUI calls
// against the operations the managers registered in Awake, so a node renamed in content stops
// the game at start-up, naming the file and the name, instead of failing quietly in play.
#include <string>
#include <vector>

namespace engine {
class Scene;
class Bindings;
}  // namespace engine

namespace quarnel {

namespace scene_paths {
inline constexpr const char* kManagers = "Managers";
inline constexpr const char* kPlayer = "Player";
inline constexpr const char* kMainCamera = "Player/Main Camera";
inline constexpr const char* kFlashlight = "Player/Main Camera/Flashlight";
inline constexpr const char* kMainMenuObjects = "Main Menu/Parent";
inline constexpr const char* kRooms = "Rooms";
inline constexpr const char* kDeletedRooms = "DeletedRooms";
inline constexpr const char* kEntities = "Entities";

inline constexpr const char* kGui = "GUI";
inline constexpr const char* kMainMenu = "GUI/MainMenu";
inline constexpr const char* kSettingsMenu = "GUI/SettingsMenu";
inline constexpr const char* kSettingsList = "GUI/SettingsMenu/Panel/Body Settings/List/Scroll";
inline constexpr const char* kLevelMenu = "GUI/LevelMenu";
inline constexpr const char* kUpgradeMenu = "GUI/UpgradeMenu";
inline constexpr const char* kMissionMenu = "GUI/MissionMenu";
inline constexpr const char* kOptionsMenu = "GUI/OptionsMenu";
inline constexpr const char* kBrightnessMenu = "GUI/BrightnessMenu";
inline constexpr const char* kPauseMenu = "GUI/PauseMenu";
inline constexpr const char* kDeathScreen = "GUI/DeathScreen";
inline constexpr const char* kEntityEffect = "GUI/EntityEffect";
inline constexpr const char* kTransition = "GUI/Transition";
inline constexpr const char* kPlayUI = "GUI/PlayUI";
inline constexpr const char* kPlayInteraction = "GUI/PlayUI/Interaction";
inline constexpr const char* kPlayDisplay = "GUI/PlayUI/Display";
inline constexpr const char* kPlayStickParent = "GUI/PlayUI/Left Controller/Parent";
inline constexpr const char* kPlayStick = "GUI/PlayUI/Left Controller/Parent/Stick";
inline constexpr const char* kPlayHideButton = "GUI/PlayUI/Left Controller/Hide Button";
inline constexpr const char* kPlayRight = "GUI/PlayUI/Right";
inline constexpr const char* kPlayRunButton = "GUI/PlayUI/Right/Run Button";
}  // namespace scene_paths

// The sounds the code plays by name (AudioManager::Play), as their catalogue names them.
namespace sound_names {
inline constexpr const char* kOpenDoor = "Open Door";
inline constexpr const char* kCloseDoor = "Close Door";
inline constexpr const char* kUnlock = "Unlock";
inline constexpr const char* kLocker = "Locker";
inline constexpr const char* kPlayerHit = "Player hit";
inline constexpr const char* kDying = "Dying";
inline constexpr const char* kLevelRunMusic = "Level Run Music";
}  // namespace sound_names

// What one manager relies on.
struct NamesUsed {
  const char* user;
  std::vector<const char*> paths;
  std::vector<const char*> sounds;
};
const std::vector<NamesUsed>& NamesTheGameUses();

// One name that content lacks: the file that should have it and what is missing.
struct NameProblem {
  std::string file;
  std::string message;
};
// Every problem found; empty when the scene has every node, sound and operation the code and
// the GUI name.
std::vector<NameProblem> CheckSceneNames(engine::Scene& scene, const engine::Bindings& bindings);

}  // namespace quarnel
