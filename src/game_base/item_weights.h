#pragma once
// How likely each item of a level is to appear, given what the player already carries: items
// the player has enough of become rare.
#include <vector>

#include "records/content_model.h"

namespace quarnel {

struct InventoryCounts {
  int galacticSlushies = 0;
  int almondWater = 0;
  int batteries = 0;
  int keys = 0;
  bool flashlight = false;
};

// One weight per entry of `items`, in order.
std::vector<int> ItemSpawnWeights(const std::vector<ItemSpawnrate>& items, const InventoryCounts& held, float playtimeSeconds);

}  // namespace quarnel
