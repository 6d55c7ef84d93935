#pragma once
// Post-processing on the camera's node: a vignette and colour grading, applied together in one
// full-screen pass over the offscreen image of the 3D view.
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
  float postExposure = 0.f;    // stops, high dynamic range only
};

class PostProcessing : public Behaviour<PostProcessing> {
 public:
  VignetteSettings vignette;
  ColorGradingSettings grading;

  // Whether the default high-dynamic-range target (RGBA16F) can be rendered to. False until a GL
  // device has checked (headless runs have none), so grading falls back to low dynamic range.
  static bool IsHdrTargetSupported();
  static void SetHdrTargetSupported(bool supported);  // by the GL device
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
};

// `hdrTarget`: whether the scene was rendered into a high-dynamic-range target this frame. A
// null `post` (no component, or disabled) gives the identity pass.
PostUniforms ComputePostUniforms(const PostProcessing* post, bool hdrTarget);

}  // namespace engine
