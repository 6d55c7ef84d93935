/*
 * Packs white shapes, with their coverage in alpha, into one RGBA image that grows downwards. The
 * constructor places the icons, disc and white block first, then marks where the glyph area
 * begins. Glyphs are baked below that mark on request, and when no room is left only that area is
 * cleared and refilled. A reset therefore invalidates glyph regions and references handed out
 * earlier, while the other regions stay put. Growth, blits and resets all raise the texture
 * revision.
 */
#include "engine/ui/ui_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/ui_icons.h"

namespace engine {

namespace {

constexpr int kPadding = 1;  // transparent gap so bilinear sampling never bleeds a neighbour

uint32_t NextTextureId() {
  static uint32_t next = 1000;  // 0 is the renderer's white; keep clear of other users' small ids
  return next++;
}

// The icon set is the same for every scene, so it is painted once per process.
const std::vector<std::pair<std::string, std::vector<uint8_t>>>& PaintedIcons() {
  static const auto icons = [] {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
    for (auto& name : UiIcons::Names()) out.emplace_back(name, UiIcons::Paint(name, UiAtlas::kIconPixels));
    return out;
  }();
  return icons;
}

}  // namespace

UiAtlas::UiAtlas() {
  texture_.id = NextTextureId();
  texture_.width = kWidth;
  texture_.height = 1024;
  texture_.rgba.assign(static_cast<size_t>(texture_.width) * texture_.height * 4, 0);
  // Empty texels are white too, so filtering between a covered and an empty texel changes only
  // alpha and leaves no dark fringe.
  for (size_t i = 0; i < texture_.rgba.size(); i += 4) texture_.rgba[i] = texture_.rgba[i + 1] = texture_.rgba[i + 2] = 255;

  for (auto& [name, coverage] : PaintedIcons()) {
    auto r = Allocate(kIconPixels, kIconPixels);
    Blit(*r, coverage.data());
    icons_[name] = *r;
  }
  const int d = kDiscRadius * 2;
  std::vector<uint8_t> disc(static_cast<size_t>(d) * d);
  for (int y = 0; y < d; ++y)
    for (int x = 0; x < d; ++x) {
      // Distance is taken from the pixel's centre, which gives an edge one pixel wide: at 31.5
      // coverage is full, at 32 it is half (127), at 32.5 it is zero.
      const float dist = std::hypot(x + 0.5f - kDiscRadius, y + 0.5f - kDiscRadius);
      disc[static_cast<size_t>(y) * d + x] = static_cast<uint8_t>(std::clamp(kDiscRadius - dist + 0.5f, 0.f, 1.f) * 255.f);
    }
  disc_ = *Allocate(d, d);
  Blit(disc_, disc.data());
  std::vector<uint8_t> white(8 * 8, 255);
  white_ = *Allocate(8, 8);
  Blit(white_, white.data());
  // Later shelves hold glyphs only.
  glyphAreaTop_ = nextShelfY_;
  texture_.revision = 1;
}

const UiAtlas::Region* UiAtlas::Icon(const std::string& name) const {
  auto it = icons_.find(name);
  return it == icons_.end() ? nullptr : &it->second;
}

std::optional<UiAtlas::Region> UiAtlas::Allocate(int w, int h) {
  const int pw = w + kPadding, ph = h + kPadding;
  if (pw > kWidth) return std::nullopt;
  // The first shelf that fits wins, provided the padded item fills at least three quarters of its
  // height: a shelf of 20 takes heights 15 to 20, while 14 goes elsewhere.
  for (auto& s : shelves_)
    if (ph <= s.h && s.x + pw <= kWidth && ph * 4 >= s.h * 3) {  // a shelf not much taller than the item
      Region r{s.x, s.y, w, h};
      s.x += pw;
      return r;
    }
  // Height doubles from 1024 to 2048 and 4096 at most; after that the caller gets nullopt.
  while (nextShelfY_ + ph > texture_.height) {
    if (texture_.height * 2 > kMaxHeight) return std::nullopt;
    // Rows keep their place when the image grows downwards, so earlier regions stay valid.
    texture_.height *= 2;
    const size_t oldSize = texture_.rgba.size();
    texture_.rgba.resize(static_cast<size_t>(texture_.width) * texture_.height * 4, 0);
    for (size_t i = oldSize; i < texture_.rgba.size(); i += 4) texture_.rgba[i] = texture_.rgba[i + 1] = texture_.rgba[i + 2] = 255;
    ++texture_.revision;
  }
  shelves_.push_back({nextShelfY_, ph, pw});
  Region r{0, nextShelfY_, w, h};
  nextShelfY_ += ph;
  return r;
}

// Coverage holds r.w * r.h bytes with no row padding. Only alpha is written, as the colour
// channels are already white.
void UiAtlas::Blit(const Region& r, const uint8_t* coverage) {
  for (int y = 0; y < r.h; ++y) {
    uint8_t* row = &texture_.rgba[(static_cast<size_t>(r.y + y) * texture_.width + r.x) * 4];
    for (int x = 0; x < r.w; ++x) row[x * 4 + 3] = coverage[static_cast<size_t>(y) * r.w + x];
  }
  ++texture_.revision;
}

void UiAtlas::ResetGlyphs() {
  ++glyphResets_;
  glyphs_.clear();
  // Shelves from the glyph mark down are dropped together with the cache, so no cached glyph can
  // point at space that is handed out again.
  std::erase_if(shelves_, [this](const Shelf& s) { return s.y >= glyphAreaTop_; });
  nextShelfY_ = glyphAreaTop_;
  const size_t from = static_cast<size_t>(glyphAreaTop_) * texture_.width * 4;
  for (size_t i = from; i < texture_.rgba.size(); i += 4) texture_.rgba[i + 3] = 0;
  ++texture_.revision;
}

const UiAtlas::Glyph& UiAtlas::GlyphFor(const Font& font, float emPixels, int glyph) {
  // The size gets 12 bits of the key, between the glyph's low 32 bits and the font id from bit 44
  // up. The clamp to 4095 keeps it from spilling into the font id.
  const uint32_t em = static_cast<uint32_t>(std::clamp(emPixels, 0.f, 4095.f));
  const uint64_t key = (uint64_t(font.id()) << 44) | (uint64_t(em) << 32) | uint32_t(glyph);
  if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
  GlyphBitmap bmp = font.Render(glyph, font.ScaleForEm(float(em)));
  Glyph g;
  g.offsetX = bmp.offsetX;
  g.offsetY = bmp.offsetY;
  if (bmp.width > 0) {
    auto r = Allocate(bmp.width, bmp.height);
    // One retry after a reset; a bitmap that still does not fit is cached with an empty region,
    // just like a blank glyph, and the drawing code skips it.
    if (!r) {
      ResetGlyphs();
      r = Allocate(bmp.width, bmp.height);
    }
    if (r) {
      Blit(*r, bmp.coverage.data());
      g.region = *r;
    }
  }
  return glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
