/*
 * Builds row paths by child index: 2 gives kSettingsList plus "/#2".
 */
#include "game_base/scene_names.h"

namespace quarnel {

std::string scene_paths::SettingsRow(int index) { return std::string(kSettingsList) + "/#" + std::to_string(index); }

}  // namespace quarnel
