// Building the UI's draw list: every shown element in layout order, as textured quads from the
// one atlas, split into commands only where the clip rect changes.
#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/image.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Appends quads to one list and opens a new command only when a visible quad arrives under a
// different clip. The list must be empty at the start, and Command() must run before indices are
// added, since firstIndex is the index count at that moment.
class Batcher {
 public:
  Batcher(UiDrawList& list, const UiTexture& texture) : list_(list), texture_(texture) {}

  // Only remembered here: the command waits for the next quad that passes the tests in Quad, so
  // elements clipped away entirely do not split a batch.
  void SetClip(const UiRect& clip) { clip_ = clip; }
  // uv in atlas pixels; normalised once the atlas has stopped growing for this list.
  void Quad(Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, const Color& c) {
    // Stops empty quads before Command() could open a command without indices; a fill of 0 and the
    // collapsed strips of RoundedRect rely on this.
    if (p1.x <= p0.x || p1.y <= p0.y) return;
    // Only a quad wholly outside is dropped; one across the edge is emitted whole and left to its
    // command's clip rect.
    if (p1.x <= clip_.min.x || p0.x >= clip_.max.x || p1.y <= clip_.min.y || p0.y >= clip_.max.y) return;
    Command();
    const auto base = static_cast<uint32_t>(list_.vertices.size());
    list_.vertices.resize(base + 4);
    UiVertex* v = &list_.vertices[base];
    v[0] = {p0, uv0, c};
    v[1] = {Vec2(p1.x, p0.y), Vec2(uv1.x, uv0.y), c};
    v[2] = {p1, uv1, c};
    v[3] = {Vec2(p0.x, p1.y), Vec2(uv0.x, uv1.y), c};
    const size_t at = list_.indices.size();
    list_.indices.resize(at + 6);
    uint32_t* i = &list_.indices[at];
    // Two triangles sharing the diagonal from top left to bottom right. Indices count from the
    // start of the whole list, not of the command.
    i[0] = base, i[1] = base + 1, i[2] = base + 2, i[3] = base, i[4] = base + 2, i[5] = base + 3;
    list_.commands.back().indexCount += 6;
  }

 private:
  void Command() {
    const Vec4 clip = clip_ == kNoClip ? Vec4(0, 0, 1e9f, 1e9f)
                                       : Vec4(clip_.min.x, clip_.min.y, clip_.width(), clip_.height());
    if (!list_.commands.empty() && list_.commands.back().clip == clip) return;
    UiDrawCommand cmd;
    cmd.texture = texture_.id;
    cmd.firstIndex = static_cast<uint32_t>(list_.indices.size());
    cmd.clip = clip;
    list_.commands.push_back(cmd);
  }
  UiDrawList& list_;
  const UiTexture& texture_;
  UiRect clip_ = kNoClip;
};

Vec2 Center(const UiAtlas::Region& r) { return Vec2(r.x + r.w * 0.5f, r.y + r.h * 0.5f); }

void PlainRect(Batcher& b, const UiAtlas& atlas, UiRect r, const Color& c) {
  const Vec2 uv = Center(atlas.white());
  b.Quad(r.min, r.max, uv, uv, c);
}

// Nine quads: corners from the atlas disc, edges and middle stretched from its centre lines.
void RoundedRect(Batcher& b, const UiAtlas& atlas, UiRect r, float radius, const Color& c) {
  // A radius over half the shorter side would make the corners overlap: a 100 x 20 rect with
  // radius 30 gets 10, and its middle row shrinks to nothing.
  radius = std::min({radius, r.width() * 0.5f, r.height() * 0.5f});
  if (radius < 0.5f) return PlainRect(b, atlas, r, c);
  const UiAtlas::Region& d = atlas.disc();
  const float xs[4] = {r.min.x, r.min.x + radius, r.max.x - radius, r.max.x};
  const float ys[4] = {r.min.y, r.min.y + radius, r.max.y - radius, r.max.y};
  // Both middle entries are the disc's centre line, so edge quads repeat one line of texels and
  // stay solid however long they are.
  const float us[4] = {float(d.x), d.x + d.w * 0.5f, d.x + d.w * 0.5f, float(d.x + d.w)};
  const float vs[4] = {float(d.y), d.y + d.h * 0.5f, d.y + d.h * 0.5f, float(d.y + d.h)};
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) b.Quad({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, c);
}

