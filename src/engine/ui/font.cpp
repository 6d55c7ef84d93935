/*
 * Reads TrueType files through stb_truetype and answers metric, kerning and bitmap queries from
 * them. Callers get a scale from ScaleForEm, look up a glyph index, then pass both to the
 * measuring and rendering calls. Fonts keeps one process-wide set of two faces, loaded on demand,
 * and substitutes an empty or regular face when a file fails to load.
 */
#include "engine/ui/font.h"

#include <fstream>
#include <iterator>

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include "engine/core/log.h"

namespace engine {

struct Font::Info {
  stbtt_fontinfo font{};
};

namespace {
// Ids start at 1 and are not reused, so a face reloaded after SetFolder cannot match cache entries
// of the old one.
uint32_t NextFontId() {
  static uint32_t next = 1;
  return next++;
}
}  // namespace

Font::Font() : info_(std::make_unique<Info>()), id_(NextFontId()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::Empty() { return std::unique_ptr<Font>(new Font()); }

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + file.string();
    return nullptr;
  }
  std::unique_ptr<Font> f(new Font());
  // stb_truetype keeps pointing into these bytes instead of copying them, so data_ must stay
  // unchanged for as long as the font is used.
  f->data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file has no header to inspect, so it takes the same error path as a file that is not
  // a font.
  const int offset = f->data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(f->data_.data(), 0);
  if (offset < 0 || !stbtt_InitFont(&f->info_->font, f->data_.data(), offset)) {
    if (error) *error = file.string() + " is not a TrueType font";
    return nullptr;
  }
  stbtt_GetFontVMetrics(&f->info_->font, &f->ascent_, &f->descent_, &f->lineGap_);
  f->hasKerning_ = f->info_->font.kern != 0 || f->info_->font.gpos != 0;
  f->available_ = true;
  return f;
}

float Font::ScaleForEm(float emPixels) const {
  if (!available_ || emPixels <= 0) return 0.f;
  return stbtt_ScaleForMappingEmToPixels(&info_->font, emPixels);
}

int Font::GlyphIndex(uint32_t codepoint) const {
  if (!available_) return 0;
  auto it = glyphIndex_.find(codepoint);
  if (it != glyphIndex_.end()) return it->second;
  const int g = stbtt_FindGlyphIndex(&info_->font, static_cast<int>(codepoint));
  // Misses are cached too, as index 0, so an absent character costs one table search.
  glyphIndex_.emplace(codepoint, g);
  return g;
}

float Font::Advance(int glyph, float scale) const {
  if (!available_) return 0.f;
  int advance = 0, bearing = 0;
  stbtt_GetGlyphHMetrics(&info_->font, glyph, &advance, &bearing);
  return advance * scale;
}

float Font::Kerning(int left, int right, float scale) const {
  if (!available_ || !hasKerning_) return 0.f;
  return stbtt_GetGlyphKernAdvance(&info_->font, left, right) * scale;
}

GlyphBitmap Font::Render(int glyph, float scale) const {
  GlyphBitmap out;
  if (!available_ || scale <= 0) return out;
  int x0, y0, x1, y1;
  stbtt_GetGlyphBitmapBox(&info_->font, glyph, scale, scale, &x0, &y0, &x1, &y1);
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.offsetX = x0;
  out.offsetY = y0;
  // Glyphs without an outline, such as the space, have an empty box; they return no pixels but
  // still have an advance.
  if (out.width <= 0 || out.height <= 0) {
    out.width = out.height = 0;
    return out;
  }
  out.coverage.resize(static_cast<size_t>(out.width) * out.height);
  // The third size argument is the row stride; it equals the width because rows are packed without
  // padding.
  stbtt_MakeGlyphBitmap(&info_->font, out.coverage.data(), out.width, out.height, out.width, scale, scale, glyph);
  return out;
}

// ---- the UI's faces

namespace {

struct FontSet {
  std::filesystem::path folder = Fonts::kDefaultFolder;
  std::unique_ptr<Font> regular, bold;
  bool boldTried = false;
};

FontSet& Set() {
  static FontSet set;
  return set;
}

std::unique_ptr<Font> LoadFace(const char* file) {
  const auto path = Set().folder / file;
  std::string error;
  if (auto f = Font::Load(path, &error)) return f;
  Log::Error("UI text: font " + path.string() + " unavailable (" + error +
             "); texts show empty. Install the Debian package fonts-dejavu-core.");
  return nullptr;
}

}  // namespace

const Font& Fonts::Regular() {
  FontSet& s = Set();
  if (!s.regular) {
    s.regular = LoadFace(kRegularFile);
    // Storing the empty face makes the failure stick, so the error is logged once and not on every
    // call.
    if (!s.regular) s.regular = Font::Empty();
  }
  return *s.regular;
}

const Font& Fonts::Bold() {
  FontSet& s = Set();
  // boldTried remembers a failed attempt, so later calls go straight to the regular face without
  // touching the disk.
  if (!s.bold && !s.boldTried) {
    s.boldTried = true;
    // One error is enough when the whole package is missing.
    if (Regular().available()) s.bold = LoadFace(kBoldFile);
  }
  return s.bold ? *s.bold : Regular();
}

void Fonts::SetFolder(const std::filesystem::path& folder) {
  FontSet& s = Set();
  s.folder = folder;
  // Destroys the faces, so references obtained earlier from Regular() or Bold() must not be used
  // afterwards.
  s.regular.reset();
  s.bold.reset();
  s.boldTried = false;
}

const std::filesystem::path& Fonts::folder() { return Set().folder; }

}  // namespace engine
