#pragma once
// Holds the level catalogue for the rest of the game.
#include <vector>

#include "engine/core/component.h"
#include "records/content_model.h"

namespace quarnel {

class ObjectManager : public engine::Behaviour<ObjectManager> {
 public:
  static ObjectManager* instance;
  std::vector<Level> levels;  // the catalogue, in authored order; never empty

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace quarnel
