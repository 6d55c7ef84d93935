#pragma once
// The interaction names the game's code acts on, as content names its items, entrances and
// hiding places (their table entries: the prompt's text, the missions' targets, the item
// weights' keys), each stated once.
namespace quarnel::item_keys {

inline constexpr const char* kAlmondWater = "interactables_item_almond";
inline constexpr const char* kBattery = "interactables_item_battery";
inline constexpr const char* kFlashlight = "interactables_item_flashlight";
inline constexpr const char* kKey = "interactables_item_key";
inline constexpr const char* kGalacticSlushie = "interactables_item_galactic";

inline constexpr const char* kVent = "interactables_interact_vent";
inline constexpr const char* kBlackDoor = "interactables_interact_blackDoor";
inline constexpr const char* kDoorRestart = "interactables_interact_doorRestart";
inline constexpr const char* kLocker = "interactables_interact_locker";

}  // namespace quarnel::item_keys
