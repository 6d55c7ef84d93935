/*
 * Turns UTF-8 text into positioned glyphs: it decodes codepoints, measures each into an item, cuts
 * the items into lines and then places them by alignment. Lines are index ranges over one item
 * array, so breaking and placing use the same advances and kerning. The result replaces the
 * contents of the caller's layout object.
 */
#include "engine/ui/text_layout.h"

#include <cmath>

#include "engine/ui/font.h"

namespace engine {

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      cp = b & 0x1F, extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      cp = b & 0x0F, extra = 2;
    } else if ((b & 0xF8) == 0xF0) {
      cp = b & 0x07, extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The last continuation byte must exist; a sequence cut short by the end of the string fails
    // here, before the loop could read past it.
    bool ok = i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms and surrogates are as malformed as a broken sequence.
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      // Skipping one byte lets decoding resume inside the bad sequence: E2 82 41 gives U+FFFD,
      // U+FFFD, then 'A'.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += 1 + extra;
  }
  return out;
}

namespace {

// Where a line may break; a no-break space (U+00A0) is deliberately not one.
bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

struct Item {
  char32_t cp;
  int glyph;
  float advance;
};

}  // namespace

void LayoutText(const Font& font, float emPixels, std::string_view text, Vec2 box, bool wrap, float lineSpacing,
                TextAlign align, TextLayout& out) {
  out.glyphs.clear();
  out.lineCount = 0;
  out.extent = Vec2(0.f);
  const float scale = font.ScaleForEm(emPixels);
  const std::u32string cps = DecodeUtf8(text);

  std::vector<Item> items;
  items.reserve(cps.size());
  for (char32_t c : cps) {
    if (c == U'\r') continue;
    // A newline stays in the list as a zero-width item so the line breaker can see it; a tab is
    // measured as a single space.
    const int g = (c == U'\n') ? 0 : font.GlyphIndex(c == U'\t' ? U' ' : c);
    items.push_back({c, g, c == U'\n' ? 0.f : font.Advance(g, scale)});
  }

  // Break into lines [begin, end).
  struct Line {
    size_t begin, end;
  };
  std::vector<Line> lines;
  const float maxWidth = wrap && box.x > 0 ? box.x : INFINITY;
  auto widthOf = [&](size_t a, size_t b) {
    float w = 0;
    for (size_t k = a; k < b; ++k) w += items[k].advance + (k > a ? font.Kerning(items[k - 1].glyph, items[k].glyph, scale) : 0.f);
    return w;
  };
  // lastBreak is the index just after the latest space on this line, or npos when the line has
  // none yet.
  size_t start = 0, lastBreak = std::string::npos;
  float x = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.cp == U'\n') {
      lines.push_back({start, i});
      start = i + 1;
      x = 0;
      lastBreak = std::string::npos;
      continue;
    }
    const bool space = IsSpace(it.cp);
    float w = it.advance + (i > start ? font.Kerning(items[i - 1].glyph, it.glyph, scale) : 0.f);
    // Spaces never force a break, so they may hang past the edge. Requiring i > start gives each
    // wrapped line at least one item, even when a glyph is wider than the box.
    if (!space && i > start && x + w > maxWidth) {
      if (lastBreak != std::string::npos && lastBreak > start && lastBreak <= i) {
        lines.push_back({start, lastBreak});
        start = lastBreak;
        // The part of the word already passed moves to the new line. With advances of 10, no
        // kerning and width 45, "aa bb" overflows at the last b: the first line ends after the
        // space and x restarts at 10.
        x = widthOf(start, i);
      } else {
        lines.push_back({start, i});
        start = i;
        x = 0;
      }
      lastBreak = std::string::npos;
      // When the new line starts at this very item, it has no left neighbour any more and its
      // kerning must go.
      w = it.advance + (i > start ? font.Kerning(items[i - 1].glyph, it.glyph, scale) : 0.f);
    }
    x += w;
    if (space) lastBreak = i + 1;
  }
  // The remainder is pushed even when empty, so empty text counts as one line and a trailing
  // newline adds a blank one.
  lines.push_back({start, items.size()});

  const float ascent = font.Ascent(scale);
  const float lineHeight = font.LineHeight(scale) * lineSpacing;
  const float blockHeight = lines.empty() ? 0.f : lineHeight * float(lines.size() - 1) + (ascent - font.Descent(scale));
  // The enum runs in rows of three: BottomLeft is 6, which gives column 0 and row 2.
  const int column = static_cast<int>(align) % 3, row = static_cast<int>(align) / 3;
  const float top = row == 0 ? 0.f : row == 1 ? (box.y - blockHeight) * 0.5f : box.y - blockHeight;

  out.lineCount = static_cast<int>(lines.size());
  out.extent.y = blockHeight;
  for (size_t l = 0; l < lines.size(); ++l) {
    // Only wrapped lines drop their leading spaces; after an explicit newline they stay and act as
    // indentation.
    size_t b = lines[l].begin, e = lines[l].end;
    // A wrapped line starts at its first word; spaces at either end do not count for alignment.
    if (l > 0 && items.size() && b > 0 && items[b - 1].cp != U'\n')
      while (b < e && IsSpace(items[b].cp)) ++b;
    size_t visibleEnd = e;
    while (visibleEnd > b && IsSpace(items[visibleEnd - 1].cp)) --visibleEnd;
    const float width = widthOf(b, visibleEnd);
    out.extent.x = std::max(out.extent.x, width);
    const float left = column == 0 ? 0.f : column == 1 ? (box.x - width) * 0.5f : box.x - width;
    const float baseline = top + ascent + lineHeight * float(l);
    float pen = left;
    for (size_t k = b; k < visibleEnd; ++k) {
      if (k > b) pen += font.Kerning(items[k - 1].glyph, items[k].glyph, scale);
      if (!IsSpace(items[k].cp)) out.glyphs.push_back({items[k].glyph, Vec2(pen, baseline)});
      pen += items[k].advance;
    }
  }
}

}  // namespace engine
