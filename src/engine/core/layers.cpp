#include "engine/core/layers.h"

#include <array>

namespace engine::Layers {

namespace {
const std::array<std::string, kCount>& Table() {
  static const std::array<std::string, kCount> names = [] {
    std::array<std::string, kCount> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[6] = "Room";
    n[7] = "Object";
    n[8] = "Entrance";
    n[9] = "Trigger Collider";
    n[10] = "Player";
    n[11] = "Entity";
    return n;
  }();
  return names;
}
}  // namespace

int NameToLayer(std::string_view name) {
  const auto& t = Table();
  for (int i = 0; i < kCount; ++i)
    if (!t[i].empty() && t[i] == name) return i;
  return -1;
}

const std::string& LayerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return Table()[layer];
}

LayerMask Mask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  for (auto n : names) {
    int l = NameToLayer(n);
    if (l >= 0) m |= 1u << l;
  }
  return m;
}

}  // namespace engine::Layers
