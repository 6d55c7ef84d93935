#include "engine/render/texture.h"

#include <stb_perlin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <future>
#include <mutex>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/startup_timeline.h"
#include "engine/render/texture_cache.h"

namespace engine {

// Does no bounds check, so x and y must lie inside the image. Pixel (1, 2) of an image 4 wide
// starts at byte (2 * 4 + 1) * 4 = 36. Values stay in sRGB.
Color Bitmap::Pixel(int x, int y) const {
  const size_t i = (static_cast<size_t>(y) * width + x) * 4;
  return Color(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]) / 255.f;
}

namespace {

// Tileable fractal noise in 0..1: `cells` noise periods across the texture (a power of two).
float Fbm(float u, float v, int cells, int octaves, uint32_t seed) {
  // Each octave doubles the frequency and halves the weight; norm sums the weights, 0.875 for
  // three octaves, so the result does not depend on their number.
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // The lattice wraps after the same number of cells that u and v span, which makes the noise
    // tile. stb_perlin needs a power of two no larger than 256 here, hence the cap.
    const int wrap = std::min(cells << o, 256);
    sum += amp * stb_perlin_noise3_seed(u * wrap, v * wrap, 0.37f * o, wrap, wrap, 0, static_cast<int>(seed + o));
    norm += amp;
    amp *= 0.5f;
  }
  // The factor 1.4 raises contrast: a normalised sum of 0.5 becomes 0.85, and sums beyond about
  // 0.71 either way are clipped.
  return std::clamp(0.5f + 0.5f * sum / norm * 1.4f, 0.f, 1.f);
}

// A cheap hash for per-cell variation (tiles, grain), stable across platforms.
float Hash(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned overflow wraps by definition, so the result is the same everywhere. The low 24 bits
  // are divided by their maximum, giving 0 to 1 inclusive.
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFFFF) / 16777215.f;
}

Vec3 Mix(Vec3 a, Vec3 b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }
// Eased step from 0 at e0 to 1 at e1. The edges may be given in reverse for a falling step:
// Smooth(0.16, 0.12, x) is 1 at 0.12, 0.5 at 0.14 and 0 at 0.16. They must not be equal.
float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3 - 2 * t);
}

using Shader = std::function<Vec3(float u, float v, int size, uint32_t seed)>;

Vec3 Wallpaper(float u, float v, int, uint32_t seed) {
  // Yellowed paper with faint vertical bands and a small repeating diamond print.
  const Vec3 base(0.80f, 0.74f, 0.50f);
  const float band = 0.5f + 0.5f * std::cos(u * 2 * 3.14159265f * 8);
  // du and dv are 0 at the middle of each of the 8 by 8 cells, so their sum grows in
  // diamond-shaped rings around it.
  const float du = std::fabs(std::fmod(u * 8, 1.f) - 0.5f), dv = std::fabs(std::fmod(v * 8, 1.f) - 0.5f);
  const float diamond = Smooth(0.16f, 0.12f, du + dv);
  Vec3 c = base * (0.94f + 0.05f * band) - Vec3(0.06f, 0.07f, 0.05f) * diamond;
  // Age: blotchy stains of brown.
  const float stain = Smooth(0.58f, 0.78f, Fbm(u, v, 2, 4, seed));
  c = Mix(c, Vec3(0.55f, 0.45f, 0.25f), stain * 0.55f);
  c *= 0.92f + 0.08f * Fbm(u, v, 16, 2, seed + 7);
  return c;
}

Vec3 Carpet(float u, float v, int size, uint32_t seed) {
  // Damp beige pile: per-pixel fibre grain over large darker damp patches.
  const int x = static_cast<int>(u * size), y = static_cast<int>(v * size);
  // Grain is taken per pixel and so gets finer as the size grows, while the damp patches keep
  // their share of the image.
  const float grain = Hash(x, y, seed);
  const float damp = Smooth(0.5f, 0.8f, Fbm(u, v, 2, 3, seed + 3));
  Vec3 c(0.62f, 0.55f, 0.40f);
  c *= 0.82f + 0.22f * grain;
  c *= 0.9f + 0.1f * Fbm(u, v, 32, 2, seed + 5);
  return Mix(c, c * Vec3(0.62f, 0.6f, 0.55f), damp);
}

