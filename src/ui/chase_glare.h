#pragma once
// The chase's white haze over the entity effect ("GUI/EntityEffect/ChaseGlare", made by the
// screens at start). It follows the live "Level Run" crowd every frame, growing as it closes
// (LevelRun::ShownGlare), and is clear whenever there is none (between games and in the other
// levels the crowd is deleted) or the game stands still (the death screen and the pause menu
// stay readable). Players who asked for fewer flashes get it gentler, as the entity effect.
#include "engine/core/component.h"

namespace engine {
class Scene;
}

namespace quarnel {

class ChaseGlare : public engine::Behaviour<ChaseGlare> {
 public:
  void Update() override;

  // Puts the haze over the scene's entity effect, once.
  static void Install(engine::Scene& scene);
};

}  // namespace quarnel
