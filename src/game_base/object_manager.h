#pragma once
// Holds the level catalogue for the rest of the game.
#include <vector>

#include "engine/core/component.h"
#include "game_base/manager.h"
#include "records/content_model.h"

namespace quarnel {

class ObjectManager : public Manager<ObjectManager> {
 public:
  static constexpr const char* kName = "ObjectManager";
  std::vector<Level> levels;  // the catalogue, in authored order; never empty
};

}  // namespace quarnel
