/*
 * Keeps one process-wide level and expands a level number into its full settings.
 */
#include "engine/render/quality.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
std::atomic<int> gLevel{2};
}

int Quality::level() { return gLevel.load(); }

void Quality::SetLevel(int level) { gLevel.store(std::clamp(level, 0, kMaxLevel)); }

QualitySettings Quality::SettingsFor(int level) {
  // Starting from the level 2 defaults, a case lists only what it sets: level 1 keeps 64 frame
  // lights.
  QualitySettings s;
  // Out-of-range levels are clamped before the switch, so 7 is treated as 2.
  s.level = std::clamp(level, 0, kMaxLevel);
  switch (s.level) {
    case 0:
      s.renderScale = 0.75f;
      s.lightsPerObject = 4;
      s.msaaSamples = 0;
      s.mipmaps = true;
      s.anisotropy = 1.f;
      s.hdrTarget = false;
      s.maxFrameLights = 32;
      break;
    case 1:
      s.renderScale = 1.f;
      s.lightsPerObject = 6;
      s.msaaSamples = 2;
      s.anisotropy = 1.f;
      s.hdrTarget = true;
      break;
    default:
      break;  // the defaults are level 2
  }
  return s;
}

}  // namespace engine
