#pragma once
// The one texture the UI draws from, so a whole screen is one batch: a white block for plain
// rects, a disc for rounded corners, the icon set, and glyphs baked on demand per font and
// pixel size. White RGB everywhere, coverage in alpha.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "engine/render/ui_draw_list.h"

namespace engine {

class Font;

class UiAtlas {
 public:
  static constexpr int kWidth = 1024;
  static constexpr int kMaxHeight = 4096;
  static constexpr int kIconPixels = 128;
  static constexpr int kDiscRadius = 32;

  struct Region {
    int x = 0, y = 0, w = 0, h = 0;
  };
  struct Glyph {
    Region region;
    int offsetX = 0, offsetY = 0;  // from the pen on the baseline to the top left, pixels
  };

  UiAtlas();
  const UiTexture& texture() const { return texture_; }
  const Region& white() const { return white_; }
  const Region& disc() const { return disc_; }  // 2r x 2r, a disc of radius kDiscRadius
  const Region* Icon(const std::string& name) const;
  // Bakes the glyph the first time it is asked for at that size. When the atlas is full the
  // glyph cache starts over (the texture revision changes).
  const Glyph& GlyphFor(const Font& font, float emPixels, int glyph);
  size_t glyphCount() const { return glyphs_.size(); }
  // Bumped each time the glyph cache starts over, so a draw list built across a reset can
  // tell its earlier glyph regions are stale.
  uint64_t glyphResets() const { return glyphResets_; }

 private:
  std::optional<Region> Allocate(int w, int h);
  void Blit(const Region& r, const uint8_t* coverage);
  void ResetGlyphs();

  UiTexture texture_;
  Region white_, disc_;
  std::unordered_map<std::string, Region> icons_;
  std::unordered_map<uint64_t, Glyph> glyphs_;
  // Shelf packing: rows of the height of their first item, filled left to right.
  struct Shelf {
    int y, h, x;
  };
  std::vector<Shelf> shelves_;
  int glyphAreaTop_ = 0;  // shelves below this line hold glyphs and are dropped on reset
  int nextShelfY_ = 0;
  uint64_t glyphResets_ = 0;
};

}  // namespace engine