Vec3 CeilingTiles(float u, float v, int size, uint32_t seed) {
  // Two by two drop-ceiling tiles in a thin grey grid, each speckled with pinholes.
  const float tu = u * 2, tv = v * 2;
  const float fu = tu - std::floor(tu), fv = tv - std::floor(tv);
  // Distance to the nearest tile border, in tile widths. At size 256 a tile is 128 pixels, so
  // 0.025 covers three pixels on each side of the border.
  const float edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
  const float tile = Hash(static_cast<uint32_t>(tu), static_cast<uint32_t>(tv), seed);
  Vec3 c = Vec3(0.86f, 0.85f, 0.80f) * (0.95f + 0.05f * tile);
  const int x = static_cast<int>(u * size), y = static_cast<int>(v * size);
  // About 7 percent of pixels exceed 0.93 and become pinholes.
  if (Hash(x, y, seed + 11) > 0.93f) c *= 0.78f;
  c *= 0.94f + 0.06f * Fbm(u, v, 8, 2, seed);
  // Comes last and replaces the colour, so speckles and noise do not show on the grid.
  if (edge < 0.025f) c = Vec3(0.55f, 0.55f, 0.53f);
  else if (edge < 0.04f) c *= 0.85f;  // the shadow line along the grid
  return c;
}

Vec3 Concrete(float u, float v, int size, uint32_t seed) {
  const int x = static_cast<int>(u * size), y = static_cast<int>(v * size);
  // Both weights add up to 1, so n stays in 0..1 and the shade below runs from 0.75 to 1.25.
  float n = 0.6f * Fbm(u, v, 4, 5, seed) + 0.4f * Fbm(u, v, 32, 2, seed + 1);
  Vec3 c = Vec3(0.50f, 0.50f, 0.48f) * (0.75f + 0.5f * n);
  if (Hash(x, y, seed + 2) > 0.985f) c *= 0.55f;  // pores
  return c;
}

Vec3 Metal(float u, float v, int size, uint32_t seed) {
  // Brushed steel: long horizontal streaks, faint blue-grey, with a few darker smudges.
  const int y = static_cast<int>(v * size);
  // The column is fixed at 0, so a whole row shares one hash value and reads as a horizontal
  // streak.
  const float streak = 0.6f * Hash(0, y, seed) + 0.4f * Fbm(u, v, 2, 2, seed + 1);
  Vec3 c = Vec3(0.56f, 0.58f, 0.61f) * (0.88f + 0.16f * streak);
  const float smudge = Smooth(0.62f, 0.8f, Fbm(u, v, 2, 3, seed + 4));
  return Mix(c, c * 0.7f, smudge);
}

Vec3 Wood(float u, float v, int, uint32_t seed) {
  // Dark panelling: vertical boards with warped grain rings.
  const float board = std::floor(u * 4);
  const float warp = Fbm(u, v, 4, 3, seed) * 3.f;
  // Each board spans 18 radians, nearly three rings; the noise bends them and the board number
  // shifts them so neighbours do not line up.
  const float rings = 0.5f + 0.5f * std::sin((u * 4 - board) * 18.f + warp * 6.f + board * 1.7f);
  Vec3 c = Mix(Vec3(0.24f, 0.13f, 0.07f), Vec3(0.36f, 0.20f, 0.10f), rings);
  c *= 0.9f + 0.2f * Hash(static_cast<uint32_t>(board), 0, seed);
  const float fu = u * 4 - board;
  if (fu < 0.015f || fu > 0.985f) c *= 0.45f;  // the seam between boards
  return c;
}

