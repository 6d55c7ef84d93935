/*
 * Takes the base sanity from the saved sanity upgrade on each call; without a current scene it is
 * 0.
 */
#include "game/quarnel_level.h"

#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "game_base/profile_keys.h"

namespace quarnel {

Level QuarnelLevel::level;

float QuarnelLevel::GetSanity() {
  engine::Scene* s = engine::Scene::current();
  return s ? static_cast<float>(s->prefs().GetInt(keys::kUpgradeSanity)) : 0.f;
}

}  // namespace quarnel