void DrawImage(Batcher& b, UiAtlas& atlas, const UiElement& e) {
  const Image& img = *e.image;
  Color c = img.color * img.tint();
  c.a *= e.alpha;
  if (c.a <= 0.f) return;
  UiRect r = e.rect;
  const UiAtlas::Region* icon = img.icon.empty() ? nullptr : atlas.Icon(img.icon);
  if (!img.icon.empty() && !icon) return;  // an unknown icon was reported at load; draw nothing
  // Icons are painted in square cells, so the largest centred square keeps their shape: in a 200 x
  // 80 rect it is 80 wide and starts 60 in.
  if (icon && img.preserveAspect) {
    const float side = std::min(r.width(), r.height());
    const Vec2 c0 = r.center() - Vec2(side * 0.5f);
    r = {c0, c0 + Vec2(side)};
  }
  // std::clamp lets NaN through, hence the finite test first; NaN and infinity both count as 0.
  const float fill = std::clamp(std::isfinite(img.fillAmount) ? img.fillAmount : 0.f, 0.f, 1.f);
  Vec2 t0(0.f), t1(1.f);  // the visible part of the image, 0..1 from its top left
  // Horizontal keeps the left part, vertical the bottom: a vertical fill of 0.25 sets t0.y to
  // 0.75, leaving the lowest quarter.
  if (img.fillMethod == ImageFill::Horizontal) t1.x = fill;
  else if (img.fillMethod == ImageFill::Vertical) t0.y = 1.f - fill;
  const UiRect part{r.min + r.size() * t0, r.min + r.size() * t1};
  if (icon) {
    // Cropping the uv by the same fractions cuts the icon off instead of squeezing it into the
    // smaller quad.
    const Vec2 o(icon->x, icon->y), s(icon->w, icon->h);
    b.Quad(part.min, part.max, o + s * t0, o + s * t1, c);
  } else if (img.cornerRadius > 0.f) {
    // The rounding goes on the filled part, so a half-full bar has round corners at both ends.
    RoundedRect(b, atlas, part, img.cornerRadius * e.scale, c);
  } else {
    PlainRect(b, atlas, part, c);
  }
}

void DrawText(Batcher& b, UiAtlas& atlas, const UiElement& e) {
  Text& text = *e.text;
  Color c = text.color;
  c.a *= e.alpha;
  if (c.a <= 0.f || text.text().empty()) return;
  const TextLayout& layout = text.Layout(e.rect.size(), e.scale);
  const Font& font = text.font();
  const float em = text.emPixels(e.scale);
  // Whole-pixel glyph origins keep small text sharp.
  const Vec2 origin = glm::round(e.rect.min);
  for (const LaidOutGlyph& g : layout.glyphs) {
    const UiAtlas::Glyph& gl = atlas.GlyphFor(font, em, g.glyph);
    if (gl.region.w == 0) continue;
    // Origin and pen are rounded apart, so glyph spacing does not shift with the rect's fraction:
    // 10.4 and 5.4 give 10 + 5 = 15.
    const Vec2 p0 = origin + glm::round(g.pen) + Vec2(gl.offsetX, gl.offsetY);
    const Vec2 uv0(gl.region.x, gl.region.y);
    b.Quad(p0, p0 + Vec2(gl.region.w, gl.region.h), uv0, uv0 + Vec2(gl.region.w, gl.region.h), c);
  }
}

// The frame lies outside the rect. Top and bottom strips include the corners and the side strips
// stop short of them, so a translucent colour is not blended twice.
void Outline(Batcher& b, const UiAtlas& atlas, UiRect r, float width, const Color& c) {
  PlainRect(b, atlas, {r.min - Vec2(width), Vec2(r.max.x + width, r.min.y)}, c);
  PlainRect(b, atlas, {Vec2(r.min.x - width, r.max.y), r.max + Vec2(width)}, c);
  PlainRect(b, atlas, {Vec2(r.min.x - width, r.min.y), Vec2(r.min.x, r.max.y)}, c);
  PlainRect(b, atlas, {Vec2(r.max.x, r.min.y), Vec2(r.max.x + width, r.max.y)}, c);
}

}  // namespace

// The screen size goes in first because LayoutIfChanged compares it with the last layout. The
// returned list is a member, overwritten by the next call.
const UiDrawList& UiSystem::BuildDrawList(Vec2 screenPixels) {
  SetScreenSize(screenPixels);
  LayoutIfChanged();
  BuildDraw();
  return drawList_;
}

void UiSystem::BuildDraw() {
  // A glyph cache reset halfway through leaves earlier glyphs pointing at cleared space, so the
  // list is built again (the second pass bakes only what this frame shows).
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint64_t resets = atlas_->glyphResets();
    drawList_.Clear();
    Batcher b(drawList_, atlas_->texture());
    const Selectable* focused = focus();
    const UiElement* focusElement = nullptr;
    for (const UiElement& e : elements_) {
      b.SetClip(e.clip);
      if (e.image) DrawImage(b, *atlas_, e);
      if (e.text) DrawText(b, *atlas_, e);
      if (focused && e.control == focused) focusElement = &e;
    }
    // Drawn after all elements so that none covers it, yet still under the focused element's own
    // clip. The width is 5 pixels at scale 1.5 and never below 2.
    if (focusElement && focusElement->blocksRaycasts) {
      b.SetClip(focusElement->clip);
      Outline(b, *atlas_, focusElement->rect, std::max(2.f, std::round(3.f * focusElement->scale)), focusOutline);
    }
    if (atlas_->glyphResets() == resets) break;
  }
  const UiTexture& tex = atlas_->texture();
  const Vec2 inv(1.f / tex.width, 1.f / tex.height);
  for (UiVertex& v : drawList_.vertices) v.uv *= inv;
  if (!drawList_.commands.empty()) drawList_.textures.push_back(&tex);
}

}  // namespace engine