Vec3 Grate(float u, float v, int, uint32_t seed) {
  // Grated floor: a diamond mesh of bars over darkness (the holes stay very dark).
  const float a = u * 8 + v * 8, b = u * 8 - v * 8;
  // Distance to the nearest whole number along each diagonal, so bars run where a or b is an
  // integer. Moving one full image changes both by 8, so the mesh tiles.
  const float fa = std::fabs(a - std::round(a)), fb = std::fabs(b - std::round(b));
  const float bar = std::max(Smooth(0.14f, 0.08f, fa), Smooth(0.14f, 0.08f, fb));
  const Vec3 metal = Vec3(0.42f, 0.40f, 0.37f) * (0.8f + 0.3f * Fbm(u, v, 8, 3, seed));
  return Mix(Vec3(0.04f), metal, bar);
}

Vec3 White(float, float, int, uint32_t) { return Vec3(1.f); }

// Built on first use. The map is sorted by key, so Names lists the surfaces alphabetically.
const std::map<std::string, Shader>& Shaders() {
  static const std::map<std::string, Shader> s = {
      {"wallpaper", Wallpaper}, {"carpet", Carpet}, {"ceiling_tiles", CeilingTiles}, {"concrete", Concrete},
      {"metal", Metal},         {"wood", Wood},     {"grate", Grate},                {"white", White}};
  return s;
}

}  // namespace

TextureLevels MakeMipLevels(Bitmap base) {
  static const std::array<float, 256> toLinear = [] {
    std::array<float, 256> t{};
    for (int i = 0; i < 256; ++i) {
      const float c = i / 255.f;
      t[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return t;
  }();
  const auto toSrgb = [](float l) {
    l = std::clamp(l, 0.f, 1.f);
    const float c = l <= 0.0031308f ? l * 12.92f : 1.055f * std::pow(l, 1.f / 2.4f) - 0.055f;
    return static_cast<uint8_t>(std::lround(c * 255.f));
  };
  TextureLevels out;
  out.levels.push_back(std::move(base));
  while (out.levels.back().width > 1 || out.levels.back().height > 1) {
    const Bitmap& a = out.levels.back();
    Bitmap b;
    b.width = std::max(1, a.width / 2);
    b.height = std::max(1, a.height / 2);
    b.rgba.resize(static_cast<size_t>(b.width) * b.height * 4);
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        // An odd edge (or a side already 1 wide) reads its last texel twice.
        const int x0 = std::min(2 * x, a.width - 1), x1 = std::min(2 * x + 1, a.width - 1);
        const int y0 = std::min(2 * y, a.height - 1), y1 = std::min(2 * y + 1, a.height - 1);
        const uint8_t* p[4] = {&a.rgba[(static_cast<size_t>(y0) * a.width + x0) * 4],
                               &a.rgba[(static_cast<size_t>(y0) * a.width + x1) * 4],
                               &a.rgba[(static_cast<size_t>(y1) * a.width + x0) * 4],
                               &a.rgba[(static_cast<size_t>(y1) * a.width + x1) * 4]};
        uint8_t* q = &b.rgba[(static_cast<size_t>(y) * b.width + x) * 4];
        for (int c = 0; c < 3; ++c)
          q[c] = toSrgb((toLinear[p[0][c]] + toLinear[p[1][c]] + toLinear[p[2][c]] + toLinear[p[3][c]]) * 0.25f);
        q[3] = static_cast<uint8_t>((p[0][3] + p[1][3] + p[2][3] + p[3][3] + 2) / 4);
      }
    out.levels.push_back(std::move(b));
  }
  return out;
}

namespace ProceduralTextures {

const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto& [k, v] : Shaders()) n.push_back(k);
    return n;
  }();
  return names;
}

bool Has(const std::string& name) { return Shaders().count(name) != 0; }

