#pragma once
// Rendering quality levels, stored even without a GL device (the game sets the level at start-up,
// headless or not) and read by the renderer every frame, so a switch takes effect at once.
//
//   level 0 (phones, software GL): 75% render scale, 4 lights per object, no anti-aliasing,
//           bilinear textures, low dynamic range target
//   level 1: full scale, 6 lights per object, 2x MSAA, trilinear
//   level 2 (desktop): full scale, 8 lights per object, 4x MSAA, trilinear + 4x anisotropic,
//           high dynamic range target where supported
namespace engine {

struct QualitySettings {
  int level = 2;
  float renderScale = 1.f;   // 3D view resolution relative to the window
  int lightsPerObject = 8;   // at most 8
  int msaaSamples = 4;       // 0 = none
  bool mipmaps = true;
  float anisotropy = 4.f;    // 1 = off
  bool hdrTarget = true;     // high-dynamic-range offscreen target, where supported
  int maxFrameLights = 64;   // lights considered per frame, nearest first
};

class Quality {
 public:
  static constexpr int kMaxLevel = 2;
  static int level();
  // Clamped to 0..kMaxLevel.
  static void SetLevel(int level);
  static QualitySettings Settings() { return SettingsFor(level()); }
  static QualitySettings SettingsFor(int level);
};

}  // namespace engine
