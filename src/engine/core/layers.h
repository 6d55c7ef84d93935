#pragma once
// The 32 physics and render layers, by name. One fixed table for the whole game.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

using LayerMask = uint32_t;

namespace Layers {
inline constexpr int kCount = 32;
// Layer number of a name, or -1 when the table has no such layer.
int NameToLayer(std::string_view name);
// Name of a layer number ("" for an unnamed or out-of-range one).
const std::string& LayerToName(int layer);
// Mask of the named layers; an unknown name adds nothing.
LayerMask Mask(std::initializer_list<std::string_view> names);
inline constexpr LayerMask kAll = 0xFFFFFFFFu;
}  // namespace Layers

}  // namespace engine
