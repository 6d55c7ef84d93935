/*
 * Keeps the light-map list, its mode and a change counter in one shared state, and converts
 * bitmaps to and from rows of hex text. Readers compare the counter with the value they last saw
 * to notice a change. Nothing here locks.
 */
#include "engine/render/lightmaps.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/log.h"

namespace engine {

namespace {

struct LightmapState {
  std::vector<LightmapData> lightmaps;
  LightmapsMode mode = LightmapsMode::NonDirectional;
  uint64_t revision = 1;
};

// Built on first use, so code running during static initialisation can call it too.
LightmapState& State() {
  static LightmapState state;
  return state;
}

}  // namespace

// This refers to the live list: a later SetLightmaps or Reset changes what the caller sees and
// invalidates references to its entries.
const std::vector<LightmapData>& LightmapSettings::lightmaps() { return State().lightmaps; }

// Counts as a change even when the new list equals the old one.
void LightmapSettings::SetLightmaps(std::vector<LightmapData> lightmaps) {
  State().lightmaps = std::move(lightmaps);
  ++State().revision;
}

LightmapsMode LightmapSettings::lightmapsMode() { return State().mode; }

void LightmapSettings::SetLightmapsMode(LightmapsMode mode) {
  // Setting the current mode again leaves the counter alone, so readers do no needless work.
  if (State().mode == mode) return;
  State().mode = mode;
  ++State().revision;
}

bool LightmapSettings::IsUsable(int index) {
  const auto& maps = State().lightmaps;
  // The sign test comes before the cast, which would turn -1 into a huge index.
  return index >= 0 && static_cast<size_t>(index) < maps.size() && maps[static_cast<size_t>(index)].lightmapColor;
}

uint64_t LightmapSettings::revision() { return State().revision; }

void LightmapSettings::Reset() {
  State().lightmaps.clear();
  State().mode = LightmapsMode::NonDirectional;
  // Counts on instead of returning to 1, so a reader holding an old number cannot mistake the
  // emptied list for one it has seen.
  ++State().revision;
}

BitmapPtr DecodeLightmapRows(int width, int height, int channels, const std::vector<std::string>& rows,
                             std::string* error) {
  auto fail = [error](const std::string& why) -> BitmapPtr {
    if (error) *error = why;
    return nullptr;
  };
  if (channels != 1 && channels != 3) return fail("channels must be 1 (grey) or 3 (RGB)");
  // Bounding the size before allocating caps the pixels at 4096 * 4096 * 4 bytes, 64 MiB.
  if (width < 1 || height < 1 || width > 4096 || height > 4096) return fail("width and height must lie in 1..4096");
  if (rows.size() != static_cast<size_t>(height))
    return fail("expected " + std::to_string(height) + " rows, found " + std::to_string(rows.size()));
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Two digits per channel: a width of 2 in RGB needs 12 characters.
  const size_t rowChars = static_cast<size_t>(width) * channels * 2;
  auto img = std::make_shared<Bitmap>();
  img->width = width;
  img->height = height;
  img->rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const std::string& row = rows[static_cast<size_t>(y)];
    // This exact length check keeps both digit reads below inside the row.
    if (row.size() != rowChars)
      return fail("row " + std::to_string(y) + " has " + std::to_string(row.size()) + " digits, expected " +
                  std::to_string(rowChars));
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &img->rgba[(static_cast<size_t>(y) * width + x) * 4];
      for (int c = 0; c < channels; ++c) {
        // In RGB, pixel 1's blue starts at (1 * 3 + 2) * 2 = 10.
        const size_t at = (static_cast<size_t>(x) * channels + c) * 2;
        const int hi = digit(row[at]), lo = digit(row[at + 1]);
        if (hi < 0 || lo < 0) return fail("row " + std::to_string(y) + " holds a character that is not a hex digit");
        p[c] = static_cast<uint8_t>(hi * 16 + lo);
      }
      if (channels == 1) p[1] = p[2] = p[0];
      p[3] = 255;
    }
  }
  return img;
}

std::vector<std::string> EncodeLightmapRows(const Bitmap& bitmap, int channels) {
  static const char* const kHex = "0123456789abcdef";
  // Any count but 1 means RGB. Grey writes the red channel alone, and alpha is dropped; decoding
  // sets it to 255.
  channels = channels == 1 ? 1 : 3;
  std::vector<std::string> rows;
  rows.reserve(static_cast<size_t>(bitmap.height));
  for (int y = 0; y < bitmap.height; ++y) {
    std::string row;
    row.reserve(static_cast<size_t>(bitmap.width) * channels * 2);
    for (int x = 0; x < bitmap.width; ++x) {
      const uint8_t* p = &bitmap.rgba[(static_cast<size_t>(y) * bitmap.width + x) * 4];
      for (int c = 0; c < channels; ++c) {
        row += kHex[p[c] >> 4];
        row += kHex[p[c] & 15];
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace engine
