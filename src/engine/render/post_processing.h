#pragma once
// Post-processing on the camera's node: a vignette and colour grading, applied together in one
// full-screen pass over the offscreen image of the 3D view.
#include <optional>

#include "engine/core/component.h"

namespace engine {

enum class GradingMode { LowDynamicRange, HighDynamicRange };

struct VignetteSettings {
  bool enabled = true;
  Color color = kBlack;       // what the edges darken (or tint) toward
  float intensity = 0.f;      // 0 none .. 1 strong
  float smoothness = 0.2f;    // 0.01 hard edge .. 1 soft
  Vec2 center{0.5f, 0.5f};    // in screen fractions
};

struct ColorGradingSettings {
  bool enabled = true;
  GradingMode mode = GradingMode::LowDynamicRange;
  Color colorFilter = kWhite;  // multiplies the image (sRGB, as authored)
  float postExposure = 0.f;    // stops; the low range clamps after it, before the filter
  // The brightest channel the drawn filter keeps (sRGB, 0 none): a darker filter is lifted to
  // it with its hue kept, so rules that tint the view near black still leave it readable. The
  // low range can never show more than the filter passes, so exposure alone cannot do this.
  float filterFloor = 0.f;
  // When set, drawn instead of colorFilter, which keeps the value the game's rules read and
  // write (a smoothed filter for players who asked for fewer flashes).
  std::optional<Color> shownFilter;
};

class PostProcessing : public Behaviour<PostProcessing> {
 public:
  VignetteSettings vignette;
  ColorGradingSettings grading;

  // Whether the default high-dynamic-range target (RGBA16F) can be rendered to. False until a GL
  // device has checked (headless runs have none), so grading falls back to low dynamic range.
  static bool IsHdrTargetSupported();
  static void SetHdrTargetSupported(bool supported);  // by the GL device

  // The player's brightness for the whole 3D view, with or without this component: 1 shows
  // the image as lit, above 1 lifts the dark tones (a display gamma), below 1 deepens them.
  // Lamps and white stay where they are. Clamped to kMinBrightness..kMaxBrightness.
  static constexpr float kMinBrightness = 0.5f, kMaxBrightness = 2.f;
  static void SetDisplayBrightness(float brightness);
  static float displayBrightness();
  // What the post pass makes of a linear value at a brightness (the calibration screen's
  // marks preview the pass with it).
  static float ApplyBrightness(float linear, float brightness);
};

// What the post pass's shader receives, computed on the CPU so it can be checked without GL.
struct PostUniforms {
  Color vignetteColor{0.f, 0.f, 0.f, 1.f};  // linear
  float vignetteIntensity = 0.f;            // shader scale (3 x the setting)
  float vignetteSmoothness = 1.f;           // shader exponent (5 x the setting)
  Vec2 vignetteCenter{0.5f, 0.5f};
  int gradingMode = 0;                      // 0 low, 1 high dynamic range (tone mapped)
  Color colorFilter{1.f};                   // linear
  float exposure = 1.f;                     // linear multiplier
  float gamma = 1.f;                        // applied to the linear result: 1 / brightness
};

// `hdrTarget`: whether the scene was rendered into a high-dynamic-range target this frame. A
// null `post` (no component, or disabled) gives the identity pass.
PostUniforms ComputePostUniforms(const PostProcessing* post, bool hdrTarget);

}  // namespace engine
