#pragma once
// The scene's node paths and the sound names the game's code relies on, each named once: paths
// from the root (scene_paths), paths below a node the code holds (below), and the names inside
// the templates the game clones (template_names, checked by the loaders as each template is
// read). Boot checks them against the scene it built (diagnostics/scene_check.h).
#include <string>

#include "records/template_names.h"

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
inline constexpr const char* kOptionsBody = "GUI/OptionsMenu/Panel/Body";
inline constexpr const char* kBrightnessMenu = "GUI/BrightnessMenu";
inline constexpr const char* kBrightnessSlider = "GUI/BrightnessMenu/Panel/Brightness/Slider";
inline constexpr const char* kBrightnessValue = "GUI/BrightnessMenu/Panel/Brightness/Value";
inline constexpr const char* kBrightnessCaptions = "GUI/BrightnessMenu/Panel/Captions/Toggle";
inline constexpr const char* kBrightnessDimMark = "GUI/BrightnessMenu/Panel/Marks/Dim";
inline constexpr const char* kBrightnessClearMark = "GUI/BrightnessMenu/Panel/Marks/Clear";
inline constexpr const char* kPauseMenu = "GUI/PauseMenu";
inline constexpr const char* kDeathScreen = "GUI/DeathScreen";
inline constexpr const char* kEntityEffect = "GUI/EntityEffect";
inline constexpr const char* kChaseGlare = "GUI/EntityEffect/ChaseGlare";  // made by the screens at start
inline constexpr const char* kTransition = "GUI/Transition";
inline constexpr const char* kPlayUI = "GUI/PlayUI";
inline constexpr const char* kPlayInteraction = "GUI/PlayUI/Interaction";
inline constexpr const char* kPlayDisplay = "GUI/PlayUI/Display";
inline constexpr const char* kPlayItems = "GUI/PlayUI/Display/Items";
inline constexpr const char* kPlayDrinkButton = "GUI/PlayUI/Display/Buttons/Drink";
inline constexpr const char* kPlayDrinkImage = "GUI/PlayUI/Display/Buttons/Drink/Image";
inline constexpr const char* kPlayFlashlightButton = "GUI/PlayUI/Display/Buttons/Flashlight";
inline constexpr const char* kPlayFlashlightImage = "GUI/PlayUI/Display/Buttons/Flashlight/Image";
inline constexpr const char* kPlayCaptions = "GUI/PlayUI/Captions";
inline constexpr const char* kPlayCaptionText = "GUI/PlayUI/Captions/Text";
inline constexpr const char* kPlayStickParent = "GUI/PlayUI/Left Controller/Parent";
inline constexpr const char* kPlayStick = "GUI/PlayUI/Left Controller/Parent/Stick";
inline constexpr const char* kPlayHideButton = "GUI/PlayUI/Left Controller/Hide Button";
inline constexpr const char* kPlayLockerView = "GUI/PlayUI/Locker View";
inline constexpr const char* kPlayRight = "GUI/PlayUI/Right";
inline constexpr const char* kPlayRunButton = "GUI/PlayUI/Right/Run Button";
inline constexpr const char* kPlayInteract = "GUI/PlayUI/Right/Interact";
inline constexpr const char* kPlayPause = "GUI/PlayUI/Pause";
inline constexpr const char* kPlayControlsCard = "GUI/PlayUI/Controls Card";

// The settings' toggle rows below kSettingsList, "#0" to "#4", in the order of
// GameManager::ChangeSetting.
inline constexpr int kSettingsRows = 5;
std::string SettingsRow(int index);
}  // namespace scene_paths

