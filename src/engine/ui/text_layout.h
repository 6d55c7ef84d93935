#pragma once
// Lays out UTF-8 text in a box: word wrapping, explicit line breaks, kerning, alignment.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Font;

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct LaidOutGlyph {
  int glyph = 0;
  Vec2 pen{0.f};  // pixels from the box's top left to the glyph's origin on its baseline
};

struct TextLayout {
  std::vector<LaidOutGlyph> glyphs;  // spaces and line breaks are left out
  int lineCount = 0;
  Vec2 extent{0.f};  // widest line and total height, pixels
};

// Codepoints of UTF-8 text; malformed bytes read as U+FFFD, one per byte.
std::u32string DecodeUtf8(std::string_view text);

// `box` in pixels; with `wrap` lines break at spaces (or inside a word too long for a line)
// to fit the box width. `lineSpacing` multiplies the font's line height.
void LayoutText(const Font& font, float emPixels, std::string_view text, Vec2 box, bool wrap, float lineSpacing,
                TextAlign align, TextLayout& out);

}  // namespace engine
