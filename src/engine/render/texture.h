#pragma once
// CPU images and the procedural textures the game's surfaces use, generated at load so nothing
// binary ships. Generation is deterministic: the same name, size and seed give the same bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct Bitmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom, sRGB colour
  Color Pixel(int x, int y) const;  // 0..1 per channel
};

using BitmapPtr = std::shared_ptr<const Bitmap>;

namespace ProceduralTextures {
// "wallpaper", "carpet", "ceiling_tiles", "concrete", "metal", "wood", "grate", "white".
const std::vector<std::string>& Names();
bool Has(const std::string& name);
// Null for an unknown name. `size` is the edge in pixels (a power of two tiles seamlessly).
BitmapPtr Generate(const std::string& name, int size = 256, uint32_t seed = 1);
// Shared, generated once per name at the default size; null for an unknown name.
BitmapPtr Get(const std::string& name);
}  // namespace ProceduralTextures

}  // namespace engine
