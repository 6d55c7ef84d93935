#pragma once
// CPU images and the procedural textures the game's surfaces use, generated at load so nothing
// binary ships. Generation is deterministic: the same name, size and seed give the same bytes.
#include <cstdint>
#include <filesystem>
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

// The levels of a mipmapped texture: the full image first, then each half the one before (at
// least 1 pixel) down to 1x1.
struct TextureLevels {
  std::vector<Bitmap> levels;
};
using TextureLevelsPtr = std::shared_ptr<const TextureLevels>;

// The smaller levels of `base` (sRGB colour): each texel the mean of the 2x2 below it, taken
// in linear light so thin bright lines fade to the right grey; alpha averaged as it is.
TextureLevels MakeMipLevels(Bitmap base);

namespace ProceduralTextures {
// "wallpaper", "carpet", "ceiling_tiles", "concrete", "metal", "wood", "grate", "white".
const std::vector<std::string>& Names();
bool Has(const std::string& name);
// Null for an unknown name. `size` is the edge in pixels (a power of two tiles seamlessly).
BitmapPtr Generate(const std::string& name, int size = 256, uint32_t seed = 1);
// Shared, generated once per name at the default size; null for an unknown name.
BitmapPtr Get(const std::string& name);
// The same with its mipmap levels (the first level is Get's bitmap).
TextureLevelsPtr GetLevels(const std::string& name);
// Where made textures are kept between runs (see TextureCache); empty: nowhere. Set before the
// first Get.
void SetCacheFolder(const std::filesystem::path& folder);
// Starts making every texture on a worker thread, in the order of `names`, so a Get later only
// waits for what is not done yet. Where threads cannot start, Get makes each at first use.
void MakeInBackground(const std::vector<std::string>& names);
}  // namespace ProceduralTextures

}  // namespace engine
