#include "game/quarnel_level.h"

#include "engine/core/prefs.h"
#include "engine/core/scene.h"
#include "game/saved_profile.h"

namespace quarnel {

Level QuarnelLevel::level;

float QuarnelLevel::GetSanity() {
  engine::Scene* s = engine::Scene::current();
  engine::Prefs* prefs = s ? s->prefs() : nullptr;
  return prefs ? static_cast<float>(prefs->GetInt(keys::kUpgradeSanity)) : 0.f;
}

}  // namespace quarnel