BitmapPtr Generate(const std::string& name, int size, uint32_t seed) {
  auto it = Shaders().find(name);
  if (it == Shaders().end()) return nullptr;
  size = std::clamp(size, 1, 4096);
  StartupTimeline::Span generating("textureGenerate");
  auto img = std::make_shared<Bitmap>();
  img->width = img->height = size;
  img->rgba.resize(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const Vec3 c = glm::clamp(it->second((x + 0.5f) / size, (y + 0.5f) / size, size, seed), Vec3(0.f), Vec3(1.f));
      uint8_t* p = &img->rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
      p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
      p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
      p[3] = 255;
    }
  return img;
}

namespace {

int DefaultSize(const std::string& name) { return name == "white" ? 4 : 256; }

// Each name is made once: by the first Get that asks, or by the background worker; everyone
// else waits on the same future.
struct Store {
  // The generators' table first, so it outlives this store: a worker still making textures
  // when the process ends early (a content error) is joined by this store's destructor.
  Store() { (void)Shaders(); }
  std::mutex mutex;
  std::filesystem::path folder;
  std::map<std::string, std::shared_future<TextureLevelsPtr>> made;
  std::vector<std::future<void>> workers;  // joined when the process ends
  std::vector<std::string> warnings;       // from the workers, for the log on the main thread
};

Store& store() {
  static Store s;
  return s;
}

void Fulfil(std::promise<TextureLevelsPtr>& promise, const std::filesystem::path& folder, const std::string& name,
            bool onWorker) {
  TextureCache::Warn warn;
  if (onWorker)
    warn = [](const std::string& text) {
      Store& s = store();
      std::lock_guard lock(s.mutex);
      s.warnings.push_back(text);
    };
  try {
    promise.set_value(TextureCache(folder, warn).Load(name, DefaultSize(name), 1));
  } catch (...) {
    promise.set_exception(std::current_exception());
  }
}

}  // namespace

TextureLevelsPtr GetLevels(const std::string& name) {
  if (!Has(name)) return nullptr;
  Store& s = store();
  std::shared_future<TextureLevelsPtr> made;
  std::promise<TextureLevelsPtr> promise;
  std::filesystem::path folder;
  bool mine = false;
  {
    std::lock_guard lock(s.mutex);
    auto it = s.made.find(name);
    if (it != s.made.end()) {
      made = it->second;
    } else {
      made = s.made[name] = promise.get_future().share();
      folder = s.folder;
      mine = true;
    }
  }
  if (mine) Fulfil(promise, folder, name, false);
  TextureLevelsPtr levels = made.get();
  // A worker's warnings about this texture came before its result.
  std::vector<std::string> warnings;
  {
    std::lock_guard lock(s.mutex);
    warnings.swap(s.warnings);
  }
  for (const std::string& w : warnings) Log::Warning(w);
  return levels;
}

BitmapPtr Get(const std::string& name) {
  TextureLevelsPtr levels = GetLevels(name);
  if (!levels || levels->levels.empty()) return nullptr;
  return BitmapPtr(levels, &levels->levels.front());
}

void SetCacheFolder(const std::filesystem::path& folder) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  s.folder = folder;
}

void MakeInBackground(const std::vector<std::string>& names) {
  Store& s = store();
  std::lock_guard lock(s.mutex);
  auto promises = std::make_shared<std::vector<std::pair<std::string, std::promise<TextureLevelsPtr>>>>();
  for (const std::string& name : names) {
    if (!Has(name) || s.made.count(name)) continue;
    promises->emplace_back(name, std::promise<TextureLevelsPtr>());
    s.made[name] = promises->back().second.get_future().share();
  }
  if (promises->empty()) return;
  try {
    s.workers.push_back(std::async(std::launch::async, [promises, folder = s.folder] {
      for (auto& [name, promise] : *promises) Fulfil(promise, folder, name, true);
    }));
  } catch (const std::system_error&) {
    // No threads here (a browser build without them): each is made at its first Get instead.
    for (auto& [name, promise] : *promises) s.made.erase(name);
  }
}

}  // namespace ProceduralTextures

}  // namespace engine
