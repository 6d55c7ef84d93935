#pragma once
// Baked light: the process's one list of light maps and the light-map mode. Components holding
// baked data merge their maps again when a scene has finished loading (SceneEvents).
//
//   std::vector<LightmapData> maps = LightmapSettings::lightmaps();
//   maps.push_back({colour, direction, nullptr});
//   LightmapSettings::SetLightmaps(std::move(maps));
//   renderer->lightmapIndex = int(maps.size()) - 1;    // the renderer samples that entry
//
// A renderer whose `lightmapIndex` names an entry with a colour texture shows that texture,
// sampled at its mesh UV times `lightmapScaleOffset.xy` plus `.zw`, as light baked onto it (see
// README.md). Everything here is main-thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/scene_events.h"  // the scene-loaded notification, once declared here
#include "engine/render/texture.h"

namespace engine {

// One entry of the list. A texture is shared by every entry and template that names it: the
// list tells entries apart by the colour texture's identity, not by its pixels.
struct LightmapData {
  BitmapPtr lightmapColor;  // baked light, sRGB; null makes the entry unusable
  BitmapPtr lightmapDir;    // dominant direction (xyz in 0..1 for -1..1) and directionality (a); may be null
  BitmapPtr shadowMask;     // kept for mixed lights; may be null
};

enum class LightmapsMode : int {
  NonDirectional = 0,       // colour maps alone
  CombinedDirectional = 1,  // colour shaded by the entry's direction map, where it has one
};

class LightmapSettings {
 public:
  static const std::vector<LightmapData>& lightmaps();
  static void SetLightmaps(std::vector<LightmapData> lightmaps);
  static LightmapsMode lightmapsMode();
  static void SetLightmapsMode(LightmapsMode mode);
  // True when `index` names an entry that has a colour texture.
  static bool IsUsable(int index);
  // Bumps on every change, so the renderer reads the list again only then.
  static uint64_t revision();
  // An empty list in non-directional mode: a fresh start (tests, a rebuilt app).
  static void Reset();
};

// Light maps travel in content as text, so nothing binary ships: one string per row (row 0 is
// v = 0), two hex digits per channel per pixel, `channels` 1 (grey) or 3 (RGB), sRGB values.
// Null with the reason for a wrong size, a bad digit or a bad channel count.
BitmapPtr DecodeLightmapRows(int width, int height, int channels, const std::vector<std::string>& rows,
                             std::string* error);
std::vector<std::string> EncodeLightmapRows(const Bitmap& bitmap, int channels);

}  // namespace engine
