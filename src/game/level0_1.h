#pragma once
// "Level 0.1": the machinery halls add nothing to the common game.
#include "game/quarnel_level.h"

namespace quarnel {

class Level0_1 : public QuarnelLevel {
 public:
  void Updating() override {}
  const char* ClassName() const override { return "Level0_1"; }
};

}  // namespace quarnel