// Paths below a node the code already holds, named relative to it.
namespace below {
// The player's camera, and the camera's own light.
inline constexpr const char* kPlayerCamera = "Main Camera";
inline constexpr const char* kCameraFlashlight = "Flashlight";
// Below kPlayDisplay, the status display.
inline constexpr const char* kStaminaBar = "Stamina/Bar";
inline constexpr const char* kSanityBar = "Sanity/Bar";
inline constexpr const char* kSanityFill = "Sanity/Bar/Fill Area/Fill";
inline constexpr const char* kSanityImage = "Sanity/Image";
inline constexpr const char* kFlashlightButton = "Buttons/Flashlight";
inline constexpr const char* kFlashlightImage = "Buttons/Flashlight/Image";
inline constexpr const char* kFlashlightBar = "Buttons/Flashlight/Bar";
inline constexpr const char* kFlashlightIcon = "Icon";  // below kFlashlightImage
inline constexpr const char* kDrinkButton = "Buttons/Drink";
inline constexpr const char* kDrinkImage = "Buttons/Drink/Image";
inline constexpr const char* kAlmondWater = "Items/Almond Water";
inline constexpr const char* kAlmondWaterCount = "Items/Almond Water/Text";
inline constexpr const char* kBattery = "Items/Battery";
inline constexpr const char* kBatteryCount = "Items/Battery/Text";
inline constexpr const char* kKey = "Items/Key";
inline constexpr const char* kKeyCount = "Items/Key/Text";

// Below kPlayInteraction, the prompt.
inline constexpr const char* kPromptImage = "Image";
inline constexpr const char* kPromptText = "Text";

// Below kMainMenu.
inline constexpr const char* kMainTitle = "Title";
inline constexpr const char* kMainTitleLevel = "Text Level";      // below kMainTitle
inline constexpr const char* kMainTitleVersion = "Text Version";  // below kMainTitle
// Below kMainMenu and kPauseMenu: hidden where the system closes the game.
inline constexpr const char* kQuit = "Quit";

// Below kSettingsMenu; the panel's child 0 is the header, 1 to 3 are the pages.
inline constexpr const char* kSettingsPanel = "Panel";
inline constexpr const char* kSettingsExit = "Panel/Header/Image Exit";
inline constexpr const char* kSettingsReturn = "Panel/Header/Image Return";
inline constexpr const char* kSettingsTitle = "Panel/Header/Text";
inline constexpr const char* kStatsPlaytime = "Panel/Body Statistics/Playtime/Value";
inline constexpr const char* kStatsTimeRecord = "Panel/Body Statistics/Time Record/Value";
inline constexpr const char* kStatsFoundSlushies = "Panel/Body Statistics/Found Slushies/Value";
// Below kSettingsList: the settings' toggles, and below a row found by "#<index>" its image.
inline constexpr const char* kSettingSounds = "Setting Sounds/Image";
inline constexpr const char* kSettingAmbientSounds = "Setting Ambient Sounds/Image";
inline constexpr const char* kSettingHighQuality = "Setting High Quality/Image";
inline constexpr const char* kSettingRunButton = "Setting Button to run/Image";
inline constexpr const char* kSettingInvertedControl = "Setting Inverted Control/Image";
inline constexpr const char* kSettingRowImage = "Image";

// Below kOptionsBody: one row per option, a slider or a toggle.
inline constexpr const char* kOptionMouseSensitivity = "Left/Mouse Sensitivity";
inline constexpr const char* kOptionTouchSensitivity = "Left/Touch Sensitivity";
inline constexpr const char* kOptionFieldOfView = "Left/Field Of View";
inline constexpr const char* kOptionBrightness = "Left/Brightness";
inline constexpr const char* kOptionMasterVolume = "Right/Master Volume";
inline constexpr const char* kOptionAmbientVolume = "Right/Ambient Volume";
inline constexpr const char* kOptionHudTextSize = "Right/HUD Text Size";
inline constexpr const char* kOptionFullscreen = "Left/Fullscreen";
inline constexpr const char* kOptionFullscreenToggle = "Left/Fullscreen/Toggle";
// In the Fullscreen row's place where the browser has no switch: how to add the game to the home screen.
inline constexpr const char* kOptionHomeScreen = "Left/Home Screen";
// Below kPauseMenu: back to full screen.
inline constexpr const char* kPauseFullscreen = "Fullscreen";
// Below kMainMenu and kPauseMenu: the buttons that go into play (the mouse is captured at once).
inline constexpr const char* kMainPlay = "Play";
inline constexpr const char* kPauseResume = "Resume";
inline constexpr const char* kOptionReducedFlashingToggle = "Right/Reduced Flashing/Toggle";
inline constexpr const char* kOptionCaptionsToggle = "Right/Captions/Toggle";
inline constexpr const char* kOptionHeadphonesToggle = "Right/Headphones/Toggle";
// Below a slider row.
inline constexpr const char* kOptionSlider = "Slider";
inline constexpr const char* kOptionValue = "Value";

// Below kLevelMenu; each level of the catalogue has a row below the list named after it, the
// first always open.
inline constexpr const char* kLevelList = "Panel/Body/List/Scroll";
inline constexpr const char* kLevelHide = "Hide";
inline constexpr const char* kLevelHeader = "Header";
inline constexpr const char* kLevelBody = "Body";
inline constexpr const char* kLevelTime = "Body/Text Time";

// Below kUpgradeMenu; one row per skill.
inline constexpr const char* kUpgradeParent = "Panel/Body/Parent";
inline constexpr const char* kUpgradeStamina = "Stamina";  // rows below kUpgradeParent
inline constexpr const char* kUpgradeSanity = "Sanity";
inline constexpr const char* kUpgradeBattery = "Battery";
inline constexpr const char* kUpgradeValue = "Value/Value";
inline constexpr const char* kUpgradeButton = "Button";
inline constexpr const char* kUpgradePrice = "Button/Value";
inline constexpr const char* kUpgradeBalance = "GalacticSlushies/Value/Value";  // below kUpgradeParent
inline constexpr const char* kUpgradeHint = "Hint";                            // below kUpgradeParent

// Below the pause menu's and the death screen's values.
inline constexpr const char* kPauseValues = "Panel/Body/Values";
inline constexpr const char* kDeathValues = "Panel/Body";
inline constexpr const char* kDeathCause = "Cause";  // what killed the player
inline constexpr const char* kSummarySlushies = "GalacticSlushies/Value";
inline constexpr const char* kSummaryTime = "Time/Value";
inline constexpr const char* kSummaryMissions = "Panel/Body Missions/Parent";

// Below kMissionMenu; the parent's first kMissionRows children are the missions' rows, as are
// those of the summaries' kSummaryMissions.
inline constexpr int kMissionRows = 3;
inline constexpr const char* kMissionParent = "Panel/Body/Parent";
inline constexpr const char* kMissionStreak = "StreakAndTime/Streak/Text";
inline constexpr const char* kMissionStreakImage = "StreakAndTime/Streak/Image 2";
inline constexpr const char* kMissionTimeText = "StreakAndTime/Time/Text";
inline constexpr const char* kMissionTimeValue = "StreakAndTime/Time/Value";
// Below one mission row.
inline constexpr const char* kMissionTitle = "Title";
inline constexpr const char* kMissionTitleText = "Title/Text";
inline constexpr const char* kMissionReward = "Reward";
inline constexpr const char* kMissionRewardValue = "Reward/Value";
inline constexpr const char* kMissionValue = "Value";
inline constexpr const char* kMissionValueText = "Value/Text";
inline constexpr const char* kMissionDone = "Done";

// Below the save notice's node.
inline constexpr const char* kNoticePanel = "Panel";
inline constexpr const char* kNoticeText = "Text";  // below kNoticePanel

// Each sub-menu's way back, below its screen.
inline constexpr const char* kBack = "Back";
inline constexpr const char* kBrightnessContinue = "Panel/Continue";
}  // namespace below

