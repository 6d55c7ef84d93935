#pragma once
// Turns an entity's head toward the player while the entity sees them: every frame it hands the
// body's animator the player's head as a look target, switched on by `entitySeesPlayer`. It
// only reads the entity; nothing of the entity's behaviour depends on it.
#include "engine/core/component.h"

namespace quarnel {

class EntityLook : public engine::Behaviour<EntityLook> {
 public:
  float eyeHeightUnits = 1.6f;  // above the player's feet: where the creature looks
  void Update() override;
  std::string TypeName() const override { return "EntityLook"; }
};

}  // namespace quarnel
