#include "game_base/item_weights.h"

#include <algorithm>
#include <cmath>

#include "game_base/item_keys.h"

namespace quarnel {

namespace {
constexpr float kSlushieDelaySeconds = 30.f;  // of play before a galactic slushie may be placed

// Fill factor: 1 when none is held, falling to 0 at the maximum.
float Fill(int count, int maxInInventory) {
  const float r = static_cast<float>(count) / static_cast<float>(maxInInventory);
  if (std::isnan(r)) return 0.f;  // 0 of a maximum of 0
  return r >= 0.f ? 1.f - std::min(r, 1.f) : 1.f;
}
}  // namespace

std::vector<int> ItemSpawnWeights(const std::vector<ItemSpawnrate>& items, const InventoryCounts& held, float playtime) {
  std::vector<int> weights;
  weights.reserve(items.size());
  for (const ItemSpawnrate& e : items) {
    const std::string& ref = e.item->tableEntryReference;
    float factor = 0.f;
    if (e.maxInInventory == 0) {
      factor = 0.f;  // an entry without a maximum never appears
    } else if (ref == item_keys::kGalacticSlushie) {
      factor = playtime < kSlushieDelaySeconds ? 0.f : Fill(held.galacticSlushies, e.maxInInventory);
    } else if (ref == item_keys::kAlmondWater) {
      factor = Fill(held.almondWater, e.maxInInventory);
    } else if (ref == item_keys::kBattery) {
      factor = Fill(held.batteries, e.maxInInventory);
    } else if (ref == item_keys::kKey) {
      factor = Fill(held.keys, e.maxInInventory);
    } else if (ref == item_keys::kFlashlight) {
      factor = held.flashlight ? 0.f : 1.f;
    }
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    weights.push_back(static_cast<int>(std::nearbyint(factor * static_cast<float>(e.spawnrate))));
  }
  return weights;
}

}  // namespace quarnel
