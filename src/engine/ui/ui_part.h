#pragma once
// The common base of the UI's components, so the layout walk sorts a node's components with
// one cast each instead of one per type (layout runs every frame over every shown UI node).
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/component.h"

namespace engine {

enum class UiPartKind { RectTransform, Canvas, PanelGroup, RectMask, Image, Text, Control, DeviceVisibility, Other };

class UiPart : public Component {
 public:
  virtual UiPartKind uiKind() const { return UiPartKind::Other; }
  // A digest of the fields that place or gate what this part's node shows: the UI system lays
  // out again only when one of these, the tree or the screen changed since the last layout.
  virtual uint64_t LayoutKey() const { return 0; }

 protected:
  // FNV-style mixing: each step is a bijection of the running value, so a single field that
  // changes always changes the key.
  static uint64_t MixKey(uint64_t h, uint64_t word) { return (h ^ word) * 0x100000001b3ull; }
  static uint64_t MixKey(uint64_t h, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return MixKey(h, uint64_t{bits});
  }
  static uint64_t MixKey(uint64_t h, Vec2 v) { return MixKey(MixKey(h, v.x), v.y); }
  static uint64_t MixKey(uint64_t h, const std::string& s) {
    for (unsigned char c : s) h = MixKey(h, uint64_t{c});
    return MixKey(h, uint64_t{s.size()});
  }
  static constexpr uint64_t kKeySeed = 0xcbf29ce484222325ull;
};

}  // namespace engine