// The sounds the code plays by name (AudioManager::Play), as their catalogue names them.
namespace sound_names {
inline constexpr const char* kOpenDoor = "Open Door";
inline constexpr const char* kCloseDoor = "Close Door";
inline constexpr const char* kUnlock = "Unlock";
inline constexpr const char* kLocker = "Locker";
inline constexpr const char* kPlayerHit = "Player hit";
inline constexpr const char* kDying = "Dying";
inline constexpr const char* kLevelRunMusic = "Level Run Music";
// Level Run's crowd screams from its template's own sources; the name only finds the caption.
inline constexpr const char* kLevelRunScreams = "Level Run Screams";
inline constexpr const char* kHeartbeat = "Heartbeat";

// Each entity's own positional sounds, looked up in its template's sound list; the entity
// loaders refuse a template that lacks one.
inline constexpr const char* kBacteriaAttack = "Bacteria Attack";
inline constexpr const char* kSmilerIdle = "Smiler Idle";
inline constexpr const char* kSmilerAttack = "Smiler Attack";
inline constexpr const char* kLurkerSighting = "Lurker Sighting";
inline constexpr const char* kLurkerIdle = "Lurker Idle";
inline constexpr const char* kLurkerAttack = "Lurker Attack";
inline constexpr const char* kSkinStealerIdle = "SkinStealer Idle";
inline constexpr const char* kSkinStealerAttack = "SkinStealer Attack";
}  // namespace sound_names

}  // namespace quarnel
