/*
 * Holds a label's string and rebuilds its glyph layout only when the text version, font, pixel
 * size or box settings differ from those of the last build.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/font.h"

namespace engine {

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  // The layout key compares this counter instead of the string, so a change without the increment
  // would keep showing the old layout.
  ++textVersion_;
}

const Font& Text::font() const { return bold ? Fonts::Bold() : Fonts::Regular(); }

float Text::emPixels(float canvasScale) const {
  // Whole pixel sizes keep glyphs crisp and the glyph cache small.
  const float px = std::round(fontSize * canvasScale);
  return std::isfinite(px) ? std::clamp(px, 0.f, 512.f) : 0.f;
}

const TextLayout& Text::Layout(Vec2 box, float canvasScale) {
  const Font& f = font();
  Key key{textVersion_, f.id(), emPixels(canvasScale), lineSpacing, box, wrap, alignment};
  if (!(key == key_)) {
    key_ = key;
    LayoutText(f, key.em, text_, box, wrap, lineSpacing, alignment, layout_);
  }
  return layout_;
}

}  // namespace engine
