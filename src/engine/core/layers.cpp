/*
 * Holds one process-wide table of layer names and a collision matrix with one bit mask per layer.
 * The table is built with the engine's defaults on first use, and queries, edits and the reset
 * work on that same instance.
 */
#include "engine/core/layers.h"

#include <array>

namespace engine::Layers {

namespace {

constexpr int kFirstFree = 6;

struct Table {
  std::array<std::string, kCount> names{};
  std::array<LayerMask, kCount> collide{};
  Table() { Reset(); }
  void Reset() {
    names = {};
    names[0] = "Default";
    names[1] = "TransparentFX";
    names[2] = "Ignore Raycast";
    names[4] = "Water";
    names[kUI] = "UI";
    // UI's bit is cleared in each row and then its own row is emptied, which keeps the matrix
    // symmetric.
    collide.fill(kAll & ~Bit(kUI));
    collide[kUI] = 0;
  }
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

int NameToLayer(std::string_view name) {
  const auto& t = table().names;
  for (int i = 0; i < kCount; ++i)
    if (!t[i].empty() && t[i] == name) return i;
  return -1;
}

const std::string& LayerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer >= kCount) return empty;
  return table().names[layer];
}

LayerMask Mask(std::initializer_list<std::string_view> names) {
  LayerMask m = 0;
  // An unknown name gives -1, which Bit turns into 0. "Default" and "Water" give 1 | 16 = 17.
  for (auto n : names) m |= Bit(NameToLayer(n));
  return m;
}

bool SetName(int layer, std::string name) {
  if (layer < kFirstFree || layer >= kCount || name.empty()) return false;
  const int existing = NameToLayer(name);
  // Giving a layer the name it already has succeeds; another layer's name is refused, so
  // NameToLayer has one answer.
  if (existing >= 0 && existing != layer) return false;
  table().names[layer] = std::move(name);
  return true;
}

bool DefaultCollide(int a, int b) {
  if (a < 0 || b < 0 || a >= kCount || b >= kCount) return false;
  return (table().collide[a] & Bit(b)) != 0;
}

void SetDefaultCollide(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= kCount || b >= kCount) return;
  auto& m = table().collide;
  if (collide) {
    m[a] |= Bit(b);
    m[b] |= Bit(a);
  } else {
    m[a] &= ~Bit(b);
    m[b] &= ~Bit(a);
  }
}

void ResetToEngineDefaults() { table().Reset(); }

}  // namespace engine::Layers
