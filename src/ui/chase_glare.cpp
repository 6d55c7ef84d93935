/*
 * Turns the distance between the player and the chasing crowd into the alpha of a white image;
 * Install builds that image's node once, and Update works the alpha out afresh each frame, so no
 * state is left to reset.
 */
#include "ui/chase_glare.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/image.h"
#include "game/game_manager.h"
#include "game/level_run.h"
#include "game_base/scene_names.h"
#include "player/player_movement.h"
#include "ui/options_manager.h"

namespace quarnel {

void ChaseGlare::Update() {
  auto* image = GetComponent<engine::Image>();
  if (!image) return;
  engine::Node* crowd = LevelRun::levelRunEntities.get();
  const bool playing = GameManager::instance && !GameManager::instance->gamePaused;
  float shown = 0.f;
  // Only the gap along x counts; with no crowd, no player or a paused game, shown stays 0 and the
  // write below clears the haze.
  if (crowd && playing && PlayerMovement::instance)
    shown = LevelRun::ShownGlare(std::fabs(PlayerMovement::instance->node().position().x - crowd->position().x));
  const engine::Color white(1.f, 1.f, 1.f, 1.f);
  image->color = engine::Color(1.f, 1.f, 1.f, OptionsManager::EffectAlpha(white, shown));
}

void ChaseGlare::Install(engine::Scene& scene) {
  engine::Node* effect = scene.Find(scene_paths::kEntityEffect);
  // The path looked up here must keep matching the node name created below, or a second call would
  // stack another haze.
  if (!effect || scene.Find(scene_paths::kChaseGlare)) return;
  // A UI node without a rect fills its parent: the haze covers the screen as the effect does.
  engine::Node* glare = scene.CreateNode("ChaseGlare", effect);
  auto* image = glare->AddComponent<engine::Image>();
  image->color = engine::Color(1.f, 1.f, 1.f, 0.f);
  // The image spans its parent, so as a raycast target it could take presses meant for controls
  // beneath it.
  image->raycastTarget = false;
  glare->AddComponent<ChaseGlare>();
}

}  // namespace quarnel
